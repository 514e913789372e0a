/*
 * Builds the key table, the table of operations, the entry fields, the buttons and the result
 * text, and wires them together. 添加 and Enter in the secret field go through submitPendingEntry,
 * which emits addRequested. 删除 emits removeRequested for the current row, and the owner changes
 * its list and calls showCredentials. 测试 runs through CredentialTester: startTest resets each
 * listed key's result and gives every key an empty slot. Each checked signal fills in a verdict by
 * app key and the operations by list position through showCheck. testFinished passes the
 * operations on only when every slot is filled.
 */
#include "gui/AppKeysEditor.h"

#include "gui/CredentialTester.h"
#include "gui/QtText.h"
#include "package/LocalPreset.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace gui {

namespace {

// autoDefault is off so that Enter in a field of a dialog does not press one of these buttons;
// Enter in the secret field is connected to submitPendingEntry instead.
QPushButton* Button(const QString& text, const char* name) {
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAutoDefault(false);
    button->setProperty("roomy", true); // room around its caption at any scale
    return button;
}

QLineEdit* Field(const char* name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    return field;
}

// Builds a line such as "AppKey k：caption code" and then the explanation, indented on the next
// line. The code and the space before it are left out when the code is empty.
QString CheckLine(const package::KeyCheck& check) {
    return "AppKey " + FromGbk(check.appKey) + "：" +
           FromGbk(package::VerdictCaption(check.verdict)) +
           (check.code.empty() ? QString() : " " + FromGbk(check.code)) + "\n  " +
           FromGbk(check.explanation);
}

} // namespace

AppKeysEditor::AppKeysEditor(QWidget* parent) : QWidget(parent) {
    setObjectName("AppKeysEditor");
    tester_ = new CredentialTester(this);

    table_ = new QTableWidget(0, 3);
    table_->setObjectName("appKeyTable");
    table_->setHorizontalHeaderLabels({"AppKey", "AppSecret", "测试结果"});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Row height follows the font: the text height plus 6 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(0, 150);
    table_->setColumnWidth(1, 130);

    // The product operations each key may call, filled by 测试.
    apiTable_ = new QTableWidget(0, 3);
    apiTable_->setObjectName("apiCheckTable");
    apiTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    apiTable_->setSelectionMode(QAbstractItemView::NoSelection);
    apiTable_->verticalHeader()->hide();
    apiTable_->verticalHeader()->setDefaultSectionSize(apiTable_->fontMetrics().height() + 6);
    apiTable_->horizontalHeader()->setStretchLastSection(true);
    apiTable_->setColumnWidth(0, 110);
    apiTable_->setColumnWidth(1, 170);
    // The table starts with the heading alone, since apiResults_ is still empty.
    showApiTable();

    keyEdit_ = Field("appKeyEdit");
    secretEdit_ = Field("appSecretEdit");
    secretEdit_->setEchoMode(QLineEdit::Password);
    offerEdit_ = Field("checkOfferEdit");
    offerEdit_->setPlaceholderText(package::kCheckOfferId);
    addButton_ = Button("添加", "appKeyAdd");
    removeButton_ = Button("删除", "appKeyRemove");
    testButton_ = Button("测试", "appKeyTest");

    note_ = new QLabel;
    note_->setObjectName("appKeyNote");
    note_->setWordWrap(true);
    resultText_ = new QPlainTextEdit;
    resultText_->setObjectName("checkResults");
    resultText_->setReadOnly(true);
    resultText_->setPlaceholderText(
        "测试结果：每组密钥先试 system.currentTime，再用每个读取商品的接口各读一次商品详情。");

    auto* entry = new QHBoxLayout;
    entry->addWidget(new QLabel("AppKey："));
    entry->addWidget(keyEdit_, 2);
    entry->addWidget(new QLabel("AppSecret："));
    entry->addWidget(secretEdit_, 3);
    entry->addWidget(addButton_);
    auto* commands = new QHBoxLayout;
    commands->addWidget(removeButton_);
    commands->addStretch();
    commands->addWidget(new QLabel("测试用商品ID："));
    commands->addWidget(offerEdit_);
    commands->addWidget(testButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_, 2);
    layout->addLayout(entry);
    layout->addLayout(commands);
    layout->addWidget(note_);
    layout->addWidget(apiTable_, 5);
    layout->addWidget(resultText_, 2);

    connect(addButton_, &QPushButton::clicked, this, [this] { submitPendingEntry(); });
    connect(secretEdit_, &QLineEdit::returnPressed, this, [this] { submitPendingEntry(); });
    connect(removeButton_, &QPushButton::clicked, this, &AppKeysEditor::removeSelected);
    connect(testButton_, &QPushButton::clicked, this, &AppKeysEditor::startTest);
    connect(tester_, &CredentialTester::checked, this, &AppKeysEditor::showCheck);
    connect(tester_, &CredentialTester::finished, this, &AppKeysEditor::testFinished);
}

