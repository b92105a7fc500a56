#include "platform/linux/DesktopExec.h"

#include <glib.h>

namespace pellory::DesktopExec {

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

QString join(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& argument : arguments) {
        gchar* text = g_shell_quote(argument.toUtf8().constData());
        quoted.push_back(QString::fromUtf8(text));
        g_free(text);
    }
    return quoted.join(QLatin1Char(' '));
}

std::optional<QStringList> insertBeforeURL(const QStringList& arguments, const QStringList& options) {
    static const QStringList fieldCodes = {QStringLiteral("%u"), QStringLiteral("%U"), QStringLiteral("%f"),
                                           QStringLiteral("%F")};
    qsizetype position = -1;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (fieldCodes.contains(arguments[i])) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return std::nullopt;
    // Flatpak hands everything between "@@u" and "@@" to its document portal as
    // files to forward; an option in there would never reach the browser.
    while (position > 1 && (arguments[position - 1] == QLatin1String("@@u") ||
                            arguments[position - 1] == QLatin1String("@@")))
        --position;
    QStringList result = arguments.mid(0, position);
    result += options;
    result += arguments.mid(position);
    return result;
}

} // namespace pellory::DesktopExec
