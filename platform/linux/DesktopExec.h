#pragma once

#include <QString>
#include <QStringList>
#include <optional>

/**
 * The Exec line of a desktop entry as GIO reads it: split with shell quoting
 * rules into arguments, field codes (%u, %F, ...) still in place.
 */
namespace pellory::DesktopExec {

/** The arguments of an Exec value; nullopt when its quoting is broken or it is empty. */
std::optional<QStringList> split(const QString& exec);
/** An Exec value that split() turns back into exactly `arguments`. */
QString join(const QStringList& arguments);

/**
 * `arguments` with `options` inserted just before the URL or file field code
 * (%u, %U, %f, %F), and before the brackets of Flatpak's file forwarding
 * ("@@u", "@@") around it, so that the options reach the program itself.
 * nullopt when the line takes no URL or file.
 */
std::optional<QStringList> insertBeforeURL(const QStringList& arguments, const QStringList& options);

} // namespace pellory::DesktopExec
