#include "platform/linux/DesktopExec.h"

#include <glib.h>

namespace pellory::DesktopExec {

namespace {

bool isURLCode(QChar code) {
    return code == u'u' || code == u'U' || code == u'f' || code == u'F';
}

bool isDeprecatedCode(QChar code) {
    return code == u'd' || code == u'D' || code == u'n' || code == u'N' || code == u'v' || code == u'm';
}

// A program that takes files wants a path; any other URL it gets as it is.
QString forFileCode(const QString& url) {
    const QByteArray bytes = url.toUtf8();
    gchar* path = g_filename_from_uri(bytes.constData(), nullptr, nullptr);
    if (!path)
        return url;
    const QString result = QString::fromLocal8Bit(path);
    g_free(path);
    return result;
}

} // namespace

std::optional<QStringList> split(const QString& exec) {
    const QByteArray bytes = exec.toUtf8();
    int argc = 0;
    gchar** argv = nullptr;
    // The same parser GIO runs over the Exec value at launch.
    if (!g_shell_parse_argv(bytes.constData(), &argc, &argv, nullptr))
        return std::nullopt;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(QString::fromUtf8(argv[i]));
    g_strfreev(argv);
    return arguments;
}

namespace {

/** commandForURL() and commandWithoutURL(): without a URL, its field codes expand to nothing. */
std::optional<QStringList> buildCommand(const QStringList& arguments, const std::optional<QString>& url,
                                        const QStringList& options, const EntryFields& fields) {
    // The program itself is never made of a field code: a URL must not become what runs.
    if (arguments.isEmpty() || arguments.front().contains(u'%'))
        return std::nullopt;
    QStringList command;
    bool urlPlaced = false;
    for (const QString& argument : arguments) {
        if (argument == QLatin1String("%i")) {
            if (!fields.icon.isEmpty())
                command << QStringLiteral("--icon") << fields.icon;
            continue;
        }
        QString expanded;
        bool hasText = false; // an argument made only of codes that expand to nothing is left out
        bool carriesURL = false;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            const QChar c = argument.at(i);
            if (c != u'%') {
                expanded += c;
                hasText = true;
                continue;
            }
            if (++i == argument.size())
                return std::nullopt;
            const QChar code = argument.at(i);
            if (code == u'%') {
                expanded += u'%';
                hasText = true;
            } else if (isURLCode(code)) {
                // The rules allow one URL or file code per line; a second one gets nothing.
                if (!urlPlaced && url) {
                    expanded += code == u'u' || code == u'U' ? *url : forFileCode(*url);
                    urlPlaced = carriesURL = hasText = true;
                }
            } else if (code == u'c') {
                expanded += fields.name;
                hasText = hasText || !fields.name.isEmpty();
            } else if (code == u'k') {
                expanded += fields.location;
                hasText = hasText || !fields.location.isEmpty();
            } else if (!isDeprecatedCode(code) && code != u'i') {
                return std::nullopt;
            }
        }
        if (carriesURL) {
            // Flatpak hands everything between "@@u" and "@@" to its document
            // portal as files to forward; an option in there would never reach
            // the browser.
            qsizetype position = command.size();
            while (position > 1 && (command[position - 1] == QLatin1String("@@u") ||
                                    command[position - 1] == QLatin1String("@@")))
                --position;
            for (const QString& option : options)
                command.insert(position++, option);
        }
        if (hasText)
            command.push_back(expanded);
    }
    if (url && !urlPlaced)
        return std::nullopt;
    return command;
}

} // namespace

std::optional<QStringList> commandForURL(const QStringList& arguments, const QString& url,
                                         const QStringList& options, const EntryFields& fields) {
    return buildCommand(arguments, url, options, fields);
}

std::optional<QStringList> commandWithoutURL(const QStringList& arguments, const EntryFields& fields) {
    return buildCommand(arguments, std::nullopt, {}, fields);
}

} // namespace pellory::DesktopExec
