#pragma once
// Hands an address or a file to the desktop: its default browser, or the program it has for
// the file. Tests put a recorder in its place, so that no program starts.

#include <QUrl>

#include <functional>

namespace gui {

void OpenWithDesktop(const QUrl& url);

// A web address (http or https) goes to the desktop's browser; anything else is refused
// (false), so that no page or list file can get the desktop to open a local file or a
// program's own scheme.
bool OpenWebAddress(const QUrl& url);

// Tests: every address goes to `opener` instead; an empty function gives the desktop back.
void SetDesktopOpenerForTests(std::function<void(const QUrl&)> opener);

} // namespace gui
