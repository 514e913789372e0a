#pragma once
// The operation log 编辑框2: lines are only ever appended at the end. While the view stands at
// its end it follows the new lines; scrolled back, it keeps its place and the user's selection,
// so the log can be read and copied while workers write. Nothing clears or trims it while the
// program runs.

#include <QPlainTextEdit>

#include <string>

namespace gui {

class OperationLogView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit OperationLogView(QWidget* parent = nullptr);

    // One complete line (GBK, ending in "\r\n").
    void appendLine(const std::string& line);
};

} // namespace gui
