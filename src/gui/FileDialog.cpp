#include "gui/FileDialog.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace gui {

namespace {

FileDialog::TestHook& Hook() {
    static FileDialog::TestHook hook;
    return hook;
}

} // namespace

FileDialog::FileDialog(QString name, QString filter, QString defaultExtension)
    : request_{std::move(name), std::move(filter), std::move(defaultExtension), false} {}

void FileDialog::setTestHook(TestHook hook) {
    Hook() = std::move(hook);
}

QString FileDialog::QtFilter(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString caption = parts[i];
        const QString patterns = QString(parts[i + 1]).replace(';', ' ');
        filters << (caption.contains('(') ? caption : caption + "(" + patterns + ")");
    }
    return filters.join(";;");
}

QString FileDialog::open(QWidget* parent) const {
    return ask(parent, false);
}

QString FileDialog::save(QWidget* parent) const {
    return ask(parent, true);
}

QString FileDialog::ask(QWidget* parent, bool save) const {
    FileDialogRequest request = request_;
    request.save = save;
    if (Hook())
        return Hook()(request);

    QFileDialog dialog(parent, save ? "另存为" : "打开", QString(), QtFilter(request.filter));
    dialog.setObjectName(request.name);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString suffix = request.defaultExtension;
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace gui
