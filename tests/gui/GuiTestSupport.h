#pragma once
// Helpers of the main window's GUI tests: the program's main() set-up for Qt Test, a recorder
// of message boxes, a program folder with a local preset document, and a window started the
// way the program starts it.

#include "gui/MainWindow.h"
#include "gui/ProgramContext.h"
#include "gui/QtTranslations.h"
#include "gui/Startup.h"
#include "gui/browser/BrowserProfile.h"
#include "gui/browser/WebEngineSetup.h"
#include "gui/dialogs/ExitConfirmWindow.h"
#include "gui/dialogs/MessageBox.h"
#include "gui/dialogs/TrayIcon.h"
#include "simulator/Marketplace.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QString>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace gui_tests {

// What main() does before the application exists.
inline void PrepareApplication() {
    gui::PrepareWebEngine();
}

// Every message box shown while it lives, recorded instead of shown.
class MessageRecorder {
public:
    struct Message {
        QString text;
        QString title;
    };

    MessageRecorder() {
        gui::MessageBox::setTestHook([this](const QString& text, const QString& title) {
            messages.push_back({text, title});
            if (onMessage)
                onMessage(text, title);
        });
    }
    ~MessageRecorder() { gui::MessageBox::setTestHook({}); }
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    std::vector<Message> messages;
    std::function<void(const QString&, const QString&)> onMessage;
};

// A program folder with the preset document beside it (a file:// preset service).
class ProgramFolder {
public:
    ProgramFolder() {
        simulator::Marketplace marketplace{simulator::MarketplaceOptions{}};
        testing_support::WriteFileBytes(dir_.file("logo.xml"), marketplace.presetDocument());
    }
    gui::ProgramContext context(std::string preset = {}) const {
        gui::ProgramContext context;
        context.places = app::DecideFilePlaces(dir_.path().string(), true, {});
        context.server.preset = preset.empty() ? "file://" + dir_.path().string() : preset;
        return context;
    }
    std::string file(const std::string& name) const { return dir_.file(name); }

private:
    testing_support::TempDir dir_;
};

// A main window started as the program starts it, without the splash's pause and without
// binding the test to one processor; the tray counts as available.
class StartedWindow {
public:
    explicit StartedWindow(const ProgramFolder& folder)
        : window(std::make_unique<gui::MainWindow>(folder.context())) {
        gui::TrayIcon::setAvailableForTests(true);
        gui::Startup startup(*window, {0, false});
        started = startup.run();
    }
    ~StartedWindow() { gui::TrayIcon::setAvailableForTests(std::nullopt); }

    std::unique_ptr<gui::MainWindow> window;
    bool started = false;
};

} // namespace gui_tests

// QTEST_MAIN with the program's set-up around the application (Qt's texts in Chinese), and the
// browser profile's life around the tests' (their pages go first).
#define TALLOWMERE_GUI_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv) {                                                              \
        gui_tests::PrepareApplication();                                                           \
        QApplication application(argc, argv);                                                      \
        gui::InstallQtTranslations(application);                                                   \
        application.setAttribute(Qt::AA_Use96Dpi, true);                                           \
        gui::BrowserProfileScope profile;                                                          \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
