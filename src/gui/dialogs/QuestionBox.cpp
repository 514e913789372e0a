/*
 * Builds a plain-text Yes/No box relabelled 是 and 否, and ask() returns whether Yes ended it. A
 * test hook, when set, answers in place of the box. askGbk converts GBK text and title to UTF-8
 * first. Unlike the message box, an empty title is used as given.
 */
#include "gui/dialogs/QuestionBox.h"

#include "text/Gbk.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace gui {

namespace {

QuestionBox::Hook& TestHook() {
    static QuestionBox::Hook hook;
    return hook;
}

} // namespace

std::unique_ptr<QMessageBox> QuestionBox::build(const QString& text, const QString& title) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, text,
                                             QMessageBox::Yes | QMessageBox::No);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box->button(QMessageBox::No)->setText(QStringLiteral("否"));
    // Room around the captions at any scale; the buttons were styled when the box made them.
    for (QMessageBox::StandardButton which : {QMessageBox::Yes, QMessageBox::No}) {
        QAbstractButton* button = box->button(which);
        button->setProperty("roomy", true);
        // The buttons were already polished when the box created them, so the style is reapplied
        // for rules depending on "roomy" to take effect.
        button->style()->unpolish(button);
        button->style()->polish(button);
    }
    // Enter answers Yes; Escape and the close box end with No, so ask() returns false for them.
    box->setDefaultButton(QMessageBox::Yes);
    box->setEscapeButton(QMessageBox::No);
    return box;
}

bool QuestionBox::ask(const QString& text, const QString& title) {
    if (TestHook())
        return TestHook()(text, title);
    // exec() returns the pressed standard button; any result other than Yes counts as no.
    return build(text, title)->exec() == QMessageBox::Yes;
}

bool QuestionBox::askGbk(const std::string& text, const std::string& title) {
    return ask(QString::fromStdString(text::GbkToUtf8(text)),
               QString::fromStdString(text::GbkToUtf8(title)));
}

void QuestionBox::setTestHook(Hook hook) {
    TestHook() = std::move(hook);
}

} // namespace gui
