#include "gui/FileDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStringList>
#include <QTreeView>

#include <utility>

namespace gui {

namespace {

FileDialog::TestHook& Hook() {
    static FileDialog::TestHook hook;
    return hook;
}

// The file types the dialog's type column shows, in Chinese: Qt's catalogue leaves them in
// English.
class ChineseFileTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        if (info.isRoot())
            return QStringLiteral("驱动器");
        if (info.isDir())
            return QStringLiteral("文件夹");
        if (info.isSymLink())
            return QStringLiteral("快捷方式");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件")
                                : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// The size and date columns in Chinese: Qt's file model writes them in the desktop's locale
// ("14 Dec 2026 21:50:40", "12 bytes" on an English or unset one).
class ChineseFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || files == nullptr)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case 1:
            return files->isDir(source) ? QString() : FileDialog::SizeText(files->size(source));
        case 3:
            return FileDialog::DateText(files->lastModified(source));
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }
};

QLocale ChineseLocale() {
    return QLocale(QLocale::Chinese, QLocale::China);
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

QString FileDialog::DateText(const QDateTime& time) {
    return ChineseLocale().toString(time, QLocale::ShortFormat);
}

QString FileDialog::SizeText(qint64 bytes) {
    // As the Windows explorer writes them: whole kilobytes, rounded up.
    const QLocale chinese = ChineseLocale();
    if (bytes < 1024)
        return chinese.toString(bytes) + QStringLiteral(" 字节");
    return chinese.toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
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

    const std::unique_ptr<QFileDialog> dialog = build(parent, save);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    return dialog->selectedFiles().first();
}

std::unique_ptr<QFileDialog> FileDialog::build(QWidget* parent, bool save) const {
    auto dialog = std::make_unique<QFileDialog>(parent, save ? "另存为" : "打开", QString(),
                                                QtFilter(request_.filter));
    dialog->setObjectName(request_.name);
    // Qt's own dialog everywhere: its texts come from Qt's Chinese translations whatever the
    // desktop's language, and the columns below are set up as they are shown.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString suffix = request_.defaultExtension;
    if (suffix.startsWith('.'))
        suffix.remove(0, 1);
    dialog->setDefaultSuffix(suffix);
    auto* types = new ChineseFileTypes;
    dialog->setIconProvider(types);
    // The provider lives as long as the dialog.
    QObject::connect(dialog.get(), &QObject::destroyed, [types] { delete types; });
    dialog->setProxyModel(new ChineseFileDetails(dialog.get()));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->resize(dialog->sizeHint().expandedTo(QSize(780, 460)));
    // The name column takes what the others leave; they are as wide as their texts.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dialog;
}

} // namespace gui
