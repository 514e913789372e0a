#pragma once
// A question to the user with the buttons 是 and 否: a modal box without an owner window, like
// the program's messages. Tests install a hook that answers instead, so nothing waits for a
// click.

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QMessageBox;

namespace gui {

class QuestionBox {
public:
    using Hook = std::function<bool(const QString& text, const QString& title)>;

    // True when the user answered 是; 否, Escape and the close box answer no.
    static bool ask(const QString& text, const QString& title);
    // The same for the engine's GBK texts.
    static bool askGbk(const std::string& text, const std::string& title);

    // The box ask() shows, not yet shown.
    static std::unique_ptr<QMessageBox> build(const QString& text, const QString& title);

    // Replaces asking by a call of hook; an empty hook asks again.
    static void setTestHook(Hook hook);
};

} // namespace gui
