#pragma once
// The list of a shop owner's app keys with its commands, shared by the first-start dialog and
// the settings page: the keys with their secrets masked and their last test result, the fields
// to type a new key and secret (the secret a password field), 添加, 删除 and 测试.
//
// What 添加 and 删除 do is the owner's (a draft list, or the local document): the editor asks
// through signals and the owner shows the list again. 测试 runs here, off the user-interface
// thread, against the gateway the owner names: each key's verdict, then the table of the product
// operations each key may call, as `credentials test` prints it.

#include "package/CredentialCheck.h"
#include "package/ProductApiCheck.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace gui {

class CredentialTester;

class AppKeysEditor : public QWidget {
    Q_OBJECT
public:
    explicit AppKeysEditor(QWidget* parent = nullptr);

    void showCredentials(const package::ApiCredentialList& credentials);
    const package::ApiCredentialList& credentials() const { return credentials_; }

    // Without editing only the list and 测试 remain.
    void setEditable(bool editable);
    void setGateway(const std::string& host) { gateway_ = host; }
    // Where the member's tokens are kept, sent with the product operations (empty: none).
    void setTokenFile(const std::string& path) { tokenFile_ = path; }
    // Seconds each test request may take.
    void setCheckTimeout(int seconds) { checkTimeoutSeconds_ = seconds; }

    // The engine's notes (GBK) as one text, one sentence after the other.
    static QString NotesText(const std::vector<std::string>& notes);
    // A line under the fields: what was changed, or (problem) why nothing was.
    void showNote(const QString& text, bool problem = false);
    QString note() const;
    void clearInputs();
    // Hands what the fields hold to the owner (addRequested) when they hold anything. True when
    // the fields are empty afterwards: nothing was typed, or the owner took the entry.
    bool submitPendingEntry();
    // 测试: every key of the list, after the entry that the fields hold.
    void startTest();
    bool testRunning() const;
    // The key selected in the list; the only key when there is one; empty otherwise.
    std::string selectedAppKey() const;

signals:
    // GBK texts, as typed (the owner checks and trims them).
    void addRequested(const std::string& appKey, const std::string& appSecret);
    void removeRequested(const std::string& appKey);
    // 测试 has tried every key: the product operations each one may call, in the list's order.
    void productApisChecked(const std::vector<package::KeyApiChecks>& keys);

private:
    void removeSelected();
    void showCheck(int index, const package::KeyTest& test);
    void showResultRow(int row);
    void showApiTable();
    void testFinished();

    package::ApiCredentialList credentials_;
    std::map<std::string, package::KeyCheck> results_; // last outcome by app key
    // The operations of each key of the test under way, by its place in the list.
    std::vector<std::optional<package::KeyApiChecks>> apiResults_;
    std::string gateway_;
    std::string tokenFile_;
    int checkTimeoutSeconds_ = 15;
    CredentialTester* tester_ = nullptr;
    QTableWidget* table_ = nullptr;
    QTableWidget* apiTable_ = nullptr;
    QLineEdit* keyEdit_ = nullptr;
    QLineEdit* secretEdit_ = nullptr;
    QLineEdit* offerEdit_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* removeButton_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QLabel* note_ = nullptr;
    QPlainTextEdit* resultText_ = nullptr;
};

} // namespace gui
