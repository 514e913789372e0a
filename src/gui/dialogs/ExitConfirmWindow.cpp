#include "gui/dialogs/ExitConfirmWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace gui {

namespace {

// A function-local static, created on first use; it starts unset, so the dialog is shown until a
// test sets a hook.
ExitConfirmWindow::Hook& TestHook() {
    static ExitConfirmWindow::Hook hook;
    return hook;
}

QPushButton* AddButton(QDialog* window, const char* name, const QRect& place, const QString& text) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QString::fromUtf8(name));
    button->setGeometry(place);
    return button;
}

} // namespace

// A modal question whether to quit the program. ask returns true only when the dialog ends
// accepted, through the 按钮1 button or Enter, since that button is the default; 按钮2, Escape or
// closing the window reject it. A set test hook takes the dialog's place entirely and ask returns
// the hook's answer, so tests need no user input.
ExitConfirmWindow::ExitConfirmWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("退出程序？"));
    setFixedSize(273, 163);
    // Blocks input to every window of the program while it is open, not just to its parent.
    setWindowModality(Qt::ApplicationModal);

    auto* question = new QLabel(QStringLiteral("你是否确定退出程序！"), this);
    question->setObjectName(QStringLiteral("标签1"));
    question->setGeometry(68, 20, 168, 40);
    question->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // A picture only: it takes no focus and its click does nothing.
    auto* picture = new QToolButton(this);
    picture->setObjectName(QStringLiteral("图形按钮1"));
    picture->setGeometry(16, 27, 40, 40);
    picture->setIcon(QIcon(QStringLiteral(":/gui/exit.png")));
    picture->setIconSize(QSize(40, 40));
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setStyleSheet(QStringLiteral("border: none; background: transparent;"));

    QPushButton* confirm = AddButton(this, "按钮1", {88, 89, 72, 26}, QStringLiteral("确 定"));
    QPushButton* cancel = AddButton(this, "按钮2", {168, 90, 72, 26}, QStringLiteral("取 消"));
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    confirm->setDefault(true);
}

bool ExitConfirmWindow::ask(QWidget* parent) {
    if (TestHook())
        return TestHook()();
    // Lives on the stack; exec runs its own event loop until accept or reject ends it.
    ExitConfirmWindow window(parent);
    return window.exec() == QDialog::Accepted;
}

void ExitConfirmWindow::setTestHook(Hook hook) {
    // An unset hook brings back the real dialog.
    TestHook() = std::move(hook);
}

} // namespace gui
