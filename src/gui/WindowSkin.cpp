/*
 * Sets the whole application's look in three layers: the Fusion style when it can be made, a
 * palette of fixed blues, and a style sheet over both. It can also return one widget to the
 * style's standard palette.
 */
#include "gui/WindowSkin.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace gui {

namespace {

// The pictures' blue (HSV hue 205): pale surfaces, the main blue for selections.
const char* const kStyleSheet = R"(
QWidget { font-family: "WenQuanYi Micro Hei"; font-size: 12px; }
QPushButton {
    color: #123f61; border: 1px solid #7aaed6; border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #d3eafa);
}
QPushButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
    stop:0 #ffffff, stop:1 #bbddf5); border-color: #338ac8; }
QPushButton:pressed { background: #a9d2f0; }
QPushButton:disabled { color: #8aa3b6; border-color: #bcd2e2; background: #eaf2f8; }
/* Under a style sheet a button that a layout places shrinks to its text ("是" would be a
   square): those of the message boxes and file dialogs keep a button's usual width. */
QMessageBox QPushButton, QFileDialog QPushButton { min-width: 64px; min-height: 22px;
    padding: 0 8px; }
QPushButton[roomy="true"] { padding: 4px 14px; min-width: 32px; }
QLineEdit, QPlainTextEdit, QComboBox {
    border: 1px solid #8ab8dd; border-radius: 2px; background: #ffffff;
    selection-background-color: #338ac8;
}
QLineEdit:disabled, QComboBox:disabled { color: #8aa3b6; background: #eef4f9; }
QLineEdit:focus, QPlainTextEdit:focus { border-color: #338ac8; }
QTreeView { border: 1px solid #8ab8dd; background: #ffffff; alternate-background-color: #f2f9fe;
    selection-background-color: #338ac8; selection-color: #ffffff; }
QHeaderView::section { color: #123f61; padding: 2px 4px; border: none;
    border-right: 1px solid #b9d6ec; border-bottom: 1px solid #9cc6e6;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f7fbff, stop:1 #d3eafa); }
QTabWidget::pane { border: 1px solid #8ab8dd; background: #f4faff; top: -1px; }
QTabWidget[headerless="true"]::pane { border: none; background: transparent; }
QTabBar::tab { color: #123f61; padding: 3px 12px; border: 1px solid #8ab8dd;
    border-bottom: none; background: #d3eafa; }
QTabBar::tab:selected { background: #f4faff; }
QGroupBox { color: #123f61; border: 1px solid #a6cbe6; border-radius: 3px; margin-top: 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 10px; padding: 0 4px; }
QStatusBar { color: #123f61; background: #d3eafa; border-top: 1px solid #a6cbe6; }
QToolBar { border: none; border-bottom: 1px solid #a6cbe6; background: #e6f3fc; spacing: 2px; }
QMenu { background: #ffffff; border: 1px solid #8ab8dd; }
QMenu::item { padding: 4px 24px; color: #123f61; }
QMenu::item:selected { background: #338ac8; color: #ffffff; }
QMenu::separator { height: 1px; background: #c6def0; margin: 3px 6px; }
)";

// Starts from the current style's standard palette, so roles not set here keep that style's
// values. The colours are the style sheet's: for example, Highlight 0x33, 0x8a, 0xc8 is #338ac8,
// so what is drawn from the palette matches what the sheet draws.
QPalette SkinPalette() {
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xe6, 0xf3, 0xfc));
    palette.setColor(QPalette::WindowText, QColor(0x12, 0x3f, 0x61));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf2, 0xf9, 0xfe));
    palette.setColor(QPalette::Button, QColor(0xd3, 0xea, 0xfa));
    palette.setColor(QPalette::ButtonText, QColor(0x12, 0x3f, 0x61));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x8a, 0xc8));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x10, 0x20, 0x30));
    const QColor disabledText(0x8a, 0xa3, 0xb6);
    // The setColor calls above, with no group given, wrote every group. These calls come after
    // them, so only the Disabled group turns grey, and Active and Inactive keep the blues.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

} // namespace

// The style is set first because SkinPalette reads the current style's standard palette, and the
// sheet is set last. When Fusion cannot be made, the current style stays.
void ApplyWindowSkin(QApplication& application) {
    if (QStyle* fusion = QStyleFactory::create("Fusion"))
        application.setStyle(fusion);
    application.setPalette(SkinPalette());
    application.setStyleSheet(kStyleSheet);
}

// Only this widget's palette goes back to the standard one, and children that inherit it follow.
// The application's style sheet still matches them by type.
void ExcludeFromWindowSkin(QWidget& widget) {
    // The widget keeps the plain standard palette and paints its own background.
    widget.setPalette(QApplication::style()->standardPalette());
    // With no auto-fill and no styled background, neither the palette's Window colour nor a sheet
    // background is painted behind it.
    widget.setAutoFillBackground(false);
    widget.setAttribute(Qt::WA_StyledBackground, false);
}

} // namespace gui
