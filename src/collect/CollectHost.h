#pragma once
// What the collection engine asks of the program that hosts it: appending operation log lines,
// showing the row count, keeping the window alive while it waits, the hidden page-loading
// browser, and the two network fetches. The windowed program, the headless front end and the
// tests each implement these.

#include "net/Fetch.h"

#include <cstddef>
#include <optional>
#include <string>

namespace collect {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Appends one operation log line: the time text followed by `message` (GBK, ending in
    // "\r\n").
    virtual void log(const std::string& message) = 0;
};

// The count label beside the product list.
class RowCountView {
public:
    virtual ~RowCountView() = default;
    virtual void showRowCount(std::size_t count) = 0;
};

// What a hidden browser says of its page at one moment.
struct PageState {
    bool complete = true;
    bool busy = false;
    std::string location;
};

// The tiny browser that loads listing pages with the user's login.
class HiddenBrowser {
public:
    virtual ~HiddenBrowser() = default;
    // Starts loading `address`.
    virtual void navigate(const std::string& address) = 0;
    // The three below at once: one look at the page per waiting cycle.
    virtual PageState pageState() {
        PageState state;
        state.location = location();
        state.complete = documentComplete();
        state.busy = busy();
        return state;
    }
    virtual bool documentComplete() = 0;
    virtual bool busy() = 0;
    // The address the browser shows now (after redirects).
    virtual std::string location() = 0;
    // The outer HTML of the loaded document's root element, as GBK; empty when there is none.
    virtual std::string serializedDocument() = 0;
    // The same document in the browser's other serialised form (tags and attribute values
    // written as the browser writes them today, or as the old engine did), as GBK; empty when
    // there is none.
    virtual std::string otherSerialisation() { return {}; }
    // The collection is over: what the browser holds for its page may be given back. The next
    // navigate() starts anew.
    virtual void release() {}
};

// The direct fetches: the product page, and a listing page when the browser yields nothing.
// Both keep `pump` alive while they wait, and give up at once (empty bytes) when
// `cancellation` is cancelled.
class PageSource {
public:
    virtual ~PageSource() = default;
    // GET on a thread of its own with the single-product time-out: the answer's bytes (an
    // error page's too), or nothing when no answer came (no connection, a time-out, a
    // cancellation).
    virtual std::optional<std::string> productPage(const std::string& address, net::EventPump* pump,
                                                   net::Cancellation* cancellation) = 0;
    // GET of a listing page; "http://" is put in front of an address without a scheme. On
    // time-out the page is the time-out text.
    virtual std::string listingPage(std::string& address, net::EventPump* pump,
                                    net::Cancellation* cancellation) = 0;
};

struct CollectHost {
    LogSink& log;
    PageSource& pages;
    net::EventPump* pump = nullptr;    // none: nothing to keep alive
    HiddenBrowser* browser = nullptr;  // none: every listing page comes from PageSource
    RowCountView* countView = nullptr; // none: no label to update
};

} // namespace collect
