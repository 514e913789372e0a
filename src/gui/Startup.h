#pragma once
// The start-up sequence of the windowed program, run once the main window exists (hidden):
// the splash with its progress, the Open API credentials from the preset document (when none
// comes, the user may enter their own app's keys; the program ends when they decline), the
// default package path, the navigation bar and the options, the notification-area icon, then
// the main window, the memory trim and the binding to one processor.

#include <QObject>

#include <memory>

namespace gui {

class MainWindow;
class SplashWindow;

struct StartupOptions {
    int splashCloseDelayMs = 300;
    bool bindProcessor = true;
};

class Startup : public QObject {
    Q_OBJECT
public:
    explicit Startup(MainWindow& window, StartupOptions options = {});
    ~Startup() override;

    // Runs every step. False when no credential could be loaded and the user entered none:
    // the message has been shown and the program ends with exit code 0.
    bool run();

    // The splash while it is open.
    SplashWindow* splash() const { return splash_.get(); }

signals:
    // Step `step` (1 to 17) has been done; the last step that runs on a failed start is 5.
    void stepDone(int step);

private:
    // Step 5: the credentials of the preset document, or of the keys the user enters and saves
    // when none came. False when the user declined.
    bool loadCredentials();
    void showDefaultSavePath();

    MainWindow& window_;
    const StartupOptions options_;
    std::unique_ptr<SplashWindow> splash_;
};

} // namespace gui
