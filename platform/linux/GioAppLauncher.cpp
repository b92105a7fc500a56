#include "platform/linux/GioAppLauncher.h"

#include "platform/WindowServer.h"
#include "platform/linux/DesktopExec.h"

#include <QLoggingCategory>
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <memory>
#include <unistd.h>

namespace pellory {

namespace {

Q_LOGGING_CATEGORY(gio, "pellory.launcher")

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GioPtr = std::unique_ptr<T, ObjectDeleter>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};

/** A descriptor of /dev/null, closed when done. */
class NullDevice {
public:
    NullDevice() : m_fd(::open("/dev/null", O_RDWR | O_CLOEXEC)) {}
    ~NullDevice() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NullDevice(const NullDevice&) = delete;
    NullDevice& operator=(const NullDevice&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

/** A string list of URIs for GIO; the strings belong to the list. */
class UriList {
public:
    explicit UriList(const QStringList& uris) {
        for (const QString& uri : uris)
            m_list = g_list_append(m_list, g_strdup(uri.toUtf8().constData()));
    }
    ~UriList() { g_list_free_full(m_list, g_free); }
    UriList(const UriList&) = delete;
    UriList& operator=(const UriList&) = delete;
    GList* get() const { return m_list; }

private:
    GList* m_list = nullptr;
};

// A desktop-file ID is a file name; a slash would make it a path.
bool isPlausibleIdentifier(const QString& identifier) {
    return !identifier.isEmpty() && !identifier.contains(u'/') && !identifier.contains(QChar(0));
}

GioPtr<GDesktopAppInfo> findEntry(const QString& identifier) {
    if (!isPlausibleIdentifier(identifier))
        return nullptr;
    const QByteArray id = (identifier + QStringLiteral(".desktop")).toUtf8();
    return GioPtr<GDesktopAppInfo>(g_desktop_app_info_new(id.constData()));
}

// A URL that does not begin with a scheme would reach the program as a bare argument, where "-x" reads
// as an option.
bool hasScheme(const QString& url) {
    const QByteArray bytes = url.toUtf8();
    gchar* scheme = g_uri_parse_scheme(bytes.constData());
    const bool found = scheme != nullptr;
    g_free(scheme);
    return found;
}

QString entryString(GDesktopAppInfo* entry, const char* key) {
    gchar* value = g_desktop_app_info_get_string(entry, key);
    const QString result = QString::fromUtf8(value);
    g_free(value);
    return result;
}

/** A process started through GSubprocess, which GLib's worker thread reaps when it ends. */
class GioLaunchedProgram : public LaunchedProgram {
public:
    explicit GioLaunchedProgram(GSubprocess* process) : m_process(process) {}

    State state() const override {
        // The identifier goes once GLib has collected the exit status.
        if (g_subprocess_get_identifier(m_process.get()))
            return State::running;
        return g_subprocess_get_successful(m_process.get()) ? State::exitedCleanly : State::failed;
    }

private:
    GioPtr<GSubprocess> m_process;
};

bool launch(GAppInfo* info, const QStringList& uris) {
    GioPtr<GAppLaunchContext> context(g_app_launch_context_new());
    UriList list(uris);
    GError* rawError = nullptr;
    bool launched = false;
    if (G_IS_DESKTOP_APP_INFO(info)) {
        // The plain launch call hands the child our standard output and error.
        NullDevice null;
        launched = g_desktop_app_info_launch_uris_as_manager_with_fds(
            G_DESKTOP_APP_INFO(info), list.get(), context.get(), G_SPAWN_SEARCH_PATH, nullptr, nullptr,
            nullptr, nullptr, null.fd(), null.fd(), null.fd(), &rawError);
    } else {
        launched = g_app_info_launch_uris(info, list.get(), context.get(), &rawError);
    }
    std::unique_ptr<GError, ErrorDeleter> error(rawError);
    if (!launched)
        qCWarning(gio) << "Could not launch" << g_app_info_get_id(info) << (error ? error->message : "");
    return launched;
}

} // namespace

GioAppLauncher::GioAppLauncher(WindowServer& windows) : m_windows(windows) {}

bool GioAppLauncher::isInstalled(const QString& bundleIdentifier) {
    return findEntry(bundleIdentifier) != nullptr;
}

bool GioAppLauncher::openApplication(const QString& bundleIdentifier, bool /*activates*/) {
    if (!isInstalled(bundleIdentifier))
        return false;
    return activateOrLaunch(bundleIdentifier, m_windows.runningApplications());
}

bool GioAppLauncher::activateOrLaunch(const QString& bundleIdentifier,
                                      const std::vector<RunningApplication>& running) {
    const auto entry = findEntry(bundleIdentifier);
    if (!entry)
        return false;
    // A second copy of a running application would duplicate its windows at
    // every restore. Every process of the app comes forward together, so that
    // its windows keep their order among themselves.
    std::vector<ProcessId> processes;
    for (const RunningApplication& app : running) {
        if (app.bundleIdentifier == bundleIdentifier)
            processes.push_back(app.pid);
    }
    if (!processes.empty()) {
        m_windows.activateApplication(processes);
        return true;
    }
    return launch(G_APP_INFO(entry.get()), {});
}

bool GioAppLauncher::openURLs(const QStringList& urls, const QString& bundleIdentifier) {
    if (urls.isEmpty())
        return openApplication(bundleIdentifier, true);
    const auto entry = findEntry(bundleIdentifier);
    if (!entry)
        return false;
    QStringList accepted;
    for (const QString& url : urls) {
        if (hasScheme(url))
            accepted.append(url);
        else
            qCWarning(gio) << "Not a URL, left out:" << url;
    }
    if (accepted.isEmpty())
        return false;
    return launch(G_APP_INFO(entry.get()), accepted);
}

std::shared_ptr<LaunchedProgram> GioAppLauncher::startWithURL(const QString& url,
                                                              const QString& bundleIdentifier,
                                                              const QStringList& options) {
    if (!hasScheme(url)) {
        qCWarning(gio) << "Not a URL, left out:" << url;
        return nullptr;
    }
    return spawn(bundleIdentifier, [&](const QStringList& arguments, const DesktopExec::EntryFields& fields) {
        return DesktopExec::commandForURL(arguments, url, options, fields);
    });
}

std::shared_ptr<LaunchedProgram> GioAppLauncher::startApplication(const QString& bundleIdentifier) {
    return spawn(bundleIdentifier, [](const QStringList& arguments, const DesktopExec::EntryFields& fields) {
        return DesktopExec::commandWithoutURL(arguments, fields);
    });
}

std::shared_ptr<LaunchedProgram> GioAppLauncher::spawn(
    const QString& bundleIdentifier,
    const std::function<std::optional<QStringList>(const QStringList&, const DesktopExec::EntryFields&)>&
        build) {
    const auto entry = findEntry(bundleIdentifier);
    if (!entry)
        return nullptr;
    // The command is built as a list and never becomes one line again: GIO
    // would quote the URL inside a line we had quoted already, and a URL with an
    // apostrophe would break it.
    const std::optional<QStringList> arguments = DesktopExec::split(entryString(entry.get(), "Exec"));
    const char* location = g_desktop_app_info_get_filename(entry.get());
    const DesktopExec::EntryFields fields{entryString(entry.get(), "Icon"),
                                          QString::fromUtf8(g_app_info_get_name(G_APP_INFO(entry.get()))),
                                          QString::fromUtf8(location ? location : "")};
    const std::optional<QStringList> command = arguments ? build(*arguments, fields) : std::nullopt;
    if (!command) {
        qCWarning(gio) << "The Exec line of" << bundleIdentifier << "cannot be run this way";
        return nullptr;
    }
    std::vector<QByteArray> bytes;
    for (const QString& argument : *command)
        bytes.push_back(argument.toUtf8());
    std::vector<const gchar*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    argv.push_back(nullptr);

    GioPtr<GSubprocessLauncher> launcher(g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE)));
    const QByteArray directory = entryString(entry.get(), "Path").toUtf8();
    if (!directory.isEmpty())
        g_subprocess_launcher_set_cwd(launcher.get(), directory.constData());
    if (location)
        g_subprocess_launcher_setenv(launcher.get(), "GIO_LAUNCHED_DESKTOP_FILE", location, TRUE);
    GError* rawError = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher.get(), argv.data(), &rawError);
    std::unique_ptr<GError, ErrorDeleter> error(rawError);
    if (!process) {
        qCWarning(gio) << "Could not launch" << bundleIdentifier << (error ? error->message : "");
        return nullptr;
    }
    return std::make_shared<GioLaunchedProgram>(process);
}

bool GioAppLauncher::openEachURL(const QStringList& urls, const QString& bundleIdentifier,
                                 const QStringList& options) {
    if (urls.isEmpty())
        return openApplication(bundleIdentifier, true);
    bool everyOne = true;
    for (const QString& url : urls)
        everyOne = startWithURL(url, bundleIdentifier, options) != nullptr && everyOne;
    return everyOne;
}

bool GioAppLauncher::openURL(const QString& url) {
    if (!hasScheme(url))
        return false;
    // The same lookup as g_app_info_launch_default_for_uri, which offers no way to keep the child off
    // our standard output: the scheme's handler, else the handler of the file's content type.
    const QByteArray bytes = url.toUtf8();
    gchar* scheme = g_uri_parse_scheme(bytes.constData());
    GioPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme));
    g_free(scheme);
    if (!handler) {
        GioPtr<GFile> file(g_file_new_for_uri(bytes.constData()));
        handler.reset(g_file_query_default_handler(file.get(), nullptr, nullptr));
    }
    if (!handler) {
        qCWarning(gio) << "No application opens" << url;
        return false;
    }
    return launch(handler.get(), {url});
}

} // namespace pellory
