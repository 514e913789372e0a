/*
 * Sends addresses to QDesktopServices, or to a replacement function when one has been set.
 */
#include "gui/DesktopOpener.h"

#include <QDesktopServices>

namespace gui {
namespace {

std::function<void(const QUrl&)>& TestOpener() {
    // A function-local static keeps the replacement until another, or an empty one, is set.
    static std::function<void(const QUrl&)> opener;
    return opener;
}

} // namespace

void OpenWithDesktop(const QUrl& url) {
    if (TestOpener())
        TestOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

bool OpenWebAddress(const QUrl& url) {
    // The scheme is lowercased first, so HTTP and HTTPS are accepted as well.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return false;
    OpenWithDesktop(url);
    return true;
}

void SetDesktopOpenerForTests(std::function<void(const QUrl&)> opener) {
    TestOpener() = std::move(opener);
}

} // namespace gui