// The verdict column comes from results_, which is keyed by app key, so the last results survive a
// reload of the list for every key that is still present. credentials_ and the table get the same
// number of rows here, which is what lets every other method index credentials_ by table row.
void AppKeysEditor::showCredentials(const package::ApiCredentialList& credentials) {
    credentials_ = credentials;
    table_->setRowCount(static_cast<int>(credentials_.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const package::ApiCredential& credential = credentials_[static_cast<std::size_t>(row)];
        table_->setItem(row, 0, new QTableWidgetItem(FromGbk(credential.appKey)));
        // The secret is never shown whole, only masked.
        table_->setItem(row, 1,
                        new QTableWidgetItem(FromGbk(package::MaskSecret(credential.appSecret))));
        showResultRow(row);
    }
}

// The test button and the test-offer field stay enabled.
void AppKeysEditor::setEditable(bool editable) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{keyEdit_, secretEdit_, addButton_, removeButton_})
        control->setEnabled(editable);
}

QString AppKeysEditor::NotesText(const std::vector<std::string>& notes) {
    QString text;
    for (const std::string& note : notes)
        text += FromGbk(note);
    return text;
}

void AppKeysEditor::showNote(const QString& text, bool problem) {
    note_->setText(text);
    // An empty style sheet returns the note to the default colour.
    note_->setStyleSheet(problem ? "color: #b00000;" : "");
}

QString AppKeysEditor::note() const {
    return note_->text();
}

void AppKeysEditor::clearInputs() {
    keyEdit_->clear();
    secretEdit_->clear();
}

// Nothing typed counts as success. The fields are read again after the signal, so the result tells
// whether the owner emptied them while handling the entry, for example through clearInputs. A
// refused entry returns false with the problem shown, and nothing is emitted.
bool AppKeysEditor::submitPendingEntry() {
    if (keyEdit_->text().isEmpty() && secretEdit_->text().isEmpty())
        return true;
    // What the key document cannot hold is refused as typed, before it becomes the program's
    // text (where it would read as "?").
    if (const std::string problem = package::TypedEntryProblem(keyEdit_->text().toStdString(),
                                                               secretEdit_->text().toStdString());
        !problem.empty()) {
        showNote(FromGbk(problem), true);
        return false;
    }
    emit addRequested(ToGbk(keyEdit_->text()), ToGbk(secretEdit_->text()));
    return keyEdit_->text().isEmpty() && secretEdit_->text().isEmpty();
}

void AppKeysEditor::startTest() {
    // A pending entry that was refused, or not taken by the owner, stops the test before it
    // starts.
    if (!submitPendingEntry())
        return;
    if (credentials_.empty()) {
        showNote("没有可以测试的密钥：请先添加 AppKey 和 AppSecret。", true);
        return;
    }
    package::KeyCheckOptions options;
    options.gatewayHost = gateway_;
    options.timeoutSeconds = checkTimeoutSeconds_;
    const std::string offer = ToGbk(offerEdit_->text().trimmed());
    // An empty offer field leaves options.offerId at its default.
    if (!offer.empty())
        options.offerId = offer;
    // Only the listed keys lose their old result. Every row shows 测试中… until its check arrives.
    for (const package::ApiCredential& credential : credentials_)
        results_.erase(credential.appKey);
    for (int row = 0; row < table_->rowCount(); ++row)
        table_->setItem(row, 2, new QTableWidgetItem("测试中…"));
    resultText_->clear();
    // One empty slot per key, in list order, which testFinished uses to tell whether every key was
    // tried to the end.
    apiResults_.assign(credentials_.size(), std::nullopt);
    showApiTable();
    showNote("正在测试，请稍候……（可以随时关闭窗口）");
    testButton_->setEnabled(false);
    tester_->start(credentials_, options, tokenFile_);
}

