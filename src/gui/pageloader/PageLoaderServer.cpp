/*
 * Serves the page loader's pipe: the notifier on the input descriptor calls readInput(), which
 * drains the non-blocking pipe into received_ and answers each complete frame. answer() applies
 * the cookie changes the window sent, runs the command on view_, puts the cookie changes made
 * since shared_ into the reply and writes the whole frame. End of input quits with status 0; an
 * unreadable or malformed message, or a failed write, exits with 1.
 */
#include "gui/pageloader/PageLoaderServer.h"

#include "net/CookieStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace gui {

using page_loader::Fields;

PageLoaderServer::PageLoaderServer(int inputFd, int answerFd, QObject* parent)
    : QObject(parent), inputFd_(inputFd), answerFd_(answerFd),
      notifier_(new QSocketNotifier(inputFd, QSocketNotifier::Read, this)) {
    ::fcntl(inputFd_, F_SETFL, ::fcntl(inputFd_, F_GETFL) | O_NONBLOCK);
    connect(notifier_, &QSocketNotifier::activated, this, &PageLoaderServer::readInput);
}

void PageLoaderServer::readInput() {
    char chunk[65536];
    for (;;) {
        // Reads until the pipe is empty: data is appended, EINTR is retried, and EAGAIN leaves the
        // loop.
        const ssize_t got = ::read(inputFd_, chunk, sizeof chunk);
        if (got > 0) {
            received_.append(chunk, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 means end of input; any error other than EAGAIN is treated the same way.
        if (got == 0 || errno != EAGAIN) {
            // The window let the loader go, or is gone.
            notifier_->setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        break;
    }
    bool broken = false;
    // A serialisation waits for its page in an event loop: no other question is read meanwhile.
    notifier_->setEnabled(false);
    // TakeFrame removes each complete frame from the front of received_; an incomplete tail stays
    // for the next read, and broken is set when the bytes cannot form a frame.
    while (std::optional<Fields> question = page_loader::TakeFrame(received_, broken))
        answer(*question);
    if (broken) {
        qWarning("The page loader got a message it cannot read; it ends.");
        QCoreApplication::exit(1);
        return;
    }
    notifier_->setEnabled(true);
}

void PageLoaderServer::answer(const Fields& question) {
    net::CookieStore& cookies = net::CookieStore::instance();
    // Every question needs at least its command and its cookie-changes field.
    if (question.size() < 2) {
        QCoreApplication::exit(1);
        return;
    }
    // The window's changes go into the local store and into shared_, so the next reply does not
    // echo them back.
    if (const auto changes = page_loader::DecodeCookieChanges(question[1])) {
        for (const net::StoredCookie& cookie : *changes)
            cookies.putCookie(cookie);
        page_loader::MergeCookieChanges(shared_, *changes);
    }

    const std::string& what = question[0];
    Fields reply;
    // A known command with the wrong field count falls through to "unknown".
    if (what == "navigate" && question.size() == 3) {
        view_.navigate(question[2]);
        reply = {"ok"};
    } else if (what == "state") {
        reply = {"state", view_.documentComplete() ? "1" : "0", view_.busy() ? "1" : "0",
                 view_.location()};
    } else if (what == "serialise" && question.size() == 3) {
        reply = {"document",
                 question[2] == "other" ? view_.otherSerialisation() : view_.serializedDocument()};
    } else if (what == "release") {
        view_.release();
        reply = {"ok"};
    } else {
        reply = {"unknown"};
    }
    const page_loader::CookieMap now = page_loader::ByKey(cookies.list());
    // The cookie changes go in at index 1, as in the question; for example {"ok"} becomes {"ok",
    // changes}, and a document's text ends up at index 2.
    reply.insert(reply.begin() + 1, page_loader::EncodeCookieChanges(shared_, now));
    // From here on, only store changes made after this reply count as new.
    shared_ = now;
    std::string frame = page_loader::Frame(reply);
    // A page too long for the pipe is answered as none: the window reads it directly instead.
    if (frame.size() > page_loader::kLongestMessage && reply[0] == "document") {
        // The frame keeps its shape with an empty document, which the window takes as the sign to
        // read the page directly.
        reply[2].clear();
        frame = page_loader::Frame(reply);
    }
    if (!write(frame))
        QCoreApplication::exit(1);
}

bool PageLoaderServer::write(const std::string& bytes) {
    std::size_t written = 0;
    // Loops over partial writes; EINTR is retried, and a write of 0 or an error returns false.
    while (written < bytes.size()) {
        const ssize_t put = ::write(answerFd_, bytes.data() + written, bytes.size() - written);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        written += static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace gui
