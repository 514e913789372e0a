#pragma once
// The page loader's side of the pipe: reads the window's questions from the standard input,
// answers them from its HiddenPageView and writes the answers to `answerFd`. The end of the
// input (the window released the loader, or ended) ends the application.
//
// The loader's browser profile mirrors its cookies into the process's cookie store, which
// holds nothing else; the messages keep that store and the window's in step (PageLoaderWire.h).

#include "gui/browser/HiddenPageView.h"
#include "gui/browser/PageLoaderWire.h"

#include <QObject>

#include <string>

class QSocketNotifier;

namespace gui {

class PageLoaderServer : public QObject {
    Q_OBJECT
public:
    PageLoaderServer(int inputFd, int answerFd, QObject* parent = nullptr);

private:
    void readInput();
    void answer(const page_loader::Fields& question);
    bool write(const std::string& bytes);

    int inputFd_;
    int answerFd_;
    QSocketNotifier* notifier_;
    HiddenPageView view_;
    std::string received_;
    page_loader::CookieMap shared_; // the cookies both sides hold, as far as this side knows
};

} // namespace gui
