#pragma once
// The main window: the navigation bar on top, the banner with its hint line, the four pages
// (开始, 采集, 配置, 帮助) whose headers are hidden, and the status bar. It assembles the parts
// and switches between them; the pages hold their own controls and commands.

#include "collect/ListingCrawl.h"
#include "collect/ProductList.h"
#include "gui/ProgramContext.h"
#include "settings/Options.h"

#include <QWidget>

#include <memory>

class QLabel;
class QStatusBar;

namespace gui {

class CollectPage;
class HelpPage;
class NavigationBar;
class PageControl;
class SettingsPage;
class StartPage;
class StatusLine;
class TrayIcon;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 703;
    // The window's height counts its title bar, which the desktop draws around the client area.
    static constexpr int kHeight = 625;
    static constexpr int kDesignedHeight = 668;
    static constexpr int kTitleBarHeight = 30;
    static constexpr int kPagesHeight = 466;
    static constexpr int kDesignedPagesHeight = 469;

    explicit MainWindow(ProgramContext context, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramContext& context() { return context_; }
    collect::ProductList& productList() { return list_; }
    const settings::ProgramOptions& programOptions() const { return programOptions_; }

    StartPage* startPage() const { return startPage_; }
    CollectPage* collectPage() const { return collectPage_; }
    SettingsPage* settingsPage() const { return settingsPage_; }
    HelpPage* helpPage() const { return helpPage_; }
    QWidget* navigationHost() const { return navigationHost_; }
    NavigationBar* navigationBar() const { return navigationBar_; }
    TrayIcon* trayIcon() const { return trayIcon_; }

    collect::CollectionMode collectionMode() const;

    // Start-up steps, in the order the start-up runs them.
    void showStartBanner();
    void applyStartupHeights();
    void buildNavigationBar();
    void installTrayIcon();
    void hidePageHeaders();

    // Navigation item 1 to 7: banner, hint, page and collection mode, or the exit question.
    void switchMode(int index);
    // Another window of the program runs, most likely where this one opened: this one moves
    // down and right by a title bar's height, staying on the screen.
    void stepAsideForAnotherWindow();
    // Asks whether to end the program; endConfirmed(), then endRequested() when the user
    // confirms.
    void confirmExit();
    // The status bar 状态条1: a package run's text (`runGoesOn`: the run is still going, so a
    // change of the list leaves the text as it is), or a crawl's progress with the list's count.
    void setStatusText(const QString& text, bool runGoesOn = true);
    void showCrawlProgress(long long pagesRead, long long pageTotal);

signals:
    void modeChanged(collect::CollectionMode mode);
    // The user confirmed the end of the program: what must be asked or settled before it ends
    // is done now; endRequested() follows.
    void endConfirmed();
    // The user confirmed the end of the program (exit code 0).
    void endRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildTop();
    void buildPages();
    void bringBack();

    ProgramContext context_;
    collect::ProductList list_;
    settings::ProgramOptions programOptions_;
    QWidget* navigationHost_ = nullptr;
    NavigationBar* navigationBar_ = nullptr;
    QLabel* banner_ = nullptr;
    QLabel* hint_ = nullptr;
    PageControl* pages_ = nullptr;
    StartPage* startPage_ = nullptr;
    CollectPage* collectPage_ = nullptr;
    SettingsPage* settingsPage_ = nullptr;
    HelpPage* helpPage_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::unique_ptr<StatusLine> statusLine_;
    TrayIcon* trayIcon_ = nullptr;
};

} // namespace gui
