// 授权 by clicks on a real X display (run by CTest under xvfb-run): the program's window started
// as the program starts it, against the marketplace simulator on loopback. On the settings tab
// 开放平台应用 the key is selected and the redirect address typed, 授权 is pressed, and the
// simulator's login form is filled in and sent with mouse clicks and key strokes inside the real
// browser view of the login window. The member's tokens are kept (the command line's list names
// the member) and the redirect address is never loaded. Then 测试, with the member's token,
// fills the table of the product operations and offers the first one the key may call in a real
// question box, whose 是 is clicked: SERVER/product_api changes and the tab shows it.
//
// With TALLOWMERE_SCREENSHOTS set to a folder, the login window with the filled form and the
// tab with the table are saved there (authorise-login.png, credential-test-table.png).

#include "GuiTestSupport.h"
#include "gui/AppKeysEditor.h"
#include "gui/AppKeysGroup.h"
#include "gui/NavigationBar.h"
#include "gui/browser/AuthorisationWindow.h"
#include "package/LocalPreset.h"
#include "package/MemberToken.h"
#include "settings/IniFile.h"
#include "settings/ServerSettings.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "support/LoopbackServer.h"
#include "support/Process.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

const simulator::Credential kApp{"7100231", "c7e5a1f09b3d"};

template <typename T> T* Find(QObject* parent, const char* name) {
    return parent->findChild<T*>(QString::fromUtf8(name));
}

// What `script` gives back in the page of `view`; an invalid value when it gave nothing in time.
QVariant Evaluate(QWebEngineView* view, const QString& script) {
    // Shared with the callback, which may come after a time-out.
    auto result = std::make_shared<std::optional<QVariant>>();
    view->page()->runJavaScript(script, [result](const QVariant& value) { *result = value; });
    if (!QTest::qWaitFor([&result] { return result->has_value(); }, 5000))
        return {};
    return **result;
}

// The middle of the element `id` in the view, where a click lands on it.
QPoint Middle(QWebEngineView* view, const QString& id) {
    const QVariantList box =
        Evaluate(view, "(function(){var r=document.getElementById('" + id +
                           "').getBoundingClientRect();return [r.left,r.top,r.width,r.height];})()")
            .toList();
    if (box.size() != 4)
        return {};
    return QPoint(static_cast<int>(box[0].toDouble() + box[2].toDouble() / 2),
                  static_cast<int>(box[1].toDouble() + box[3].toDouble() / 2));
}

// Clicks into the element `id` of the page and types `text` there, key by key.
void TypeInto(QWebEngineView* view, const QString& id, const QString& text) {
    QWidget* target = view->focusProxy();
    QTest::mouseClick(target, Qt::LeftButton, {}, Middle(view, id));
    QTRY_VERIFY_WITH_TIMEOUT(
        Evaluate(view, "document.activeElement && document.activeElement.id").toString() == id,
        5000);
    QTest::keyClicks(target, text);
    QTRY_COMPARE_WITH_TIMEOUT(
        Evaluate(view, "document.getElementById('" + id + "').value").toString(), text, 5000);
}

// The window as the display shows it.
void Shoot(QWidget* window, const char* name) {
    const char* folder = std::getenv("TALLOWMERE_SCREENSHOTS");
    if (folder == nullptr)
        return;
    QCoreApplication::processEvents();
    window->screen()->grabWindow(window->winId()).save(QString(folder) + "/" + name);
}

} // namespace

