#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/**
 * The Exec line of a desktop entry as GIO reads it: split with shell quoting
 * rules into arguments, field codes (%u, %F, ...) still in place; and the
 * command that opens one URL, built from those arguments without ever
 * joining them into a line again.
 */
namespace pellory::DesktopExec {

/** The arguments of an Exec value; nullopt when its quoting is broken or it is empty. */
std::optional<QStringList> split(const QString& exec);

/** The keys of the entry that field codes other than the URL's stand for. */
struct EntryFields {
    QString icon;     ///< Icon, for %i
    QString name;     ///< the localized Name, for %c
    QString location; ///< the entry's file, for %k
};

/**
 * The program and arguments that open `url` with this Exec line: the first
 * URL or file field code (%u, %U, %f, %F, alone or inside an argument) becomes
 * the URL (for %f and %F a file: URL becomes its local path), later ones
 * nothing; %i becomes "--icon" and the icon, %c the name, %k the location, %%
 * a percent sign; deprecated codes are dropped. `options` go just before the
 * argument that carries the URL, and before the brackets of Flatpak's file
 * forwarding ("@@u", "@@") around it, so that they reach the program itself.
 * The URL is never split or quoted: it is exactly one argument, or part of one.
 * nullopt when the line takes no URL or file, or holds an unknown field code.
 */
std::optional<QStringList> commandForURL(const QStringList& arguments, const QString& url,
                                         const QStringList& options, const EntryFields& fields);

/**
 * The program and arguments that start the app with this Exec line and no
 * URL: URL and file field codes become nothing, the others as for
 * commandForURL(). nullopt when the line holds an unknown field code or its
 * program is one.
 */
std::optional<QStringList> commandWithoutURL(const QStringList& arguments, const EntryFields& fields);

} // namespace pellory::DesktopExec
