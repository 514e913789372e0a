#pragma once
// The common file dialogs of the main window (通用对话框1 and 通用对话框2): a filter written in
// the "caption|patterns" form, a default extension, an open mode (the file must exist) and a
// save mode. Tests answer the next dialogs through a hook instead of showing them.

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QDateTime;
class QFileDialog;
class QWidget;

namespace gui {

struct FileDialogRequest {
    QString name;             // the dialog's control name
    QString filter;           // "caption|patterns[|caption|patterns...]"
    QString defaultExtension; // ".txt"
    bool save = false;        // save mode; otherwise open mode (the file must exist)
};

class FileDialog {
public:
    FileDialog(QString name, QString filter, QString defaultExtension);

    // The chosen path; empty when the user cancelled.
    QString open(QWidget* parent) const;
    QString save(QWidget* parent) const;
    // The dialog as open() or save() shows it: Qt's own dialog (not the desktop's), every text
    // in Chinese (the file types, sizes and dates too), and wide enough for the columns of
    // name, size, type and date.
    std::unique_ptr<QFileDialog> build(QWidget* parent, bool save) const;

    // Replaces every dialog by the hook's answer (empty: cancelled) while set; nullptr shows
    // the dialogs again.
    using TestHook = std::function<QString(const FileDialogRequest&)>;
    static void setTestHook(TestHook hook);

    // "宝贝列表文件(*.txt)|*.txt" becomes Qt's "宝贝列表文件(*.txt)"; a caption without its
    // patterns in brackets gets them added.
    static QString QtFilter(const QString& filter);

    // The date and size columns' texts, as a Chinese desktop writes them: "2024/5/22 10:40",
    // "12 字节", "2 KB" (1,536 bytes), "5,120 KB".
    static QString DateText(const QDateTime& time);
    static QString SizeText(qint64 bytes);

private:
    QString ask(QWidget* parent, bool save) const;

    FileDialogRequest request_;
};

} // namespace gui