class AuthoriseByClicksTest : public QObject {
    Q_OBJECT

private slots:
    void authoriseByClicksThenTestAndSwitch() {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X display (xvfb-run)");

        // The simulator: the key's app may not call offer.get nor product.get; the other two
        // need the member's token.
        simulator::MarketplaceOptions market;
        market.credentials = {kApp};
        market.aclDeclinedKeys = {kApp.appKey};
        simulator::Marketplace marketplace(market);
        simulator::MemberAuthorisation authorisation(market.credentials, {});
        simulator::ProductInfoOptions operations;
        operations.declined = {kApp.appKey + ":product.get"};
        simulator::ProductInfoGateway gateway(market, operations, &authorisation);
        testing_support::LoopbackServer server;
        marketplace.registerRoutes(server.server());
        authorisation.registerRoutes(server.server());
        gateway.registerRoutes(server.server());
        std::atomic<int> redirectLoads{0};
        server.server().Get("/back", [&](const httplib::Request&, httplib::Response& response) {
            ++redirectLoads;
            response.set_content("loaded", "text/plain");
        });
        server.server().set_keep_alive_timeout(1);
        server.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
        server.start();

        // The options file of a program whose key is in the local document, started the
        // program's way.
        gui_tests::ProgramFolder folder;
        const std::string ini = folder.file("options/options.ini");
        QVERIFY(package::AddAppKey(ini, kApp.appKey, kApp.appSecret).done());
        QVERIFY(settings::IniFile::Write(ini, "SERVER", "gateway", server.url("")));
        QVERIFY(settings::IniFile::Write(ini, "SERVER", "auth_host", server.url("")));
        gui::ProgramContext context = folder.context();
        context.server = settings::LoadServerSettings(ini);
        gui::TrayIcon::setAvailableForTests(true);
        auto window = std::make_unique<gui::MainWindow>(context);
        gui::Startup startup(*window, {0, false});
        QVERIFY(startup.run());
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The settings page, its tab 开放平台应用.
        auto* bar = Find<gui::NavigationBar>(window.get(), "NavigationBar");
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(gui::NavigationBar::itemLeft(5) + 30, 30));
        auto* tabs = Find<QTabWidget>(window.get(), "选择夹2");
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == "开放平台应用")
                tab = i;
        QVERIFY(tab >= 0);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                          tabs->tabBar()->tabRect(tab).center());
        auto* group = Find<gui::AppKeysGroup>(window.get(), "AppKeysGroup");
        QTRY_VERIFY_WITH_TIMEOUT(group->isVisible(), 5000);
        gui::AppKeysEditor* editor = group->editor();
        auto* keys = Find<QTableWidget>(editor, "appKeyTable");
        QCOMPARE(keys->rowCount(), 1);
        QTest::mouseClick(keys->viewport(), Qt::LeftButton, {},
                          keys->visualItemRect(keys->item(0, 0)).center());
        auto* redirect = Find<QLineEdit>(group, "redirectUriEdit");
        QTest::mouseClick(redirect, Qt::LeftButton);
        QTest::keyClicks(redirect, QString::fromStdString(server.url("/back")));

        // 授权: the login window with the simulator's form, filled in key by key.
        QTest::mouseClick(Find<QPushButton>(group, "appKeyAuthorise"), Qt::LeftButton);
        QPointer<gui::AuthorisationWindow> login = group->findChild<gui::AuthorisationWindow*>();
        QVERIFY(login);
        QVERIFY(QTest::qWaitForWindowExposed(login.data()));
        QWebEngineView* view = login->browser();
        QTRY_VERIFY_WITH_TIMEOUT(Evaluate(view,
                                          "document.readyState == 'complete' && "
                                          "document.getElementById('authoriseButton') !== null")
                                     .toBool(),
                                 10000);
        TypeInto(view, "loginId", "buyer01");
        TypeInto(view, "password", "tallow-2013");
        Shoot(login, "authorise-login.png");
        QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, Middle(view, "authoriseButton"));

        // The redirect is caught, the code exchanged, the tokens kept; the window closes.
        QTRY_VERIFY_WITH_TIMEOUT(login.isNull(), 10000);
        QVERIFY2(editor->note().contains("AppKey 7100231 已授权，会员 b2b-2200000001"),
                 qPrintable(editor->note()));
        QCOMPARE(redirectLoads.load(), 0);
        QCOMPARE(authorisation.codeGrants(), 1);
        const package::MemberTokens tokens =
            package::LoadMemberTokens(package::MemberTokenFilePath(ini));
        QCOMPARE(tokens.count(kApp.appKey), 1u);
        QCOMPARE(tokens.at(kApp.appKey).memberId, std::string("b2b-2200000001"));
        QCOMPARE(tokens.at(kApp.appKey).redirectUri, server.url("/back"));
        const testing_support::ProcessResult list =
            testing_support::RunProcess(TALLOWMERE_CLI, {"credentials", "list", "--options", ini});
        QCOMPARE(list.exitCode, 0);
        QVERIFY2(list.out.find("已授权 会员 b2b-2200000001") != std::string::npos,
                 list.out.c_str());

        // 测试 with the member's token: the table, then the question, answered 是 by a click.
        QString question;
        QTimer answerer;
        answerer.setInterval(50);
        connect(&answerer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible())
                return;
            answerer.stop();
            question = box->text();
            QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        });
        answerer.start();
        QTest::mouseClick(Find<QPushButton>(editor, "appKeyTest"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!editor->testRunning() && !answerer.isActive(), 10000);
        auto* table = Find<QTableWidget>(editor, "apiCheckTable");
        QCOMPARE(table->rowCount(), 4);
        QCOMPARE(table->item(0, 2)->text(), QString("缺少权限：请申请 cn.alibaba.open:offer.get"));
        QCOMPARE(table->item(1, 2)->text(),
                 QString("缺少权限：请申请 com.alibaba.product:alibaba.product.get"));
        QVERIFY(table->item(2, 2)->text().startsWith("可以使用（宝贝不在铺货列表中"));
        QCOMPARE(table->item(3, 2)->text(), QString("可以使用"));
        QVERIFY2(question.contains("改为 cross.productInfo 吗"), qPrintable(question));
        QTRY_COMPARE_WITH_TIMEOUT(settings::IniFile::Read(ini, "SERVER", "product_api"),
                                  std::string("cross.productInfo"), 5000);
        QCOMPARE(Find<QComboBox>(group, "productApiBox")->currentText(),
                 QString("cross.productInfo"));
        Shoot(window.get(), "credential-test-table.png");
        // The token went with each product operation.
        for (const simulator::ProductInfoRequestRecord& request : gateway.requests())
            QCOMPARE(request.accessToken, tokens.at(kApp.appKey).accessToken);

        window.reset();
        gui::TrayIcon::setAvailableForTests(std::nullopt);
    }
};

TALLOWMERE_GUI_TEST_MAIN(AuthoriseByClicksTest)
#include "AuthoriseByClicksTest.moc"
