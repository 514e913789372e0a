// tallowmere-render-windows OUTDIR: renders every window and page of the windowed program
// offscreen into PNG files, for the README and for looking at the layout.

#include "GuiTestSupport.h"
#include "app/OperationLog.h"
#include "collect/ListCopyKeeper.h"
#include "gui/AppKeysEditor.h"
#include "gui/AppKeysGroup.h"
#include "gui/CollectPage.h"
#include "gui/FileDialog.h"
#include "gui/NavigationBar.h"
#include "gui/OperationLogView.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/ProductListPanel.h"
#include "gui/SettingsPage.h"
#include "gui/browser/AuthorisationWindow.h"
#include "gui/browser/LoginBrowserWindow.h"
#include "gui/dialogs/CompletionWindow.h"
#include "gui/dialogs/ExitConfirmWindow.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/QuestionBox.h"
#include "gui/dialogs/SplashWindow.h"
#include "gui/recheck/PriceHistoryChart.h"
#include "gui/recheck/RecheckResultsWindow.h"
#include "package/Credentials.h"
#include "package/LeftWork.h"
#include "package/LocalPreset.h"
#include "package/RunResume.h"
#include "simulator/MemberAuthorisation.h"
#include "simulator/ProductInfoGateway.h"
#include "rules/ShopReady.h"
#include "support/LoopbackServer.h"
#include "text/Gbk.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>

namespace {

// Folder for every PNG. It is set once in main from the command line, before any Save call reads
// it.
QString outputDir;

// Pending events are processed first so that layout and painting from the preceding calls land
// before the widget is grabbed. A failed write only prints to stderr and the run goes on, so one
// missing picture never stops the others; each written path goes to stdout.
void Save(QWidget& widget, const QString& name) {
    QCoreApplication::processEvents();
    const QString path = QDir(outputDir).filePath(name + ".png");
    if (!widget.grab().save(path))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else
        std::printf("%s\n", qPrintable(path));
}

// Nine products with consecutive offer ids from 610000000101. The price uses the id after it has
// been incremented. For the first name, offer "610000000101" leaves id at 610000000102, and
// 610000000102 % 40 = 22, so the price is 12 + 22 = 34, giving "34.80".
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
        // The title is converted to GBK like the rest of the product list text; the price, link
        // and offer id are plain ASCII.
        list.append({text::Utf8ToGbk(name), std::to_string(12 + id % 40) + ".80",
                     "http://detail.1688.com/offer/" + offer + ".html", offer});
    }
    // The log lines end in CRLF and are converted to GBK, the same form as the list text.
    gui::OperationLogView* log = window.collectPage()->log();
    const char* const lines[] = {"  共搜索到：9 个商品\r\n",
                                 "  宝贝页码从第 1 页到第  1  页下载，总页码数是 1 页！\r\n",
                                 "  线程：1  正在读取宝贝列表 第：  1 /1 页\r\n",
                                 "  线程：1  读取成功，成功提取了：  9  个宝贝\r\n",
                                 "  宝贝下载完成 【共提取了：  9  个宝贝】\r\n"};
    for (const char* line : lines)
        log->appendLine(app::LogLine(text::Utf8ToGbk(line)));
    // Progress is shown as page 1 of 1, matching the one-page crawl the log lines describe.
    window.showCrawlProgress(1, 1);
    // Gives the save path field a value so the collect page is not pictured empty.
    window.collectPage()->setDefaultSavePath(
        text::Utf8ToGbk("/home/me/Tallowmere/aliT1716345600.csv"));
}

