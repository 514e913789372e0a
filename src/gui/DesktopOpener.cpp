#include "gui/DesktopOpener.h"

#include <QDesktopServices>

namespace gui {
namespace {

std::function<void(const QUrl&)>& TestOpener() {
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

void SetDesktopOpenerForTests(std::function<void(const QUrl&)> opener) {
    TestOpener() = std::move(opener);
}

} // namespace gui
