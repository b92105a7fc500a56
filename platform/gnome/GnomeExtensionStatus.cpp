/*
 * Finds out whether Pellory's Shell extension serves and, if not, why; it can also install and
 * enable it. gather() collects facts from the running shell over D-Bus, from the extension folders
 * and from the shell's settings; judge() turns these facts alone into a state and a sentence for
 * the user. installForUser() copies the form that suits the shell's major version, and
 * enableForUser() edits the settings. Neither loads anything into a running shell, so judge() can
 * still ask for a new login afterwards.
 */
#include "platform/gnome/GnomeExtensionStatus.h"

#include "platform/gnome/GnomeShellNames.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#undef signals // GIO's headers use the name
#include <gio/gio.h>

namespace pellory::GnomeExtensionStatus {

namespace {

using State = GnomeExtensionVerdict::State;

const char* const shellSchema = "org.gnome.shell";

// Accepts both forms a D-Bus map can take: still packed as an argument, or already a QVariantMap.
QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        QVariantMap map;
        value.value<QDBusArgument>() >> map;
        return map;
    }
    return value.toMap();
}

// Blocks for up to three seconds. A shell that is absent or silent comes back as an error message,
// so callers must test the type before reading arguments. Auto-start is off so that a query never
// launches a shell.
QDBusMessage callShell(const QString& method, const QString& uuid) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
                                                       QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.gnome.Shell.Extensions"), method);
    call << uuid;
    call.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
}

// Takes the part before the first dot, so "46.2" gives 46; a failed call or text that is no number
// gives 0, which formFor() treats as a recent shell.
int shellMajor() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QStringLiteral("org.gnome.Shell.Extensions") << QStringLiteral("ShellVersion");
    call.setAutoStartService(false);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    const QString version = reply.arguments().first().value<QDBusVariant>().variant().toString();
    return version.section(u'.', 0, 0).toInt();
}

QString userExtensionFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("gnome-shell/extensions/%1").arg(GnomeShellNames::extensionUuid()));
}

/** Where a copy of `form` is kept: the build tree beside the binary first, then the installed data. */
QString sourceOfForm(const QString& form) {
    const QString relative = QStringLiteral("gnome-shell/%1/%2").arg(form, GnomeShellNames::extensionUuid());
    const QDir binary(QCoreApplication::applicationDirPath());
    QStringList candidates{binary.filePath(QStringLiteral("../") + relative),
                           binary.filePath(QStringLiteral("../share/pellory/") + relative)};
    for (const QString& root : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        candidates << QDir(root).filePath(QStringLiteral("pellory/") + relative);
    // The first folder with a metadata.json wins; an empty result means no copy was found.
    for (const QString& candidate : candidates) {
        if (QFileInfo::exists(QDir(candidate).filePath(QStringLiteral("metadata.json"))))
            return QDir::cleanPath(candidate);
    }
    return {};
}

bool installedOnDisk() {
    // The folders GNOME Shell reads: the user's first, then the system's.
    QStringList roots{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)};
    roots += QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& root : roots) {
        const QString metadata = QDir(root).filePath(QStringLiteral("gnome-shell/extensions/%1/metadata.json")
                                                         .arg(GnomeShellNames::extensionUuid()));
        if (QFileInfo::exists(metadata))
            return true;
    }
    return false;
}

/** The shell's settings, or nullptr where GNOME Shell's schema is not installed. */
GSettings* shellSettings() {
    // The lookup comes first because GSettings aborts the program when asked for a schema that is
    // not installed. The caller owns the result and must unref it.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, shellSchema, TRUE) : nullptr;
    if (!schema)
        return nullptr;
    GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
    g_settings_schema_unref(schema);
    return settings;
}

QStringList strv(GSettings* settings, const char* key) {
    QStringList list;
    gchar** values = g_settings_get_strv(settings, key);
    for (gchar** v = values; v && *v; ++v)
        list << QString::fromUtf8(*v);
    g_strfreev(values);
    return list;
}

bool setStrv(GSettings* settings, const char* key, const QStringList& list) {
    // GSettings wants a null-terminated array of C strings. The byte arrays own the text that the
    // pointers refer to, so they must live until the call returns.
    std::vector<QByteArray> bytes;
    std::vector<const gchar*> values;
    for (const QString& s : list)
        bytes.push_back(s.toUtf8());
    for (const QByteArray& b : bytes)
        values.push_back(b.constData());
    values.push_back(nullptr);
    return g_settings_set_strv(settings, key, values.data());
}

} // namespace