// The results of a re-check as the window shows them, and a product's price history.
void RenderRecheck(QWidget& window) {
    using catalogue::FetchStatus;
    using catalogue::ProductChange;
    // Builds one change row. The percentage is set only when both prices parse above zero. Since
    // atof("") is 0, rows without a new price keep their default percentage. For 34.80 to 39.80
    // the result is (39.80 − 34.80) / 34.80 × 100 ≈ 14.37.
    auto product = [](const char* id, const char* title, const char* oldPrice, const char* newPrice,
                      const char* oldStock, const char* newStock) {
        ProductChange change;
        change.offerId = id;
        change.title = text::Utf8ToGbk(title);
        change.oldPrice = oldPrice;
        change.newPrice = newPrice;
        change.oldStock = oldStock;
        change.newStock = newStock;
        const double before = std::atof(oldPrice);
        const double now = std::atof(newPrice);
        if (before > 0 && now > 0)
            change.pricePercent = (now - before) / before * 100.0;
        return change;
    };
    std::vector<ProductChange> changes;
    changes.push_back(product("610000000104", "儿童吸管杯 防漏 幼儿园", "37.80", "", "400", ""));
    changes.back().status = FetchStatus::Missing;
    changes.back().cause = "500_002 Offer not found";
    changes.push_back(product("610000000101", "新款保温杯 304不锈钢 男女学生便携水杯", "34.80",
                              "39.80", "600", "600"));
    changes.back().skusRepriced = {text::Utf8ToGbk("红色/350ml"), text::Utf8ToGbk("蓝色/500ml")};
    changes.push_back(
        product("610000000106", "创意情侣杯子 一对 礼盒装", "39.80", "35.80", "240", "240"));
    changes.push_back(product("610000000103", "加厚玻璃茶杯 双层隔热 办公室泡茶杯", "36.80",
                              "36.80", "360", "240"));
    changes.back().skusAdded = {text::Utf8ToGbk("透明/600ml")};
    changes.back().picturesChanged = 1;
    changes.push_back(product("610000000108", "简约透明玻璃杯 耐热 家用", "41.80", "", "", ""));
    changes.back().status = FetchStatus::Failed;
    changes.back().failure = text::Utf8ToGbk("网络不通");
    changes.back().cause = text::Utf8ToGbk("连接被拒绝");
    changes.push_back(
        product("610000000102", "日式陶瓷马克杯 带盖勺", "35.80", "35.80", "300", "300"));
    // Only rows 1 to 3 count as changed: a raised price with repriced SKUs, a lowered price, and a
    // stock and SKU change. Row 0 is missing, row 4 failed and row 5 is unchanged.
    for (std::size_t i = 1; i < 4; ++i)
        changes[i].changed = true;
    // The changed rows are built from the same three changes as list rows carrying the new price
    // and an offer link, so they agree with the change table.
    catalogue::RecheckResult result;
    for (std::size_t i = 1; i < 4; ++i)
        result.changedRows.push_back(
            {changes[i].title, changes[i].newPrice,
             "http://detail.1688.com/offer/" + changes[i].offerId + ".html", changes[i].offerId});
    result.changes = changes;
    // Counts come from all six changes, so missing, failed and unchanged rows are counted too.
    result.counts = catalogue::CountChanges(changes);
    gui::RecheckResultsWindow results(result, "/home/me/Tallowmere/recheck.xlsx", "", &window);
    results.show();
    Save(results, "recheck-results");
    results.hide();

    // Fetched every morning for a week: the price went up, then down a little.
    std::vector<catalogue::PricePoint> history;
    const std::int64_t start = 1765670400; // a morning at 8 o'clock, Beijing time
    const char* const prices[] = {"34.80", "34.80", "36.80", "39.80", "39.80", "38.80", "38.80"};
    // One point every 86400 seconds, giving seven daily points from the start time.
    for (std::size_t day = 0; day < std::size(prices); ++day)
        history.push_back(
            {start + static_cast<std::int64_t>(day) * 86400, prices[day], FetchStatus::Listed});
    gui::PriceHistoryChart chart(
        "610000000101", text::Utf8ToGbk("新款保温杯 304不锈钢 男女学生便携水杯"), history, &window);
    chart.show();
    Save(chart, "price-history");
    chart.hide();
}

