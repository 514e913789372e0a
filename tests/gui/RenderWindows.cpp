// tallowmere-render-windows OUTDIR: renders every window and page of the windowed program
// offscreen into PNG files, for the README and for looking at the layout.

#include "GuiTestSupport.h"
#include "app/OperationLog.h"
#include "gui/AppKeysEditor.h"
#include "gui/CollectPage.h"
#include "gui/FileDialog.h"
#include "gui/NavigationBar.h"
#include "gui/OperationLogView.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/ProductListPanel.h"
#include "gui/SettingsPage.h"
#include "gui/browser/LoginBrowserWindow.h"
#include "gui/dialogs/CompletionWindow.h"
#include "gui/dialogs/ExitConfirmWindow.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/SplashWindow.h"
#include "package/Credentials.h"
#include "rules/ShopReady.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>

#include <chrono>
#include <cstdio>

namespace {

QString outputDir;

void Save(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = QDir(outputDir).filePath(name + ".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

void FillSampleList(gui::MainWindow& window) {
    const char* const names[] = {"新款保温杯 304不锈钢 男女学生便携水杯",
                                 "日式陶瓷马克杯 带盖勺",
                                 "加厚玻璃茶杯 双层隔热 办公室泡茶杯",
                                 "儿童吸管杯 防漏 幼儿园",
                                 "大容量运动水壶 2000ml 健身水杯",
                                 "创意情侣杯子 一对 礼盒装",
                                 "车载保温杯 智能显温 316内胆",
                                 "简约透明玻璃杯 耐热 家用",
                                 "咖啡杯套装 欧式骨瓷 下午茶"};
    collect::ProductList& list = window.productList();
    long long id = 610000000101;
    for (const char* name : names) {
        const std::string offer = std::to_string(id++);
        list.append({text::Utf8ToGbk(name), std::to_string(12 + id % 40) + ".80",
                     "http://detail.1688.com/offer/" + offer + ".html", offer});
    }
    gui::OperationLogView* log = window.collectPage()->log();
    const char* const lines[] = {"  共搜索到：9 个商品\r\n",
                                 "  宝贝页码从第 1 页到第  1  页下载，总页码数是 1 页！\r\n",
                                 "  线程：1  正在读取宝贝列表 第：  1 /1 页\r\n",
                                 "  线程：1  读取成功，成功提取了：  9  个宝贝\r\n",
                                 "  宝贝下载完成 【共提取了：  9  个宝贝】\r\n"};
    for (const char* line : lines)
        log->appendLine(app::LogLine(text::Utf8ToGbk(line)));
    window.showCrawlProgress(1, 1);
    window.collectPage()->setDefaultSavePath(
        text::Utf8ToGbk("/home/me/Tallowmere/aliT1716345600.csv"));
}

// The first-start dialog with two keys tested against the simulator's gateway: one usable,
// one whose app has not been given the product interface yet.
void RenderFirstStart(const gui_tests::ProgramFolder& folder) {
    simulator::MarketplaceOptions market;
    market.credentials = {{"8800001", "c7e5a1f09b3d71"}, {"8800002", "9f3a6e2d1c0b55"}};
    market.aclDeclinedKeys = {"8800002"};
    simulator::Marketplace marketplace(market);
    testing_support::LoopbackServer server;
    marketplace.registerRoutes(server.server());
    server.start();

    settings::ServerSettings none;
    gui::FirstStartDialog dialog(package::PresetProblemText(package::LoadPreset(none)),
                                 folder.file("options/options.ini"), server.hostPort());
    gui::AppKeysEditor* editor = dialog.editor();
    for (const simulator::Credential& credential : market.credentials) {
        editor->findChild<QLineEdit*>("appKeyEdit")
            ->setText(QString::fromStdString(credential.appKey));
        editor->findChild<QLineEdit*>("appSecretEdit")
            ->setText(QString::fromStdString(credential.appSecret));
        editor->submitPendingEntry();
    }
    editor->startTest();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editor->testRunning() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    dialog.show();
    Save(dialog, "first-start");
}

} // namespace

int main(int argc, char** argv) {
    gui_tests::PrepareApplication();
    QApplication application(argc, argv);
    gui::InstallQtTranslations(application);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallowmere-render-windows OUTDIR\n");
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);

    gui_tests::ProgramFolder folder;
    gui_tests::StartedWindow started(folder);
    if (!started.started)
        return 1;
    gui::MainWindow& window = *started.window;
    FillSampleList(window);
    auto* bar = window.findChild<gui::NavigationBar*>("NavigationBar");
    auto choose = [&](int item) {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(gui::NavigationBar::itemLeft(item) + 30, 30));
        QTest::mouseMove(bar, QPoint(700, 30));
    };

