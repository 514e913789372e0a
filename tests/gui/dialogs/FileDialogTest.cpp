#include "gui/FileDialog.h"
#include "DialogsTests.h"

#include <QAbstractButton>
#include <QAction>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// A folder with one list file of 860 bytes, last changed at 2024-05-22 10:40 local time, and
// one sub-folder.
struct SampleFolder {
    SampleFolder() {
        QDir(dir.path()).mkdir(QStringLiteral("aliT1716345600"));
        QFile file(QDir(dir.path()).filePath(QStringLiteral("宝贝列表.txt")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(860, 'x'));
            file.flush(); // the write would otherwise come after the time
            file.setFileTime(QDateTime(QDate(2024, 5, 22), QTime(10, 40)),
                             QFileDevice::FileModificationTime);
        }
    }
    QTemporaryDir dir;
};

// The dialog of 导入列表, shown in `folder` with its rows read (the folder is read on a thread of
// Qt's own).
std::unique_ptr<QFileDialog> ShownIn(const QString& folder, QTreeView*& details) {
    const gui::FileDialog dialog("通用对话框2", "宝贝列表文件(*.txt)|*.txt", ".txt");
    std::unique_ptr<QFileDialog> shown = dialog.build(nullptr, false);
    shown->setDirectory(folder);
    shown->show();
    details = shown->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (details == nullptr)
        return shown;
    const QDeadlineTimer deadline(3000);
    while (details->model()->rowCount(details->rootIndex()) < 2 && !deadline.hasExpired())
        QTest::qWait(20);
    QTest::qWait(50);
    return shown;
}

QString RowText(const QTreeView& details, const QString& name, int column) {
    const QAbstractItemModel& model = *details.model();
    for (int row = 0; row < model.rowCount(details.rootIndex()); ++row)
        if (model.index(row, 0, details.rootIndex()).data().toString() == name)
            return model.index(row, column, details.rootIndex()).data().toString();
    return QStringLiteral("(no row %1)").arg(name);
}

} // namespace

void FileDialogTest::detailsAreWrittenInChinese() {
    SampleFolder folder;
    QTreeView* details = nullptr;
    const auto dialog = ShownIn(folder.dir.path(), details);
    QVERIFY(details != nullptr);

    const QString file = QStringLiteral("宝贝列表.txt");
    QCOMPARE(RowText(*details, file, 1), QStringLiteral("860 字节"));
    QCOMPARE(RowText(*details, file, 2), QStringLiteral("TXT 文件"));
    QCOMPARE(RowText(*details, file, 3), QStringLiteral("2024/5/22 10:40"));
    const QString subFolder = QStringLiteral("aliT1716345600");
    QCOMPARE(RowText(*details, subFolder, 1), QString());
    QCOMPARE(RowText(*details, subFolder, 2), QStringLiteral("文件夹"));
    QCOMPARE(gui::FileDialog::SizeText(1536), QStringLiteral("2 KB"));
    QCOMPARE(gui::FileDialog::SizeText(5 * 1024 * 1024), QStringLiteral("5,120 KB"));
}

// The date column shows a text of its own, but sorting by it still goes by the time.
void FileDialogTest::sortingByDateGoesByTheTime() {
    SampleFolder folder;
    QFile older(QDir(folder.dir.path()).filePath(QStringLiteral("剩下的宝贝.txt")));
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.setFileTime(QDateTime(QDate(2023, 11, 3), QTime(8, 5)),
                      QFileDevice::FileModificationTime);
    older.close();
    QTreeView* details = nullptr;
    const auto dialog = ShownIn(folder.dir.path(), details);
    QVERIFY(details != nullptr);
    const QDeadlineTimer deadline(3000);
    while (details->model()->rowCount(details->rootIndex()) < 3 && !deadline.hasExpired())
        QTest::qWait(20);

    details->sortByColumn(3, Qt::AscendingOrder);
    QTest::qWait(50);
    QStringList names;
    for (int row = 0; row < details->model()->rowCount(details->rootIndex()); ++row)
        names << details->model()->index(row, 0, details->rootIndex()).data().toString();
    // The sub-folder was made just now.
    QCOMPARE(names, QStringList({QStringLiteral("剩下的宝贝.txt"), QStringLiteral("宝贝列表.txt"),
                                 QStringLiteral("aliT1716345600")}));
}

void FileDialogTest::everyCaptionIsChinese() {
    SampleFolder folder;
    QTreeView* details = nullptr;
    const auto dialog = ShownIn(folder.dir.path(), details);
    QVERIFY(details != nullptr);

    // Captions, buttons, tool tips, menu entries and column headers; the access keys ("(&N)")
    // are letters by nature. Paths, file names and file types are not captions.
    QStringList captions{dialog->windowTitle()};
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        captions << label->text();
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        captions << button->text() << button->toolTip();
    for (const QAction* action : dialog->findChildren<QAction*>())
        captions << action->text();
    for (int column = 0; column < details->model()->columnCount(); ++column)
        captions << details->model()->headerData(column, Qt::Horizontal).toString();
    static const QRegularExpression accessKey(QStringLiteral("\\(&?[A-Z]\\)|&"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList english;
    for (QString caption : captions)
        if (caption.remove(accessKey).contains(word))
            english << caption;
    QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(" | "))));
}

void FileDialogTest::detailColumnsFitTheirTexts() {
    SampleFolder folder;
    QTreeView* details = nullptr;
    const auto dialog = ShownIn(folder.dir.path(), details);
    QVERIFY(details != nullptr);

    const QHeaderView& header = *details->header();
    // Public in the base class (QTreeView hides it).
    const QAbstractItemView& view = *details;
    for (int column = 1; column <= 3; ++column) {
        QVERIFY2(header.sectionSize(column) >= view.sizeHintForColumn(column),
                 qPrintable(QString::number(column)));
        QVERIFY2(header.sectionSize(column) >= header.sectionSizeHint(column),
                 qPrintable(QString::number(column)));
    }
    // The names keep what the others leave, and that is room for a long one.
    QVERIFY(header.sectionSize(0) >= view.sizeHintForColumn(0));
    QVERIFY(header.sectionSize(0) >= 300);
    int total = 0;
    for (int column = 0; column < header.count(); ++column)
        total += header.sectionSize(column);
    QVERIFY(total <= details->viewport()->width());
}