// The questions the program asks, filled as a user meets them.
void RenderQuestions() {
    using namespace text::literals;
    // The copy holds 45 blank rows and a save time, nothing more.
    collect::ListCopy copy;
    copy.rows.resize(45);
    copy.savedAt = QDateTime(QDate(2026, 5, 22), QTime(16, 8, 31)).toSecsSinceEpoch();
    package::InterruptedRun run{
        text::Utf8ToGbk("/home/me/Tallowmere/aliT1716345600.csv"), 37, 120, {}};
    package::InterruptedRun changed = run;
    // The changed run differs from run only in its changes text.
    changed.changes = "价格规则、标题规则和词表"_gbk;
    // Each entry pairs a GBK question text with the file name of its picture.
    const std::pair<std::string, const char*> questions[] = {
        {collect::RestoreListQuestion(copy), "question-restore-list"},
        {package::ContinueQuestion(run), "question-continue-run"},
        {package::ChangedRunMessage(changed) +
             "\r\n要从头重新生成吗？选“否”将不生成，断点记录保留。"_gbk,
         "question-changed-run"},
    };
    for (const auto& [text, name] : questions) {
        // The GBK text is turned into UTF-8 before it becomes a QString.
        const auto box = gui::QuestionBox::build(QString::fromStdString(text::GbkToUtf8(text)),
                                                 QStringLiteral("提示"));
        box->show();
        Save(*box, name);
    }
}

// A folder as a user keeps it: a few list files and the pictures of a package.
void FillSampleFolder(const QString& folder) {
    // A subfolder named like the package appears beside the list files.
    QDir(folder).mkdir(QStringLiteral("aliT1716345600"));
    // Differing byte sizes so the dialog's size column shows distinct values.
    const std::pair<const char*, int> files[] = {
        {"保温杯店铺.txt", 5120}, {"宝贝列表.txt", 860}, {"剩下的宝贝.txt", 96}};
    // Each file is dated 3 days, 3 hours and 17 minutes after the one before: 9:12, then 12:29
    // three days later, then 15:46 three days after that.
    QDateTime modified(QDate(2026, 5, 22), QTime(9, 12));
    for (const auto& [name, size] : files) {
        QFile file(QDir(folder).filePath(QString::fromUtf8(name)));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray(size, 'x'));
            file.flush(); // the write would otherwise come after the time
            file.setFileTime(modified, QFileDevice::FileModificationTime);
        }
        modified = modified.addDays(3).addSecs(3 * 3600 + 17 * 60);
    }
}

// The file dialogs of 导入列表 and 导出列表, in a folder of the user's; the save dialog also with
// the question it asks before replacing a file.
void RenderFileDialogs(QWidget& window) {
    // The temporary folder is removed when the function returns, after both dialogs are done with
    // it.
    QTemporaryDir folder;
    FillSampleFolder(folder.path());

    // Filter written as "description|pattern", with .txt as the default suffix.
    const gui::FileDialog listDialog("通用对话框2", "宝贝列表文件(*.txt)|*.txt", ".txt");
    // The second argument of build is false here and true for the save dialog below.
    const std::unique_ptr<QFileDialog> files = listDialog.build(&window, false);
    files->setDirectory(folder.path());
    files->show();
    QTest::qWait(300); // the folder is read on a thread of its own
    Save(*files, "file-dialog");
    files->hide();

    const gui::FileDialog saveDialog("通用对话框2", "宝贝列表文件(*.txt)|*.txt", ".txt");
    const std::unique_ptr<QFileDialog> save = saveDialog.build(&window, true);
    save->setDirectory(folder.path());
    // Selecting a name that already exists in the folder is what makes accepting ask before
    // replacing.
    save->selectFile(QStringLiteral("宝贝列表.txt"));
    save->show();
    QTest::qWait(300);
    Save(*save, "file-dialog-save");
    // Accepting an existing name asks first, in a modal box of its own.
    QTimer::singleShot(300, [] {
        if (QWidget* question = QApplication::activeModalWidget();
            question != nullptr && qobject_cast<QMessageBox*>(question) != nullptr) {
            Save(*question, "file-dialog-replace");
            question->close();
        }
    });
    // A direct call, so accept runs now and returns only after the question has been closed.
    QMetaObject::invokeMethod(save.get(), "accept", Qt::DirectConnection);
    save->hide();
}

