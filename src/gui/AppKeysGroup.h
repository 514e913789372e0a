#pragma once
// The settings page's tab 开放平台应用: the app keys the program works with. Keys kept in the
// local preset document can be added, removed and tested here; each change is saved into the
// document at once and the next package run uses it. Keys from a preset service are shown with
// its address, to test but not to change. The operation that fetches products
// (SERVER/product_api) is chosen here too, by hand or, after 测试, by answering 是 to the offer of
// the first operation every key may call.

#include "package/ProductApiCheck.h"

#include <QWidget>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;

namespace gui {

class AppKeysEditor;
struct ProgramContext;

class AppKeysGroup : public QWidget {
    Q_OBJECT
public:
    // `context` outlives the group; its credentials follow every change saved here.
    explicit AppKeysGroup(ProgramContext& context, QWidget* parent = nullptr);

    AppKeysEditor* editor() const { return editor_; }
    // Shows the keys as they are now (the document may have been changed by hand).
    void refresh();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void add(const std::string& appKey, const std::string& appSecret);
    void remove(const std::string& appKey);
    // Keeps the chosen product operation in the options file; the next run uses it.
    void chooseProductApi(const QString& setting);
    // After 测试: offers to switch to the first operation every key may call, when that is not
    // the one in use.
    void offerProductApi(const std::vector<package::KeyApiChecks>& keys);
    // 授权: the member's login for the selected key, in a window of its own.
    void authorise();

    ProgramContext& context_;
    QLabel* source_ = nullptr;
    QComboBox* productApi_ = nullptr;
    QLineEdit* redirectUri_ = nullptr;
    AppKeysEditor* editor_ = nullptr;
};

} // namespace gui
