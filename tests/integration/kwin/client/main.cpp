// pellory-wayland-test-client: a Wayland-native Qt program whose windows tests
// can list, move and close through KWin. Run with QT_QPA_PLATFORM=wayland.
//
//   --app-id ID        the Wayland app id (QGuiApplication::setDesktopFileName)
//   --title TEXT       window title, %n is replaced by the window's 1-based number
//   --windows N        number of windows (default 1)
//   --size WxH         initial client size (default 400x300)
//   --maximized        show the windows maximised
//   --refuse-close     ignore close requests
//
// Protocol on standard output, one flushed line each:
//   ready 1 2 ...      every window is exposed; the windows' numbers
//   size N W H         window N's client area became W x H (after the first exposure)
//   closed N           window N honoured a close request
//   refused N          window N ignored a close request
// The process exits 0 once its last window is closed.

#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QResizeEvent>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

void say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

struct Options {
    QString appId = QStringLiteral("pellory-wayland-test");
    QString title = QStringLiteral("Wayland %n");
    int windows = 1;
    QSize size{400, 300};
    QSize minimumSize;
    bool refuseClose = false;
    bool maximized = false;
};

class Window : public QRasterWindow {
public:
    Window(int number, const Options& options, std::function<void()> exposed)
        : m_number(number), m_refuseClose(options.refuseClose), m_exposed(std::move(exposed)) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(QRect(QPoint(), size()), QColor(70, 110, 160));
    }
    void exposeEvent(QExposeEvent* event) override {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !m_wasExposed) {
            m_wasExposed = true;
            m_exposed();
        }
    }
    void resizeEvent(QResizeEvent* event) override {
        QRasterWindow::resizeEvent(event);
        // Qt 6.8 takes whatever size the compositor configures, below the
        // window's minimum too (Qt 6.4 kept to it): keep to it here, as the
        // tests expect of a client with a minimum size.
        const QSize kept = size().expandedTo(minimumSize());
        if (kept != size()) {
            resize(kept);
            return;
        }
        if (m_wasExposed)
            say(QStringLiteral("size %1 %2 %3").arg(m_number).arg(width()).arg(height()));
    }
    void closeEvent(QCloseEvent* event) override {
        if (m_refuseClose) {
            event->ignore();
            say(QStringLiteral("refused %1").arg(m_number));
            return;
        }
        say(QStringLiteral("closed %1").arg(m_number));
        QRasterWindow::closeEvent(event);
    }

private:
    int m_number;
    bool m_refuseClose;
    bool m_wasExposed = false;
    std::function<void()> m_exposed;
};

bool parse(const QStringList& args, Options& o) {
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--app-id") && hasValue) {
            o.appId = args[++i];
        } else if (arg == QLatin1String("--title") && hasValue) {
            o.title = args[++i];
        } else if (arg == QLatin1String("--windows") && hasValue) {
            o.windows = args[++i].toInt();
            if (o.windows < 1)
                return false;
        } else if (arg == QLatin1String("--size") && hasValue) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0)
                return false;
            o.size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (arg == QLatin1String("--min-size") && hasValue) {
            const QStringList parts = args[++i].split(QLatin1Char('x'));
            if (parts.size() != 2 || parts[0].toInt() <= 0 || parts[1].toInt() <= 0)
                return false;
            o.minimumSize = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (arg == QLatin1String("--maximized")) {
            o.maximized = true;
        } else if (arg == QLatin1String("--refuse-close")) {
            o.refuseClose = true;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    Options options;
    if (!parse(app.arguments(), options)) {
        std::fputs("usage: pellory-wayland-test-client [--app-id ID] [--title TEXT] [--windows N] "
                   "[--size WxH] [--min-size WxH] [--maximized] [--refuse-close]\n",
                   stderr);
        return 2;
    }
    QGuiApplication::setDesktopFileName(options.appId);
    int pending = options.windows;
    std::vector<std::unique_ptr<Window>> windows;
    for (int n = 1; n <= options.windows; ++n) {
        windows.push_back(std::make_unique<Window>(n, options, [&] {
            if (--pending > 0)
                return;
            QString line = QStringLiteral("ready");
            for (int i = 1; i <= options.windows; ++i)
                line += QLatin1Char(' ') + QString::number(i);
            say(line);
        }));
        Window& w = *windows.back();
        w.setTitle(QString(options.title).replace(QLatin1String("%n"), QString::number(n)));
        if (options.minimumSize.isValid())
            w.setMinimumSize(options.minimumSize);
        w.resize(options.size);
        if (options.maximized)
            w.showMaximized();
        else
            w.show();
    }
    return app.exec();
}