// The first-start dialog with two keys tested against the simulator's gateway: one usable,
// one whose app has not been given the product interface yet.
void RenderFirstStart(const gui_tests::ProgramFolder& folder) {
    simulator::MarketplaceOptions market;
    // Two keys. The second is listed as declined below, so the dialog's test shows one usable key
    // and one refused.
    market.credentials = {{"8800001", "c7e5a1f09b3d71"}, {"8800002", "9f3a6e2d1c0b55"}};
    market.aclDeclinedKeys = {"8800002"};
    simulator::Marketplace marketplace(market);
    // The gateway uses default options and no authorisation simulator.
    simulator::ProductInfoGateway operations(market, {}, nullptr);
    testing_support::LoopbackServer server;
    marketplace.registerRoutes(server.server());
    operations.registerRoutes(server.server());
    // The marketplace and the gateway share one loopback server and one address.
    server.start();

    settings::ServerSettings none;
    // The preset is loaded from default settings, and the text describing its outcome is shown in
    // the dialog.
    gui::FirstStartDialog dialog(package::PresetProblemText(package::LoadPreset(none)),
                                 folder.file("options/options.ini"), server.url(""));
    gui::AppKeysEditor* editor = dialog.editor();
    // Each key is typed into the two fields and submitted, as a user would enter it.
    for (const simulator::Credential& credential : market.credentials) {
        editor->findChild<QLineEdit*>("appKeyEdit")
            ->setText(QString::fromStdString(credential.appKey));
        editor->findChild<QLineEdit*>("appSecretEdit")
            ->setText(QString::fromStdString(credential.appSecret));
        editor->submitPendingEntry();
    }
    // The test runs asynchronously. Events are pumped in 20 ms slices until it ends or 10 s pass;
    // on timeout the picture is taken anyway.
    editor->startTest();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editor->testRunning() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    dialog.show();
    Save(dialog, "first-start");

    // A preset service that did not answer at start: 重试, and own keys kept beside it.
    settings::ServerSettings service;
    // An address expected not to answer, so LoadPreset fails and the dialog offers a retry.
    service.preset = "http://127.0.0.1:9/presets";
    const package::PresetLoad failed = package::LoadPreset(service);
    // The retry dialog also receives whether a retry may help and the preset address, so it can
    // try again.
    gui::FirstStartDialog retry({package::PresetProblemText(failed),
                                 folder.file("options/options.ini"), server.hostPort(),
                                 package::PresetRetryMayHelp(failed), service.preset});
    retry.show();
    Save(retry, "first-start-retry");
}

// The questions about what the last session left and about a run at the program's end.
void RenderLeftWorkQuestions() {
    package::LeftWork work;
    // The left list holds one product and its save time.
    work.list =
        collect::ListCopy{{{text::Utf8ToGbk("新款保温杯"), "12.80",
                            "http://detail.1688.com/offer/610000000101.html", "610000000101"}},
                          1716345600};
    work.packagePath = text::Utf8ToGbk("/home/me/Tallowmere/aliT1716345600.csv");
    work.finishedProducts = 37;
    const struct {
        std::string text;
        const char* name;
    } questions[] = {
        {package::LeftWorkQuestion(work), "left-work-question"},
        {package::KeepRunQuestion(work.packagePath), "keep-run-question"},
    };
    for (const auto& question : questions) {
        const auto box =
            gui::QuestionBox::build(QString::fromStdString(text::GbkToUtf8(question.text)), "提示");
        box->show();
        Save(*box, question.name);
        box->hide();
    }
}

