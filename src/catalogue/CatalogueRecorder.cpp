/*
 * Hands fetched products from any thread to one writer thread through a queue in shared state that
 * both the recorder and the thread hold, so the state outlives the recorder. The writer takes the
 * whole queue as a batch, completes each entry with its digests, tells the observer, then inserts
 * the batch. It retries while another instance holds the file, and it gives up for good on a full
 * disk, a failed write or a file it cannot write. Counters of products queued and done let flush()
 * wait.
 */
#include "catalogue/CatalogueRecorder.h"

#include "app/EngineThreads.h"
#include "platform/Utf8Path.h"
#include "text/Digest.h"
#include "text/Gbk.h"

#include <condition_variable>
#include <deque>
#include <fstream>
#include <iterator>
#include <mutex>

namespace catalogue {
namespace {

using namespace text::literals;

// How long the writer rests before it tries a file that another instance holds again.
constexpr auto kBusyRetry = std::chrono::milliseconds(200);

// The path is GBK and is converted to UTF-8 before it becomes a platform path; a file that cannot
// be opened gives an empty string, which CompleteEntry treats as no digest.
std::string FileBytes(const std::string& gbkPath) {
    std::ifstream file(platform::PathOfUtf8(text::GbkToUtf8(gbkPath)), std::ios::binary);
    if (!file)
        return {};
    return std::string(std::istreambuf_iterator<char>(file), {});
}

} // namespace

struct CatalogueRecorder::Shared {
    std::string path;
    Notice notice;
    CatalogueOptions options;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<FetchedProduct> queue;
    Observer observer;
    bool ending = false;
    // Both counters only grow, and flush compares them to tell when earlier products are through.
    unsigned long long queued = 0; // products ever queued
    unsigned long long done = 0;   // products written or given up
    // Set under the mutex when the writer gets a writable file, and cleared when it gives up.
    bool recording = false;
};

CatalogueEntry CompleteEntry(const FetchedProduct& product) {
    CatalogueEntry entry = product.entry;
    // Only positions present in both lists are digested. An empty file name keeps the digest the
    // entry already had, and an empty or unreadable file clears it.
    for (std::size_t i = 0; i < entry.pictures.size() && i < product.pictureFiles.size(); ++i) {
        if (product.pictureFiles[i].empty())
            continue;
        const std::string bytes = FileBytes(product.pictureFiles[i]);
        entry.pictures[i].digest = bytes.empty() ? std::string() : text::Md5Hex(bytes);
    }
    if (!product.description.empty())
        entry.descriptionDigest = text::Md5Hex(product.description);
    return entry;
}

namespace {

using Shared = CatalogueRecorder::Shared;

void Say(Shared& shared, const std::string& message) {
    if (shared.notice && !message.empty())
        shared.notice(message);
}

// The writer: opens the file, then writes what queues up until the recorder goes and the queue
// is empty.
void WriterMain(const std::shared_ptr<Shared>& shared) {
    std::unique_ptr<Catalogue> catalogue;
    // Nothing more is written: every product is only told on.
    bool giveUp = shared->path.empty();
    // Never reset, so the busy message is said once for the recorder's life, whether the open or
    // the insert met the other instance.
    bool saidBusy = false;
    for (;;) {
        std::vector<FetchedProduct> batch;
        CatalogueRecorder::Observer observer;
        {
            std::unique_lock lock(shared->mutex);
            shared->changed.wait(lock, [&] { return shared->ending || !shared->queue.empty(); });
            // The queue is empty here only when ending woke the thread, so the thread ends only
            // after every queued product has been taken.
            if (shared->queue.empty())
                return;
            batch.assign(std::make_move_iterator(shared->queue.begin()),
                         std::make_move_iterator(shared->queue.end()));
            shared->queue.clear();
            // Copied under the lock, so setObserver can replace it while this batch is processed.
            observer = shared->observer;
        }
        std::vector<CatalogueEntry> entries;
        entries.reserve(batch.size());
        for (const FetchedProduct& product : batch)
            entries.push_back(CompleteEntry(product));
        // Runs before the write, so the observer sees each entry even if it is never written.
        if (observer)
            for (const CatalogueEntry& entry : entries)
                observer(entry);

        // Once the writer has given up, written starts true and the loop is skipped: later batches
        // are only completed, observed and counted.
        for (bool written = giveUp; !written;) {
            if (!catalogue) {
                CatalogueOpening opening = Catalogue::Open(shared->path, shared->options);
                Say(*shared, opening.notice);
                if (opening.busy) {
                    if (!saidBusy)
                        Say(*shared, "商品库正被另一个程序使用，稍后再记录\r\n"_gbk);
                    saidBusy = true;
                } else if (!opening.writable) {
                    // This open was neither busy nor writable, and Open has already said why
                    // through its notice.
                    giveUp = true;
                    break;
                } else {
                    catalogue = std::move(opening.catalogue);
                    std::lock_guard lock(shared->mutex);
                    shared->recording = true;
                }
            }
            if (catalogue) {
                switch (catalogue->insert(entries)) {
                case Catalogue::Write::Done:
                    written = true;
                    continue;
                case Catalogue::Write::Busy:
                    if (!saidBusy)
                        Say(*shared, "商品库正被另一个程序使用，稍后再记录\r\n"_gbk);
                    saidBusy = true;
                    break;
                case Catalogue::Write::Full:
                    Say(*shared, "磁盘已满，商品库不再记录，本次运行照常进行\r\n"_gbk);
                    giveUp = true;
                    break;
                case Catalogue::Write::Failed:
                    Say(*shared, "商品库写入失败，不再记录，本次运行照常进行（"_gbk +
                                     catalogue->lastError() + "）\r\n"_gbk);
                    giveUp = true;
                    break;
                }
                if (giveUp) {
                    catalogue.reset();
                    std::lock_guard lock(shared->mutex);
                    shared->recording = false;
                    break;
                }
            }
            // Held by another instance: rest a little, unless the recorder is going and the
            // queue has waited long enough. What comes meanwhile joins the next batch.
            std::unique_lock lock(shared->mutex);
            // This returns at once when ending is set. One last insert is then tried, and the
            // batch counts as done even if that insert fails or no file was ever opened, so flush
            // and the thread's end never wait without bound.
            if (shared->changed.wait_for(lock, kBusyRetry, [&] { return shared->ending; })) {
                lock.unlock();
                if (catalogue && catalogue->insert(entries) == Catalogue::Write::Done)
                    written = true;
                break;
            }
        }
        std::lock_guard lock(shared->mutex);
        // Counted only once the whole batch is finished, written or given up.
        shared->done += batch.size();
        shared->changed.notify_all();
    }
}

} // namespace

std::shared_ptr<CatalogueRecorder> CatalogueRecorder::Start(std::string path, Notice notice,
                                                            CatalogueOptions options) {
    auto shared = std::make_shared<Shared>();
    shared->path = std::move(path);
    shared->notice = std::move(notice);
    shared->options = options;
    // The lambda keeps its own copy of the shared state, and the digest thread state is released
    // on the same thread that computed the digests.
    const bool started = app::StartEngineThread([shared] {
        WriterMain(shared);
        text::ReleaseDigestThreadState();
    });
    if (!started)
        return nullptr;
    return std::shared_ptr<CatalogueRecorder>(new CatalogueRecorder(std::move(shared)));
}

CatalogueRecorder::~CatalogueRecorder() {
    std::lock_guard lock(shared_->mutex);
    // Only sets ending and wakes the writer; the thread still drains the queue on its own.
    shared_->ending = true;
    shared_->changed.notify_all();
}

void CatalogueRecorder::record(FetchedProduct product) {
    std::lock_guard lock(shared_->mutex);
    shared_->queue.push_back(std::move(product));
    ++shared_->queued;
    shared_->changed.notify_all();
}

bool CatalogueRecorder::flush(std::chrono::milliseconds limit) {
    std::unique_lock lock(shared_->mutex);
    // Only products queued before the call count. With queued 5 and done 3, it waits until the
    // batch holding products 4 and 5 brings done to 5.
    const unsigned long long target = shared_->queued;
    return shared_->changed.wait_for(lock, limit, [&] { return shared_->done >= target; });
}

void CatalogueRecorder::setObserver(Observer observer) {
    std::lock_guard lock(shared_->mutex);
    shared_->observer = std::move(observer);
}

bool CatalogueRecorder::recording() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->recording;
}

} // namespace catalogue
