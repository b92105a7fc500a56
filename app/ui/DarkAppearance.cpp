/*
 * Gives the application one dark look in layers: the Fusion style, a palette built from Theme
 * colours and fixed greys, the default font, and a style sheet for the parts listed there. The
 * style goes in before the palette, because changing the style can reset the palette. The style
 * sheet holds its own literal colours, so a change in Theme does not reach it.
 */
#include "app/ui/DarkAppearance.h"

#include "app/ui/Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>

namespace pellory {

namespace {

// Read with fromLatin1(), so keep the text within Latin-1. The tooltip background repeats the
// palette's ToolTipBase, 2c2c30; change both together.
const char* const styleSheet = R"(
QToolTip { color: #ffffff; background-color: #2c2c30; border: 1px solid rgba(255,255,255,30); padding: 3px; }
QMenu { background-color: #2a2a2e; color: #ffffff; border: 1px solid rgba(255,255,255,28); padding: 4px; }
QMenu::item { padding: 4px 18px 4px 18px; border-radius: 4px; }
QMenu::item:selected { background-color: #0a84ff; }
QMenu::item:disabled { color: rgba(255,255,255,80); }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: rgba(255,255,255,50); border-radius: 3px; min-height: 24px; }
QScrollBar::handle:vertical:hover { background: rgba(255,255,255,90); }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
QSplitter::handle { background-color: rgba(255,255,255,18); }
QMessageBox { background-color: #2a2a2e; }
QMessageBox QLabel { color: #ffffff; }
QMessageBox QPushButton { color: #ffffff; background-color: rgba(255,255,255,20);
    border: 1px solid rgba(255,255,255,40); border-radius: 6px; padding: 5px 16px; min-width: 60px; }
QMessageBox QPushButton:default { background-color: #0a84ff; border-color: #0a84ff; }
)";

} // namespace

void applyDarkAppearance(QApplication& application) {
    // create() returns null when the style is not available, and the current style then stays.
    // setStyle() takes ownership of the new one.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        application.setStyle(fusion);
    QPalette palette;
    const QColor window = Theme::windowBackground();
    const QColor text = Theme::primaryText();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Theme::controlBackground());
    palette.setColor(QPalette::AlternateBase, window.lighter(115));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, Theme::tertiaryText());
    // The fixed greys descend from Light 4a through Midlight 40, Button 3a, Mid 30 and Dark 18 to
    // a black Shadow. Keep that order, or bevels drawn from these roles look inverted.
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Theme::red());
    palette.setColor(QPalette::ToolTipBase, QColor(0x2c, 0x2c, 0x30));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, Theme::accent());
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
    palette.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    palette.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x34));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    palette.setColor(QPalette::Shadow, Qt::black);
    // setColor() without a group writes the active, inactive and disabled groups at once, so this
    // dimming has to follow the calls above or they would overwrite it.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, Theme::tertiaryText());
    application.setPalette(palette);
    application.setFont(Theme::font(13));
    application.setStyleSheet(QString::fromLatin1(styleSheet));
}

} // namespace pellory
