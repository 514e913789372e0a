#pragma once
// Hands an address or a file to the desktop: its default browser, or the program it has for
// the file. Tests put a recorder in its place, so that no program starts.

#include <QUrl>

#include <functional>

namespace gui {

void OpenWithDesktop(const QUrl& url);

// Hands `url` to the desktop's browser when it is a web address (http, https); any other
// address (a local file, a program's own scheme) goes nowhere: a page must not get the desktop
// to open it. True when it was handed on.
bool OpenWebAddress(const QUrl& url);

// Tests: every address goes to `opener` instead; an empty function gives the desktop back.
void SetDesktopOpenerForTests(std::function<void(const QUrl&)> opener);

} // namespace gui
