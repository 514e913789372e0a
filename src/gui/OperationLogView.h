#pragma once
// The operation log 编辑框2: lines are only ever appended at the end, and the end is kept in
// view. Nothing clears or trims it while the program runs.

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
