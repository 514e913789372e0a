#pragma once
// The simulator's catalogue as it drifts between two runs: with a seed, every product is
// changed or left alone by a rule of its id and the seed alone, so the same seed always changes
// the same products the same way. Some prices go up or down, some SKUs sell out or are added,
// some products are taken down or gone, some main pictures are replaced.
//
// What was changed is written to a file, one line per product the first time it is served:
//   offerId TAB kind [TAB old TAB new]
// kinds: price (old and new retail price), sku-sold-out (the SKU's spec id), sku-added (the new
// SKU's spec id), delisted, gone, picture (the replaced picture's old and new address tail).

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace simulator {

enum class DriftKind { None, PriceUp, PriceDown, SkuSoldOut, SkuAdded, Delisted, Gone, Picture };

// The change the seed makes to the product.
DriftKind DriftOf(unsigned long long seed, const std::string& offerId);

// `answer` (an offer.get answer of the catalogue) as the drift changes it; `line` is the
// drift file's line for it (without its line end), empty when nothing changed.
std::string DriftedAnswer(unsigned long long seed, const std::string& offerId,
                          const std::string& answer, std::string& line);

class Drift {
public:
    // `logPath` empty: nothing is written.
    Drift(unsigned long long seed, const std::string& logPath);
    ~Drift();
    Drift(const Drift&) = delete;
    Drift& operator=(const Drift&) = delete;

    bool logFailed() const { return failed_; }
    // Any thread: the answer as drifted; the change is written the first time it is served.
    std::string apply(const std::string& offerId, const std::string& answer);

private:
    const unsigned long long seed_;
    std::FILE* log_ = nullptr;
    bool failed_ = false;
    std::mutex mutex_;
    std::set<std::string> written_;
};

} // namespace simulator
