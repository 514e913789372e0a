// A shop owner's own app keys in the window: the first-start dialog after a preset that cannot
// be reached, its 测试 against accepted, refused, unreachable and silent gateways, a save that
// cannot be written, and the settings tab 开放平台应用 with the table of the product operations
// its 测试 finds. The typed keys are what a package run signs with, and their secret shows
// nowhere but in the document.

#include "GuiTestSupport.h"
#include "gui/AppKeysEditor.h"
#include "gui/AppKeysGroup.h"
#include "gui/CollectPage.h"
#include "gui/OperationLogView.h"
#include "gui/PackageRunHost.h"
#include "gui/QtText.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/QuestionBox.h"
#include "package/CredentialCheckRun.h"
#include "package/LocalPreset.h"
#include "package/MemberToken.h"
#include "settings/IniFile.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "support/LoopbackServer.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

using namespace text::literals;

namespace {

// A secret that appears nowhere else; the characters that XML and addresses treat specially
// are in it.
const std::string kSecret = "Zq8&<\"'-unique-shop-secret~4711";
const std::string kKey = "8800001";

template <typename T> T* Find(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromUtf8(name));
}

void Click(QWidget* parent, const char* name) {
    auto* button = Find<QPushButton>(parent, name);
    QVERIFY2(button != nullptr, name);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types an entry into the editor's fields and presses 添加.
void Enter(gui::AppKeysEditor* editor, const QString& key, const QString& secret) {
    Find<QLineEdit>(editor, "appKeyEdit")->setText(key);
    Find<QLineEdit>(editor, "appSecretEdit")->setText(secret);
    Click(editor, "appKeyAdd");
}

QStringList Column(gui::AppKeysEditor* editor, int column, const char* table = "appKeyTable") {
    QStringList texts;
    auto* shown = Find<QTableWidget>(editor, table);
    for (int row = 0; row < shown->rowCount(); ++row)
        texts << (shown->item(row, column) ? shown->item(row, column)->text() : QString());
    return texts;
}

// Standard output and standard error of this process, caught in files while it lives. What
// was caught goes on to the real standard output at the end, any secret in it blotted out.
class CaughtOutput {
public:
    CaughtOutput() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2}) {
            saved_[fd - 1] = dup(fd);
            const int file =
                open(dir_.file(std::to_string(fd)).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(file, fd);
            close(file);
        }
    }
    ~CaughtOutput() {
        std::string caught = release();
        for (std::size_t at = caught.find(kSecret); at != std::string::npos;
             at = caught.find(kSecret))
            caught.replace(at, kSecret.size(), "<secret>");
        std::fputs(caught.c_str(), stdout);
    }
    // Everything written so far; the output goes back where it went.
    std::string release() {
        std::fflush(stdout);
        std::fflush(stderr);
        for (int fd : {1, 2}) {
            if (saved_[fd - 1] >= 0) {
                dup2(saved_[fd - 1], fd);
                close(saved_[fd - 1]);
                saved_[fd - 1] = -1;
            }
        }
        return testing_support::ReadFileBytes(dir_.file("1")) +
               testing_support::ReadFileBytes(dir_.file("2"));
    }

private:
    testing_support::TempDir dir_;
    int saved_[2] = {-1, -1};
};

class AppKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init() { gui::TrayIcon::setAvailableForTests(true); }
    void cleanup() {
        gui::FirstStartDialog::setTestHook({});
        gui::TrayIcon::setAvailableForTests(std::nullopt);
        QVERIFY(package::WaitForCredentialChecks(std::chrono::seconds(5)));
        QVERIFY(package::WaitForPackageWorkers(std::chrono::seconds(5)));
    }

    // No preset can be reached: the dialog comes, the keys typed into it are tested and saved
    // beside the preset service (which stays in the options file), the main window starts with
    // them and a package run signs with exactly them; the next start, the service still away,
    // goes straight to the main window with them. The secret is in the document alone.
    void ownKeysTypedAtTheFirstStartAreWhatARunSignsWith() {
        simulator::MarketplaceOptions market;
        market.credentials = {{kKey, kSecret}};
        simulator::Marketplace marketplace(market);
        testing_support::LoopbackServer server;
        marketplace.registerRoutes(server.server());
        server.start();
        testing_support::LoopbackServer gone;
        gone.start();
        const std::string unreachable = gone.url("/presets");
        gone.stop();

        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        std::filesystem::create_directories(folder.file("options"));
        testing_support::WriteFileBytes(ini, "[SERVER]\r\npreset=" + unreachable +
                                                 "\r\ngateway=" + server.hostPort() + "\r\n");
        gui::ProgramContext context = folder.context();
        context.server = settings::LoadServerSettings(ini);

        CaughtOutput output;
        gui_tests::MessageRecorder messages;
        QString problem, notes, masked;
        int dialogs = 0;
        gui::FirstStartDialog::setTestHook([&](gui::FirstStartDialog& dialog) {
            ++dialogs;
            problem = Find<QLabel>(&dialog, "presetProblem")->text();
            gui::AppKeysEditor* editor = dialog.editor();
            QCOMPARE(Find<QLineEdit>(editor, "appSecretEdit")->echoMode(), QLineEdit::Password);
            Enter(editor, " " + QString::fromStdString(kKey) + " ",
                  QString::fromStdString(kSecret));
            notes = editor->note();
            Enter(editor, QString::fromStdString(kKey), "other");
            notes += "|" + editor->note();
            masked = Column(editor, 1).join(",");
            Find<QLineEdit>(editor, "appKeyEdit")->clear(); // the refused entry is left there
            Find<QLineEdit>(editor, "appSecretEdit")->clear();
            Click(editor, "appKeyTest");
            QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning(), 10000);
            QCOMPARE(Column(editor, 2), QStringList{"可以使用"});
            Click(&dialog, "saveButton");
        });
        auto window = std::make_unique<gui::MainWindow>(context);
        gui::Startup startup(*window, {0, false});
        QVERIFY(startup.run());

        QCOMPARE(dialogs, 1);
        QCOMPARE(problem, "读不到预定信息 " + QString::fromStdString(unreachable) +
                              "/logo.xml：地址连不上，或文件不存在、是空的。");
        QCOMPARE(notes, QString("AppKey 前后的空格已去掉。已加入列表，按“保存”后生效。|"
                                "AppKey 8800001 已经在列表中了。"));
        QCOMPARE(masked, QString("********11"));
        QVERIFY(window->isVisible());
        QCOMPARE(window->context().credentials.size(), 1u);
        QCOMPARE(window->context().credentials[0].appKey, kKey);
        QVERIFY(window->context().credentials[0].appSecret == kSecret);
        QCOMPARE(settings::IniFile::Read(ini, "SERVER", "preset"), unreachable);
        QVERIFY(std::filesystem::exists(package::LocalPresetDocumentPath(ini)));

        // A package run through the window.
        auto* runs = new gui::PackageRunHost(*window);
        window->productList().append(
            {"p", "1", "http://detail.1688.com/offer/610000000001", "610000000001"});
        window->collectPage()->setDefaultSavePath(
            gui::ToGbk(QString::fromStdString(folder.file("goods.csv"))));
        QSignalSpy ended(runs, &gui::PackageRunHost::ended);
        Click(window.get(), "开始");
        QVERIFY(ended.wait(20000));
        const auto requests = marketplace.gatewayRequests();
        QCOMPARE(requests.back().api, std::string("offer.get"));
        for (const simulator::GatewayRequest& request : requests) {
            QCOMPARE(request.appKey, kKey);
            QVERIFY(request.signatureValid);
        }
        QVERIFY(std::filesystem::exists(folder.file("goods.csv")));
        const QString log = Find<gui::OperationLogView>(window.get(), "编辑框2")->toPlainText();
        window.reset();

        // The next start loads the document the usual way.
        gui::ProgramContext again = folder.context();
        again.server = settings::LoadServerSettings(ini);
        gui::MainWindow second(again);
        gui::Startup secondStartup(second, {0, false});
        QVERIFY(secondStartup.run());
        QCOMPARE(dialogs, 1);
        QCOMPARE(second.context().credentials.size(), 1u);
        QVERIFY(second.context().credentials[0].appSecret == kSecret);

        // The secret: in no output, message, log line or file but the document.
        const std::string document = package::LocalPresetDocumentPath(ini);
        const std::string printed = output.release();
        QVERIFY2(printed.find(kSecret) == std::string::npos, printed.c_str());
        for (const auto& message : messages.messages)
            QVERIFY(!message.text.contains(QString::fromStdString(kSecret)));
        QVERIFY(!log.contains(QString::fromStdString(kSecret)));
        int files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.file(""))) {
            if (!entry.is_regular_file() || std::filesystem::equivalent(entry.path(), document))
                continue;
            ++files;
            QVERIFY2(testing_support::ReadFileBytes(entry.path().string()).find(kSecret) ==
                         std::string::npos,
                     entry.path().c_str());
        }
        QVERIFY(files >= 3); // the options file, the package and its pictures
        QVERIFY(testing_support::ReadFileBytes(document).find("appsecret=\"Zq8&amp;&lt;&quot;'") !=
                std::string::npos);
    }

    // 测试 names each key's verdict with the gateway's code; a gateway nobody listens on, or one
    // that never answers, ends in the time-out, and the dialog can be closed while it waits.
    void testSaysWhatTheGatewaySaidOfEachKey() {
        simulator::MarketplaceOptions market;
        market.credentials = {{"8800001", "good-secret"}, {"8800002", "declined-secret"}};
        market.aclDeclinedKeys = {"8800002"};
        simulator::Marketplace marketplace(market);
        testing_support::LoopbackServer server;
        marketplace.registerRoutes(server.server());
        server.start();
        gui_tests::ProgramFolder folder;

        gui::FirstStartDialog dialog("", folder.file("options/options.ini"), server.hostPort());
        gui::AppKeysEditor* editor = dialog.editor();
        editor->setCheckTimeout(1);
        Enter(editor, "8800001", "good-secret");
        Enter(editor, "8800002", "declined-secret");
        Enter(editor, "8800003", "wrong-secret");
        Enter(editor, "8800004", "秘密");
        QCOMPARE(editor->note(), QString("AppSecret 只能含英文字母、数字和英文标点，不能有汉字、"
                                         "全角字符或控制字符，请检查后重新输入。"));
        Find<QLineEdit>(editor, "appKeyEdit")->clear();
        Find<QLineEdit>(editor, "appSecretEdit")->clear();
        Click(editor, "appKeyTest");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning(), 10000);
        QCOMPARE(Column(editor, 2), (QStringList{"可以使用", "需申请接口权限 gw.APIACLDecline",
                                                 "AppKey 不存在 gw.AppKeyNotFound"}));
        const QString results = Find<QPlainTextEdit>(editor, "checkResults")->toPlainText();
        QVERIFY(results.contains("请登录 1688 开放平台，在 我的应用 → 接口权限 中为本应用申请"));

        // Nobody listens.
        const std::string gateway = server.hostPort();
        server.stop();
        Click(editor, "appKeyTest");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning(), 10000);
        QCOMPARE(Column(editor, 2).first(), QString("连不上网关"));
        QVERIFY(Find<QPlainTextEdit>(editor, "checkResults")
                    ->toPlainText()
                    .contains("连不上开放平台网关 " + QString::fromStdString(gateway)));

        // A gateway that never answers: bounded by the time-out; closing the dialog meanwhile
        // lets go of the test at once.
        std::mutex mutex;
        std::condition_variable released;
        bool release = false;
        testing_support::LoopbackServer silent;
        silent.server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
            response.status = 503;
        });
        silent.start();
        editor->setGateway(silent.hostPort());
        Click(editor, "appKeyTest");
        QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning(), 10000);
        QCOMPARE(Column(editor, 2).first(), QString("连不上网关"));
        QVERIFY(Find<QPlainTextEdit>(editor, "checkResults")
                    ->toPlainText()
                    .contains("或它在 1 秒内没有回答"));

        auto closing =
            std::make_unique<gui::FirstStartDialog>("", folder.file("o.ini"), silent.hostPort());
        closing->show();
        Enter(closing->editor(), "8800001", "good-secret");
        Click(closing->editor(), "appKeyTest");
        QVERIFY(closing->editor()->testRunning());
        closing.reset(); // the window is gone while the answer is awaited
        QVERIFY(package::WaitForCredentialChecks(std::chrono::seconds(5)));
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }

    // A folder that cannot be written: a clear message, the dialog stays, nothing is written.
    void aSaveThatCannotBeWrittenSaysSo() {
        gui_tests::ProgramFolder folder;
        testing_support::WriteFileBytes(folder.file("blocked"), "a file, not a folder");
        const std::string ini = folder.file("blocked/options.ini");
        gui_tests::MessageRecorder messages;
        gui::FirstStartDialog dialog("", ini, "127.0.0.1:9");
        dialog.show();
        Click(&dialog, "saveButton");
        QCOMPARE(dialog.editor()->note(), QString("请先添加至少一组 AppKey 和 AppSecret。"));
        Find<QLineEdit>(dialog.editor(), "appKeyEdit")->setText("8800001");
        Find<QLineEdit>(dialog.editor(), "appSecretEdit")->setText("s3cret");
        Click(&dialog, "saveButton"); // the typed entry joins the list first
        QCOMPARE(messages.messages.size(), 1u);
        QVERIFY2(messages.messages[0].text.startsWith("无法建立文件夹 "),
                 qPrintable(messages.messages[0].text));
        QCOMPARE(messages.messages[0].title, QString("提示"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(Column(dialog.editor(), 0), QStringList{"8800001"});
    }

    // A key or secret with a character the document cannot hold (an emoji, Thai, a stray byte)
    // is refused as typed, in the first-start dialog and on the settings tab alike; nothing
    // joins the list or the document.
    void aKeyTheDocumentCannotHoldIsRefused() {
        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        const QString typed[][2] = {
            {QString::fromUtf8("8800001\xF0\x9F\x98\x80"), "secret"},
            {"8800001", QString::fromUtf8("\xE0\xB8\x81\xE0\xB8\xB2\xE0\xB8\xA3")},
            {"8800001", QString::fromUtf8("abc\xFF"
                                          "def")},
        };
        gui::FirstStartDialog dialog("", ini, "127.0.0.1:9");
        gui::ProgramContext context = folder.context();
        context.server = package::WithLocalPreset(context.server, ini);
        gui::MainWindow window(context);
        auto* group = window.findChild<gui::AppKeysGroup*>("AppKeysGroup");
        group->refresh();
        for (gui::AppKeysEditor* editor : {dialog.editor(), group->editor()}) {
            for (const auto& entry : typed) {
                Enter(editor, entry[0], entry[1]);
                QVERIFY2(editor->note().contains("里有无法保存的字符"), qPrintable(editor->note()));
                QVERIFY(Column(editor, 0).isEmpty());
            }
        }
        QVERIFY(!std::filesystem::exists(package::LocalPresetDocumentPath(ini)));
    }

    // A preset service that failed for a moment: the dialog offers 重试, which asks the service
    // again and starts with its keys, the options file as it was. Its buttons leave room
    // around their captions (this test runs at 150 %).
    void aPassingFailureIsTriedAgain() {
        simulator::Marketplace marketplace{simulator::MarketplaceOptions{}};
        std::atomic<bool> up{false};
        testing_support::LoopbackServer server;
        server.server().Get("/logo.xml", [&](const httplib::Request&, httplib::Response& answer) {
            answer.set_content(up ? marketplace.presetDocument() : std::string(), "text/xml");
        });
        server.start();
        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        std::filesystem::create_directories(folder.file("options"));
        const std::string options = "[SERVER]\r\npreset=" + server.url("") + "\r\n";
        testing_support::WriteFileBytes(ini, options);
        gui::ProgramContext context = folder.context();
        context.server = settings::LoadServerSettings(ini);

        int dialogs = 0;
        QString explanation;
        gui::FirstStartDialog::setTestHook([&](gui::FirstStartDialog& dialog) {
            ++dialogs;
            explanation = Find<QLabel>(&dialog, "firstStartExplanation")->text();
            dialog.layout()->activate();
            for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
                const int caption = button->fontMetrics().horizontalAdvance(button->text());
                QVERIFY2(button->width() >= caption + 20, qPrintable(button->objectName()));
            }
            up = true;
            Click(&dialog, "retryButton");
        });
        auto window = std::make_unique<gui::MainWindow>(context);
        gui::Startup startup(*window, {0, false});
        QVERIFY(startup.run());
        QCOMPARE(dialogs, 1);
        QVERIFY2(explanation.contains("预定信息的设置保持不变"), qPrintable(explanation));
        QCOMPARE(window->context().credentials.size(),
                 simulator::MarketplaceOptions{}.credentials.size());
        QCOMPARE(testing_support::ReadFileBytes(ini), options);
    }

    // The settings tab: keys of the local document added and removed at once, the last one
    // kept, a document changed or broken by hand shown as it is; a preset service read-only.
    void theSettingsTabKeepsTheLocalDocument() {
        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        QVERIFY(package::AddAppKey(ini, "8800001", "first-secret-xy").done());
        gui::ProgramContext context = folder.context();
        context.server = package::WithLocalPreset(context.server, ini);
        context.credentials = {{"8800001", "first-secret-xy"}};
        gui::MainWindow window(context);
        auto* group = window.findChild<gui::AppKeysGroup*>("AppKeysGroup");
        QVERIFY(group != nullptr);
        group->refresh();
        gui::AppKeysEditor* editor = group->editor();
        QCOMPARE(Column(editor, 0), QStringList{"8800001"});
        QCOMPARE(Column(editor, 1), QStringList{"********xy"});

        Enter(editor, "8800002", " second-secret ");
        QCOMPARE(editor->note(), QString("AppSecret 前后的空格已去掉。已保存。"));
        QCOMPARE(window.context().credentials.size(), 2u);
        QCOMPARE(window.context().credentials[1].appSecret, std::string("second-secret"));
        QCOMPARE(package::ReadLocalPreset(ini).credentials.size(), 2u);

        Find<QTableWidget>(editor, "appKeyTable")->selectRow(0);
        Click(editor, "appKeyRemove");
        QCOMPARE(Column(editor, 0), QStringList{"8800002"});
        QCOMPARE(window.context().credentials.size(), 1u);
        Find<QTableWidget>(editor, "appKeyTable")->selectRow(0);
        Click(editor, "appKeyRemove");
        QVERIFY(editor->note().startsWith("这是仅有的一组密钥"));
        QCOMPARE(package::ReadLocalPreset(ini).credentials.size(), 1u);

        // Changed by hand while the program runs: shown as the document is now.
        const std::string document = package::LocalPresetDocumentPath(ini);
        testing_support::WriteFileBytes(
            document, "<p><a appkey=\"8800002\" appsecret=\"s\"/><b appkey=\"ByHand\" "
                      "appsecret=\"t\"/></p>");
        group->refresh();
        QCOMPARE(Column(editor, 0), (QStringList{"8800002", "ByHand"}));
        testing_support::WriteFileBytes(document, "<p><a appkey=");
        group->refresh();
        QVERIFY(editor->note().contains("不是有效的 XML 文档"));
        QVERIFY(!Find<QPushButton>(editor, "appKeyAdd")->isEnabled());

        // A preset service: its address, its keys, nothing to change.
        window.context().server.preset = "http://presets.example/shop";
        group->refresh();
        QVERIFY(Find<QLabel>(group, "presetSource")
                    ->text()
                    .contains("密钥由预定信息 http://presets.example/shop 提供"));
        QVERIFY(!Find<QPushButton>(editor, "appKeyAdd")->isEnabled());
        QVERIFY(!Find<QPushButton>(editor, "appKeyRemove")->isEnabled());
        QVERIFY(Find<QPushButton>(editor, "appKeyTest")->isEnabled());
    }

    // 测试 on the settings tab: the table of the four product operations for each key, as the
    // command line prints it, then the offer of the first operation every key may call. 否
    // changes nothing; 是 writes SERVER/product_api and the tab shows it; once that operation
    // is in use, nothing more is offered.
    void theTestTableOffersTheFirstOperationEveryKeyMayCall() {
        simulator::MarketplaceOptions market;
        market.credentials = {{"8800001", "first-secret-xy"}, {"8800002", "second-secret"}};
        market.aclDeclinedKeys = {"8800001"};
        simulator::Marketplace marketplace(market);
        simulator::MemberAuthorisation authorisation(market.credentials, {});
        simulator::ProductInfoOptions operations;
        operations.tokenRequired = false;
        operations.declined = {"8800001:product.get", "8800002:cpsMedia.productInfo"};
        simulator::ProductInfoGateway gateway(market, operations, &authorisation);
        testing_support::LoopbackServer server;
        marketplace.registerRoutes(server.server());
        authorisation.registerRoutes(server.server());
        gateway.registerRoutes(server.server());
        server.start();

        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        QVERIFY(package::AddAppKey(ini, "8800001", "first-secret-xy").done());
        QVERIFY(package::AddAppKey(ini, "8800002", "second-secret").done());
        gui::ProgramContext context = folder.context();
        context.server = package::WithLocalPreset(context.server, ini);
        context.server.gateway = "http://" + server.hostPort();
        context.credentials = package::ReadLocalPreset(ini).credentials;
        gui::MainWindow window(context);
        auto* group = window.findChild<gui::AppKeysGroup*>("AppKeysGroup");
        group->refresh();
        gui::AppKeysEditor* editor = group->editor();
        auto* productApi = Find<QComboBox>(group, "productApiBox");
        QCOMPARE(productApi->currentText(), QString("offer.get"));

        QStringList questions;
        bool answer = false;
        gui::QuestionBox::setTestHook([&](const QString& text, const QString&) {
            questions << text;
            return answer;
        });
        const auto test = [&] {
            Click(editor, "appKeyTest");
            // The test runs on a thread of its own: the click has returned before any answer.
            QVERIFY(editor->testRunning());
            QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning(), 10000);
        };

        test();
        const QString pushed = "可以使用（宝贝不在铺货列表中，生成数据包时自动加入）";
        QCOMPARE(
            Column(editor, 1, "apiCheckTable"),
            (QStringList{"offer.get", "product.get", "cross.productInfo", "cpsMedia.productInfo",
                         "offer.get", "product.get", "cross.productInfo", "cpsMedia.productInfo"}));
        QCOMPARE(
            Column(editor, 2, "apiCheckTable"),
            (QStringList{"缺少权限：请申请 cn.alibaba.open:offer.get",
                         "缺少权限：请申请 com.alibaba.product:alibaba.product.get", pushed,
                         "可以使用", "可以使用", "可以使用", pushed,
                         "缺少权限：请申请 com.alibaba.product:alibaba.cpsMedia.productInfo"}));
        QCOMPARE(Column(editor, 0, "apiCheckTable").count("8800002"), 4);
        QCOMPARE(Find<QTableWidget>(editor, "apiCheckTable")->horizontalHeaderItem(1)->text(),
                 QString("接口（product_api）"));
        QCOMPARE(questions.size(), 1);
        QVERIFY2(
            questions[0].contains("要把读取商品的接口（product_api）改为 cross.productInfo 吗"),
            qPrintable(questions[0]));
        // 否: nothing changes.
        QCOMPARE(settings::IniFile::Read(ini, "SERVER", "product_api"), std::string());
        QCOMPARE(productApi->currentText(), QString("offer.get"));

        answer = true;
        test();
        QCOMPARE(questions.size(), 2);
        QCOMPARE(settings::IniFile::Read(ini, "SERVER", "product_api"),
                 std::string("cross.productInfo"));
        QCOMPARE(settings::LoadServerSettings(ini).productApi, std::string("cross.productInfo"));
        QCOMPARE(window.context().server.productApi, std::string("cross.productInfo"));
        QCOMPARE(productApi->currentText(), QString("cross.productInfo"));
        QVERIFY(editor->note().contains("读取商品的接口已改为 cross.productInfo"));

        test();
        QCOMPARE(questions.size(), 2);
        gui::QuestionBox::setTestHook({});
    }
};

} // namespace

TALLOWMERE_GUI_TEST_MAIN(AppKeysTest)
#include "AppKeysTest.moc"
