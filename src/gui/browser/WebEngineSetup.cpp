#include "gui/browser/WebEngineSetup.h"

#include "platform/Privileges.h"

#include <QByteArray>
#include <QCoreApplication>

namespace gui {
namespace {

constexpr const char* kEngineFlags[] = {
    // No traffic of the engine's own.
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-domain-reliability",
    "--dns-prefetch-disable",
    "--no-pings",
    // The hidden page loader is never drawn; its pages' timers and loading still run at full
    // speed, as in a page the user looks at.
    "--disable-background-timer-throttling",
    "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows",
    // One zygote process to start page processes from, not two: the second starts helpers
    // without a sandbox, and the engine runs its network service inside the program.
    "--no-unsandboxed-zygote",
};

} // namespace

void PrepareWebEngine() {
    if (platform::RunsAsRoot())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The views draw in software, and the process never loads an OpenGL driver: the browser
    // engine's library would otherwise make an OpenGL context as the application starts, and
    // the driver (with the compiler it links) costs more memory than the rest of the window.
    // A user who sets either variable keeps his choice.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag : kEngineFlags) {
        if (!flags.split(' ').contains(flag))
            flags.append(flags.isEmpty() ? "" : " ").append(flag);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace gui