bool AppKeysEditor::testRunning() const {
    return tester_->running();
}

// currentRow() is -1 when no row is current, so the fallback applies: with a single key, that key
// is returned.
std::string AppKeysEditor::selectedAppKey() const {
    const int row = table_->currentRow();
    if (row >= 0 && row < static_cast<int>(credentials_.size()))
        return credentials_[static_cast<std::size_t>(row)].appKey;
    return credentials_.size() == 1 ? credentials_.front().appKey : std::string();
}

// Emits only the request; the row stays until the owner calls showCredentials again.
void AppKeysEditor::removeSelected() {
    const int row = table_->currentRow();
    if (row < 0 || row >= static_cast<int>(credentials_.size())) {
        showNote("请先在列表中选中要删除的 AppKey。", true);
        return;
    }
    emit removeRequested(credentials_[static_cast<std::size_t>(row)].appKey);
}

// The verdict is stored by app key, so every row showing that key is updated. The operations are
// stored by the index the tester reports, and an index outside the slots is dropped.
void AppKeysEditor::showCheck(int index, const package::KeyTest& test) {
    const package::KeyCheck& check = test.key;
    results_[check.appKey] = check;
    for (int row = 0; row < table_->rowCount(); ++row)
        if (credentials_[static_cast<std::size_t>(row)].appKey == check.appKey)
            showResultRow(row);
    resultText_->appendPlainText(CheckLine(check));
    if (index >= 0 && static_cast<std::size_t>(index) < apiResults_.size())
        apiResults_[static_cast<std::size_t>(index)] = test.apis;
    showApiTable();
}

// Rebuilds the whole table on every call from the filled slots, in list order. The first row of
// ApiCheckRows becomes the header, so there is one fewer table row than the rows returned.
void AppKeysEditor::showApiTable() {
    std::vector<package::KeyApiChecks> keys;
    for (const std::optional<package::KeyApiChecks>& key : apiResults_)
        if (key)
            keys.push_back(*key);
    // The cells as the engine writes them for the command line's table, heading first.
    const std::vector<std::vector<std::string>> rows = package::ApiCheckRows(keys);
    QStringList heading;
    for (const std::string& cell : rows.front())
        heading << FromGbk(cell);
    apiTable_->setHorizontalHeaderLabels(heading);
    apiTable_->setRowCount(static_cast<int>(rows.size()) - 1);
    for (std::size_t row = 1; row < rows.size(); ++row)
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            auto* item = new QTableWidgetItem(FromGbk(rows[row][column]));
            // The tooltip holds the whole text when a narrow column cuts it.
            item->setToolTip(item->text());
            apiTable_->setItem(static_cast<int>(row) - 1, static_cast<int>(column), item);
        }
}

// The button and the note are restored even when the signal is held back. An empty list gives no
// signal, because keys stays empty.
void AppKeysEditor::testFinished() {
    testButton_->setEnabled(true);
    showNote("测试完成。");
    std::vector<package::KeyApiChecks> keys;
    for (const std::optional<package::KeyApiChecks>& key : apiResults_) {
        if (!key)
            return; // a key was not tried to the end
        keys.push_back(*key);
    }
    if (!keys.empty())
        emit productApisChecked(keys);
}

// A key with no stored result gets an empty item, which replaces any 测试中… text in that row.
void AppKeysEditor::showResultRow(int row) {
    const auto found = results_.find(credentials_[static_cast<std::size_t>(row)].appKey);
    auto* item = new QTableWidgetItem;
    if (found != results_.end()) {
        item->setText(FromGbk(package::VerdictCaption(found->second.verdict)) +
                      (found->second.code.empty() ? QString() : " " + FromGbk(found->second.code)));
        item->setToolTip(FromGbk(found->second.explanation));
    }
    table_->setItem(row, 2, item);
}

} // namespace gui
