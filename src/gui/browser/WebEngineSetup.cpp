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
};

} // namespace

void PrepareWebEngine() {
    if (platform::RunsAsRoot())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    for (const char* flag : kEngineFlags) {
        if (!flags.split(' ').contains(flag))
            flags.append(flags.isEmpty() ? "" : " ").append(flag);
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace gui