// The first matching rule decides, so the order carries meaning: an answering extension wins over
// all else, then the faults the shell itself reports, then files and settings.
GnomeExtensionVerdict judge(const GnomeExtensionFacts& facts) {
    if (facts.answering)
        return {State::ready, {}};
    if (facts.shellState == stateError) {
        const QString why = facts.shellError.isEmpty() ? QStringLiteral("no reason given") : facts.shellError;
        return {State::failed, QStringLiteral("GNOME Shell could not start Pellory's extension: %1").arg(why)};
    }
    if (facts.shellState == stateOutOfDate)
        return {State::failed,
                QStringLiteral("Pellory's GNOME Shell extension was made for another GNOME version: reinstall "
                               "Pellory, then log out and back in once")};
    if (facts.shellState == stateEnabled)
        return {State::failed, QStringLiteral("Pellory's GNOME Shell extension does not answer: %1")
                                   .arg(facts.answerError.isEmpty() ? QStringLiteral("no reason given")
                                                                    : facts.answerError)};
    // Both signs must be missing: a state from the shell shows that it knows the extension even if
    // no folder searched here holds it.
    if (!facts.installed && !facts.shellState)
        return {State::notInstalled,
                QStringLiteral("Pellory's GNOME Shell extension is not installed: install Pellory's package "
                               "(or run `make run` in its source folder), then log out and back in once")};
    // The global switch is tested before the extension's own entry, since enabling one extension
    // has no effect while all are off.
    if (facts.userExtensionsOff)
        return {State::notEnabled,
                QStringLiteral("GNOME Shell extensions are turned off: turn them on in the Extensions app, then "
                               "log out and back in once")};
    if (!facts.enabledInSettings)
        return {State::notEnabled,
                QStringLiteral("Pellory's GNOME Shell extension is installed but not enabled: capture or restore "
                               "once to enable it, then log out and back in once")};
    return {State::needsLogin,
            QStringLiteral("Pellory's GNOME Shell extension is enabled: log out and back in once so that GNOME "
                           "Shell loads it (it loads extensions only when it starts)")};
}

GnomeExtensionFacts gather(bool answering, const QString& answerError) {
    GnomeExtensionFacts facts;
    facts.answering = answering;
    facts.answerError = answerError;
    // An answering extension needs no further facts, because judge() looks at that first;
    // returning early spares the blocking calls.
    if (answering)
        return facts;
    const QString uuid = GnomeShellNames::extensionUuid();
    const QDBusMessage info = callShell(QStringLiteral("GetExtensionInfo"), uuid);
    if (info.type() == QDBusMessage::ReplyMessage && !info.arguments().isEmpty()) {
        const QVariantMap map = mapOf(info.arguments().first());
        // An extension the shell never saw comes back as an empty answer.
        if (map.contains(QStringLiteral("state")))
            facts.shellState = int(map.value(QStringLiteral("state")).toDouble());
        facts.shellError = map.value(QStringLiteral("error")).toString();
    }
    // The error list is asked for only when the first answer gave no text; if this fails too,
    // judge() says "no reason given".
    if (facts.shellState == stateError && facts.shellError.isEmpty()) {
        const QDBusMessage errors = callShell(QStringLiteral("GetExtensionErrors"), uuid);
        if (errors.type() == QDBusMessage::ReplyMessage && !errors.arguments().isEmpty())
            facts.shellError = errors.arguments().first().toStringList().join(QStringLiteral("; "));
    }
    facts.installed = installedOnDisk();
    facts.shellMajor = shellMajor();
    if (GSettings* settings = shellSettings()) {
        facts.enabledInSettings = strv(settings, "enabled-extensions").contains(uuid);
        facts.userExtensionsOff = g_settings_get_boolean(settings, "disable-user-extensions");
        g_object_unref(settings);
    }
    return facts;
}

// Writes a list only when it changes, so a repeated call leaves the settings as they are. False
// means that the schema is missing or a write was refused.
bool enableForUser() {
    GSettings* settings = shellSettings();
    if (!settings)
        return false;
    const QString uuid = GnomeShellNames::extensionUuid();
    QStringList enabled = strv(settings, "enabled-extensions");
    QStringList disabled = strv(settings, "disabled-extensions");
    bool ok = true;
    if (!enabled.contains(uuid)) {
        enabled << uuid;
        ok = setStrv(settings, "enabled-extensions", enabled) && ok;
    }
    // GNOME Shell lets the disabled list override the enabled one, so the entry has to go from
    // there too. This write runs even if the first one failed.
    if (disabled.removeAll(uuid) > 0)
        ok = setStrv(settings, "disabled-extensions", disabled) && ok;
    // GSettings writes in the background; syncing keeps the change from being lost if the process
    // ends soon.
    g_settings_sync();
    g_object_unref(settings);
    return ok;
}

// GNOME 45 moved extensions to ES modules: 44 gives "legacy", 45 gives "modules", and so does 0,
// the unknown version.
QString formFor(int major) {
    return major > 0 && major < 45 ? QStringLiteral("legacy") : QStringLiteral("modules");
}

bool installForUser(int major) {
    // The source is looked up before the target is cleared, so a missing source leaves an existing
    // copy untouched.
    const QString source = sourceOfForm(formFor(major));
    if (source.isEmpty())
        return false;
    const QString target = userExtensionFolder();
    // A copy of another form or version left there would be loaded instead.
    QDir(target).removeRecursively();
    if (!QDir().mkpath(target))
        return false;
    // Only files directly in the source folder are copied, so a form has to be flat. QFile::copy()
    // refuses to overwrite, so the target must have been emptied first.
    QDirIterator files(source, QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!QFile::copy(file, QDir(target).filePath(QFileInfo(file).fileName())))
            return false;
    }
    return true;
}

} // namespace pellory::GnomeExtensionStatus
