/*
 * Builds plain-text, OK-only boxes through build(); show() either runs one modally or hands the
 * text and the resolved title to the test hook. showGbk converts both strings from GBK to UTF-8
 * before taking the same path.
 */
#include "gui/dialogs/MessageBox.h"

#include "text/Gbk.h"

#include <QMessageBox>

namespace gui {

namespace {

MessageBox::Hook& TestHook() {
    static MessageBox::Hook hook;
    return hook;
}

// An empty title, including show()'s default, becomes defaultTitle(), both for the box and for the
// hook.
QString TitleOrDefault(const QString& title) {
    return title.isEmpty() ? MessageBox::defaultTitle() : title;
}

} // namespace

QString MessageBox::defaultTitle() {
    return QStringLiteral("信息：");
}

std::unique_ptr<QMessageBox> MessageBox::build(const QString& text, const QString& title) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, TitleOrDefault(title), text,
                                             QMessageBox::Ok);
    // Text that looks like markup is shown literally.
    box->setTextFormat(Qt::PlainText);
    // Without an owner the box blocks every window of the program until it is answered.
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBox::show(const QString& text, const QString& title) {
    if (TestHook()) {
        TestHook()(text, TitleOrDefault(title));
        return;
    }
    // exec() blocks until OK is pressed; the temporary unique_ptr then deletes the box.
    build(text, title)->exec();
}

void MessageBox::showGbk(const std::string& text, const std::string& title) {
    show(QString::fromStdString(text::GbkToUtf8(text)),
         QString::fromStdString(text::GbkToUtf8(title)));
}

void MessageBox::setTestHook(Hook hook) {
    TestHook() = std::move(hook);
}

} // namespace gui
