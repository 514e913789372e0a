#include "gui/OperationLogView.h"

#include "gui/QtText.h"

#include <QScrollBar>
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
    QScrollBar* vertical = verticalScrollBar();
    const bool atEnd = vertical->value() == vertical->maximum();
    const int scrolledTo = vertical->value();
    const int scrolledAcross = horizontalScrollBar()->value();
    // The line goes in through a cursor of its own: the user's caret and selection stay.
    const int anchor = textCursor().anchor();
    const int position = textCursor().position();
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    end.insertText(text);
    if (textCursor().anchor() != anchor || textCursor().position() != position) {
        // A caret or selection that reached the end moved along with the insertion.
        QTextCursor kept(document());
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
        setTextCursor(kept);
    }
    vertical->setValue(atEnd ? vertical->maximum() : scrolledTo);
    horizontalScrollBar()->setValue(scrolledAcross);
}

} // namespace gui
