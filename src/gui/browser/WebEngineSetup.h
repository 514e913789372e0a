#pragma once
// What the browser engine needs from the process before QApplication exists. Call it first in
// main() (and in every test program that shows a browser view).
//
// - Run as root (CI, containers), Chromium refuses to start inside its sandbox, so the sandbox
//   is switched off then, and only then; a normal user keeps it.
// - The engine's background traffic (component updates, pings, prefetching) is switched off:
//   the program loads the pages the user asks for and nothing else.
// - Pages that are not drawn (the hidden page loader's) are not slowed down.
// - One zygote helper process, not two, waits for the engine's first page.
// - The views draw in software and the process loads no OpenGL driver (on X11): the pages the
//   program shows (a login page, a news page) need no graphics card, and the driver would be
//   loaded as the application starts, browser or not.
// - The views would share one OpenGL context, as the engine asks.

namespace gui {

void PrepareWebEngine();

} // namespace gui