// 授权: the member's login window with the simulator's form filled in.
void RenderAuthorisation(QWidget& owner) {
    // The authorisation simulator knows one app, and the login window below uses the same key.
    const simulator::Credential app{"8800001", "c7e5a1f09b3d71"};
    simulator::MemberAuthorisation authorisation({app}, {});
    testing_support::LoopbackServer server;
    authorisation.registerRoutes(server.server());
    server.server().set_keep_alive_timeout(1);
    server.start();
    // Both service addresses point at the simulator.
    gui::AuthorisationWindow login({server.url(""),
                                    server.url(""),
                                    {app.appKey, app.appSecret},
                                    "https://shop.example/authorised",
                                    ""},
                                   &owner);
    login.show();
    // Runs a script in the page and waits up to 5 s for its result, returning an empty QVariant on
    // timeout. The shared pointer keeps the result's storage alive if the callback arrives after
    // this lambda has returned.
    const auto run = [&login](const QString& script) {
        // Shared with the callback, which may come after a time-out.
        auto value = std::make_shared<std::optional<QVariant>>();
        login.browser()->page()->runJavaScript(
            script, [value](const QVariant& result) { *value = result; });
        return QTest::qWaitFor([&value] { return value->has_value(); }, 5000) ? **value
                                                                              : QVariant();
    };
    // Polls for up to 10 s until the form's button exists. If it never appears, only a message is
    // printed and the fields are filled anyway.
    if (!QTest::qWaitFor(
            [&] { return run("document.getElementById('authoriseButton') !== null").toBool(); },
            10000))
        std::fprintf(stderr, "the login page did not load\n");
    run("document.getElementById('loginId').value = 'buyer01';"
        "document.getElementById('password').value = 'tallow-2013';");
    // Gives the page time to repaint the filled fields before the grab.
    QTest::qWait(300);
    Save(login, "authorise-login");
    login.hide();
}

// The tab 开放平台应用 after 测试 against the simulator: two keys of the local document and the
// product operations each may call. The offer that follows is answered 否.
void RenderCredentialTest(gui::MainWindow& window) {
    simulator::MarketplaceOptions market;
    market.credentials = {{"8800001", "c7e5a1f09b3d71"}, {"8800002", "9f3a6e2d1c0b55"}};
    // Here the first key is the one declined, the opposite of the first-start dialog.
    market.aclDeclinedKeys = {"8800001"};
    simulator::Marketplace marketplace(market);
    simulator::MemberAuthorisation authorisation(market.credentials, {});
    simulator::ProductInfoOptions operations;
    operations.tokenRequired = false;
    // Each key is declined a different operation, so the table shows a mix of allowed and refused
    // calls per key.
    operations.declined = {"8800001:product.get", "8800002:cpsMedia.productInfo"};
    simulator::ProductInfoGateway gateway(market, operations, &authorisation);
    testing_support::LoopbackServer server;
    marketplace.registerRoutes(server.server());
    authorisation.registerRoutes(server.server());
    gateway.registerRoutes(server.server());
    server.start();

    // The keys are written into the program's own options file. The server settings are then
    // rebuilt from that file, and only then is the gateway pointed at the simulator, so the
    // rebuild does not overwrite it.
    const std::string ini = window.context().places.optionsPath;
    for (const simulator::Credential& credential : market.credentials)
        package::AddAppKey(ini, credential.appKey, credential.appSecret);
    window.context().server = package::WithLocalPreset(window.context().server, ini);
    window.context().server.gateway = server.url("");
    // The tab is found by its text rather than by index.
    auto* tabs = window.findChild<QTabWidget*>("选择夹2");
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "开放平台应用")
            tabs->setCurrentIndex(i);
    auto* group = window.findChild<gui::AppKeysGroup*>("AppKeysGroup");
    group->refresh();
    gui::AppKeysEditor* editor = group->editor();
    // Every question box is answered false (否) while the test runs, then the hook is cleared so
    // later boxes ask normally.
    gui::QuestionBox::setTestHook([](const QString&, const QString&) { return false; });
    editor->startTest();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (editor->testRunning() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    gui::QuestionBox::setTestHook({});
    Save(window, "credential-test-table");
}

} // namespace

