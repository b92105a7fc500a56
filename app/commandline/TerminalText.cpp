#include "app/commandline/TerminalText.h"

namespace pellory {

namespace {

// A name is typed by anyone who can run a command or reach the socket. Escape
// sequences could rewrite the terminal, and bidirectional controls could make
// a printed line read differently from what it holds ("Trojan Source").
bool unsafe(QChar c) {
    const char16_t code = c.unicode();
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
           c == QChar::ParagraphSeparator || code == 0x061C || code == 0x200E || code == 0x200F ||
           (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

QString terminalSafe(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (unsafe(c))
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace pellory
