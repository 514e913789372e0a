#include "gui/Startup.h"

#include "app/FilePlaces.h"
#include "app/LocalClock.h"
#include "app/OperationLog.h"
#include "app/ProgramPaths.h"
#include "gui/CollectPage.h"
#include "gui/HelpPage.h"
#include "gui/MainWindow.h"
#include "gui/MemoryTrim.h"
#include "gui/OperationLogView.h"
#include "gui/PicturesWordsTab.h"
#include "gui/PriceTitleTab.h"
#include "gui/PumpedCall.h"
#include "gui/QtEventPump.h"
#include "gui/QtText.h"
#include "gui/SettingsPage.h"
#include "gui/StartPage.h"
#include "gui/WindowSkin.h"
#include "gui/dialogs/FirstStartDialog.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/SplashWindow.h"
#include "package/Credentials.h"
#include "package/LocalPreset.h"
#include "package/RunSetup.h"
#include "platform/ProcessorBinding.h"

#include <QApplication>
#include <QUrl>

namespace gui {

Startup::Startup(MainWindow& window, StartupOptions options) : window_(window), options_(options) {}

Startup::~Startup() = default;

bool Startup::run() {
    QtEventPump pump;
    ApplyWindowSkin(*qApp);
    emit stepDone(1);
    // An installed program whose user's folders cannot be written says so, then starts anyway.
    if (const std::string problem = app::FilePlacesProblem(window_.context().places);
        !problem.empty())
        MessageBox::show(FromGbk(problem), "提示");

    splash_ = std::make_unique<SplashWindow>();
    splash_->show();
    emit stepDone(2);

    splash_->setStatus("正在连接服务器--");
    pump.processPendingEvents();
    emit stepDone(3);

    splash_->setStatus("正在加载预定信息--");
    splash_->setProgress(65);
    emit stepDone(4);

    if (!loadCredentials()) {
        emit stepDone(5);
        const QString message = FromGbk(package::PresetLoadFailedMessage());
        splash_->setStatus(message);
        MessageBox::show(message, "提示");
        splash_.reset();
        return false;
    }
    emit stepDone(5);

    window_.showStartBanner();
    emit stepDone(6);
    showDefaultSavePath();
    emit stepDone(7);
    window_.applyStartupHeights();
    emit stepDone(8);
    ExcludeFromWindowSkin(*window_.navigationHost());
    emit stepDone(9);
    splash_->setProgress(85);
    emit stepDone(10);
    window_.buildNavigationBar();
    window_.settingsPage()->loadOptions();
    // Listing rules the options file held but that could not be used: said once, in the log.
    if (const std::string& notice = window_.settingsPage()->priceTitleTab()->loadNotice();
        !notice.empty())
        window_.collectPage()->log()->appendLine(app::LogLine(notice));
    if (const std::string& notice = window_.settingsPage()->picturesWordsTab()->loadNotice();
        !notice.empty())
        window_.collectPage()->log()->appendLine(app::LogLine(notice));
    emit stepDone(11);
    window_.installTrayIcon();
    emit stepDone(12);
    window_.hidePageHeaders();
    emit stepDone(13);

    splash_->setProgress(100);
    pump.waitFor(std::chrono::milliseconds(options_.splashCloseDelayMs));
    splash_->close();
    splash_.reset();
    emit stepDone(14);

    window_.show();
    emit stepDone(15);
    StartMemoryTrim(window_);
    emit stepDone(16);
    if (options_.bindProcessor)
        platform::BindProcessToFirstProcessor();
    emit stepDone(17);
    return true;
}

bool Startup::loadCredentials() {
    ProgramContext& context = window_.context();
    // The preset load trusts the certificates the runs trust.
    package::TrustCertificatesOf(context.places.optionsPath);
    for (;;) {
        // The fetch runs beside the splash, which stays alive until it ends.
        const settings::ServerSettings server = context.server;
        package::PresetLoad load =
            CallWhilePumping([server] { return package::LoadPreset(server); });
        context.credentials = std::move(load.credentials);
        if (!context.credentials.empty())
            return true;
        // The user may enter their own app's keys; once saved, they are loaded the usual way.
        splash_->setStatus("请填写开放平台应用的密钥--");
        if (!FirstStartDialog::ask(package::PresetProblemText(load), context.places.optionsPath,
                                   server.gateway))
            return false;
        context.server = package::WithLocalPreset(context.server, context.places.optionsPath);
        splash_->setStatus("正在加载预定信息--");
    }
}

void Startup::showDefaultSavePath() {
    const ProgramContext& context = window_.context();
    // An installed program's package folder is made when it is first proposed.
    if (!context.places.portable)
        app::CreateFolders(context.places.packageDirectory);
    const std::string path = app::DefaultPackagePath(
        context.places.packageDirectory, app::SecondsSince0800(app::CurrentLocalTime().calendar));
    // The engine's paths are GBK texts.
    window_.collectPage()->setDefaultSavePath(text::Utf8ToGbk(path));
}

} // namespace gui
