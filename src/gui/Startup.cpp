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
#include "text/Gbk.h"

#include <QApplication>
#include <QUrl>

namespace gui {

using namespace text::literals;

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
    const std::string& optionsPath = context.places.optionsPath;
    // The preset load trusts the certificates the runs trust.
    package::TrustCertificatesOf(optionsPath);
    for (;;) {
        // The fetch runs beside the splash, which stays alive until it ends. Own keys kept
        // beside a preset service come with its keys, or alone when it brings none.
        const settings::ServerSettings server = context.server;
        package::PresetLoad load = CallWhilePumping(
            [server, optionsPath] { return package::LoadPresetWithOwnKeys(server, optionsPath); });
        context.credentials = std::move(load.credentials);
        if (!context.credentials.empty()) {
            if (load.problem != package::PresetProblem::None)
                window_.collectPage()->log()->appendLine(
                    app::LogLine("  "_gbk + package::PresetProblemText(load) +
                                 "本次使用本机保存的密钥。\r\n"_gbk));
            return true;
        }
        // The user may enter their own app's keys, or, when the failure may have been passing,
        // try the preset again. A preset service stays: the keys are kept beside it.
        splash_->setStatus("请填写开放平台应用的密钥--");
        const bool keepPreset =
            package::KindOfPreset(server, optionsPath) == package::PresetKind::Other;
        FirstStartDialog::Offer offer{package::PresetProblemText(load), optionsPath, server.gateway,
                                      package::PresetRetryMayHelp(load),
                                      keepPreset ? server.preset : std::string()};
        switch (FirstStartDialog::ask(offer)) {
        case FirstStartDialog::Answer::Cancelled:
            return false;
        case FirstStartDialog::Answer::Retry:
            break;
        case FirstStartDialog::Answer::Saved:
            if (!keepPreset)
                context.server = package::WithLocalPreset(context.server, optionsPath);
            break;
        }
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