// Exits with 2 on a wrong argument count and 1 if the main window does not start. The pictures are
// taken in a fixed order, some with state left by earlier steps.
int main(int argc, char** argv) {
    // Called before the QApplication is constructed.
    gui_tests::PrepareApplication();
    QApplication application(argc, argv);
    gui::InstallQtTranslations(application);
    // The argument count is checked only after the application exists.
    if (argc != 2) {
        std::fprintf(stderr, "usage: tallowmere-render-windows OUTDIR\n");
        return 2;
    }
    outputDir = QString::fromLocal8Bit(argv[1]);
    // mkpath also creates missing parent folders.
    QDir().mkpath(outputDir);

    gui_tests::ProgramFolder folder;
    gui_tests::StartedWindow started(folder);
    if (!started.started)
        return 1;
    gui::MainWindow& window = *started.window;
    FillSampleList(window);
    auto* bar = window.findChild<gui::NavigationBar*>("NavigationBar");
    // Clicks 30 px into the chosen navigation item, then moves the pointer to x = 700 so no hover
    // highlight is caught in the picture.
    auto choose = [&](int item) {
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          QPoint(gui::NavigationBar::itemLeft(item) + 30, 30));
        QTest::mouseMove(bar, QPoint(700, 30));
    };

    // Item 1, the start page, comes last, so the window is left on it. Only item 3 is given an
    // address before its picture.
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
    // Index 1 is the price and title tab; index 2, further down, is the pictures and words tab.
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
    // Starts from the form loaded from the options file and overrides only the fields shown.
    rules::ShopReadyForm shopReady = rules::LoadShopReady(folder.file("options/options.ini")).form;
    shopReady.mainSize = 800;
    shopReady.smallLimit = rules::kDefaultSmallLimit;
    shopReady.dropDuplicates = true;
    shopReady.forbiddenWords = true;
    window.settingsPage()->picturesWordsTab()->showForm(shopReady);
    Save(window, "main-settings-pictures-words");
    // Back to the first tab, so the settings page is left as it opened.
    settingsTabs->setCurrentIndex(0);

    choose(2);
    QMenu* menu = window.collectPage()->listPanel()->menu();
    // The window-relative point is mapped to screen coordinates for the popup.
    menu->popup(window.mapToGlobal(QPoint(200, 300)));
    Save(*menu, "list-menu");
    menu->hide();

    // The address box's own menu, in Qt's Chinese.
    auto* address = window.findChild<QLineEdit*>("编辑框1");
    address->setText("http://detail.1688.com/offer/610000000101.html");
    address->selectAll();
    // A mouse context-menu event delivered directly to the address box makes Qt open its standard
    // edit menu as a popup.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(40, 15),
                                 address->mapToGlobal(QPoint(40, 15)));
    QApplication::sendEvent(address, &rightClick);
    QCoreApplication::processEvents();
    // The menu is saved only if a popup actually opened.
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

    RenderQuestions();
    RenderFileDialogs(window);

    {
        // The login browser is scoped to this block so it is destroyed before the later renders.
        gui::LoginBrowserWindow login("127.0.0.1:9", &window);
        login.show();
        QTest::qWait(300);
        Save(login, "login");
        login.hide();
    }

    RenderRecheck(window);
    RenderFirstStart(folder);
    RenderLeftWorkQuestions();
    RenderAuthorisation(window);
    // Goes back to the settings page, which holds the tab widget that RenderCredentialTest
    // searches for.
    choose(5);
    RenderCredentialTest(window);
    return 0;
}
