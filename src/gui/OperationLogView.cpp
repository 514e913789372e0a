#include "gui/OperationLogView.h"

#include "gui/QtText.h"

#include <QTextCursor>

namespace gui {

OperationLogView::OperationLogView(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName("编辑框2");
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void OperationLogView::appendLine(const std::string& line) {
    QString text = FromGbk(line);
    text.replace("\r\n", "\n");
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace gui