    const std::pair<int, const char*> views[] = {{2, "main-single"}, {3, "main-category"},
                                                 {4, "main-shop"},   {5, "main-settings"},
                                                 {6, "main-help"},   {1, "main-start"}};
    for (const auto& [item, name] : views) {
        choose(item);
        if (item == 3)
            window.findChild<QLineEdit*>("编辑框1")->setText(
                "http://shop1234.1688.com/page/offerlist_5678.htm");
        Save(window, name);
    }

    // The settings page with its tab 价格与标题, filled as a reseller would fill it.
    choose(5);
    auto* settingsTabs = window.findChild<QTabWidget*>("选择夹2");
    settingsTabs->setCurrentIndex(1);
    rules::RulesForm form;
    form.priceFactor = "1.5";
    form.priceAdd = "3";
    form.rounding = rules::PriceRounding::Nine;
    form.titlePrefix = text::Utf8ToGbk("【现货】");
    form.titleLimit = "60";
    form.titleWords = text::Utf8ToGbk("厂家直销|\n一件代发|\n304不锈钢|食品级不锈钢\n");
    window.settingsPage()->priceTitleTab()->showForm(form);
    Save(window, "main-settings-price-title");

    // The tab 图片与用词 with every part on and the shipped word list.
    settingsTabs->setCurrentIndex(2);
    rules::ShopReadyForm shopReady = rules::LoadShopReady(folder.file("options/options.ini")).form;
    shopReady.mainSize = 800;
    shopReady.smallLimit = rules::kDefaultSmallLimit;
    shopReady.dropDuplicates = true;
    shopReady.forbiddenWords = true;
    window.settingsPage()->picturesWordsTab()->showForm(shopReady);
    Save(window, "main-settings-pictures-words");
    settingsTabs->setCurrentIndex(0);

    choose(2);
    QMenu* menu = window.collectPage()->listPanel()->menu();
    menu->popup(window.mapToGlobal(QPoint(200, 300)));
    Save(*menu, "list-menu");
    menu->hide();

    // The address box's own menu, in Qt's Chinese.
    auto* address = window.findChild<QLineEdit*>("编辑框1");
    address->setText("http://detail.1688.com/offer/610000000101.html");
    address->selectAll();
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(40, 15),
                                 address->mapToGlobal(QPoint(40, 15)));
    QApplication::sendEvent(address, &rightClick);
    QCoreApplication::processEvents();
    if (auto* addressMenu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        Save(*addressMenu, "address-menu");
        addressMenu->close();
    }

    const auto message = gui::MessageBox::build("宝贝列表已经成功导出！", QString());
    message->show();
    Save(*message, "message-box");
    message->hide();

    gui::SplashWindow splash;
    splash.setStatus("正在加载预定信息--");
    splash.setProgress(65);
    splash.show();
    Save(splash, "splash");

    gui::CompletionWindow completion({10, 8, 2, true});
    completion.show();
    Save(completion, "completion");

    gui::ExitConfirmWindow exitConfirm;
    exitConfirm.show();
    Save(exitConfirm, "exit-confirm");

    // The file dialog of 导入列表, in the program's folder.
    const gui::FileDialog listDialog("通用对话框2", "宝贝列表文件(*.txt)|*.txt", ".txt");
    const std::unique_ptr<QFileDialog> files = listDialog.build(&window, false);
    files->setDirectory(QCoreApplication::applicationDirPath());
    files->show();
    QTest::qWait(300); // the folder is read on a thread of its own
    Save(*files, "file-dialog");
    files->hide();

    {
        gui::LoginBrowserWindow login("127.0.0.1:9", &window);
        login.show();
        QTest::qWait(300);
        Save(login, "login");
        login.hide();
    }

    RenderFirstStart(folder);
    return 0;
}
