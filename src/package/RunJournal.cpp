#include "package/RunJournal.h"

#include "app/RecordFile.h"
#include "package/RunFingerprint.h"
#include "platform/Utf8Path.h"
#include "text/Gbk.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>

namespace package {
namespace {

constexpr std::string_view kKind = "tallowmere package journal";
// Version 2 keeps the fingerprint of the run's settings and products in its header.
constexpr std::string_view kVersion = "2";

// A number field that fits an int.
std::optional<int> ParseNumber(const std::string& field) {
    const auto value = app::RecordNumber(field);
    if (!value || *value < INT_MIN || *value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<JournalEntry> ParseEntry(const app::Record& record) {
    if (record.size() != 5)
        return std::nullopt;
    const auto number = ParseNumber(record[0]);
    const auto type = ParseNumber(record[2]);
    if (!number || !type)
        return std::nullopt;
    JournalEntry entry{*number, record[1], *type, record[3], {}};
    const std::string& pictures = record[4];
    for (std::size_t start = 0; start < pictures.size();) {
        const std::size_t end = std::min(pictures.find('\n', start), pictures.size());
        entry.pictures.push_back(pictures.substr(start, end - start));
        start = end + 1;
    }
    return entry;
}

// A package path however it is spelled ("./", "..", a doubled "/", a linked folder), so that
// one package is always one package.
std::string CanonicalForm(const std::string& packagePath) {
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(
        platform::PathOfUtf8(text::GbkToUtf8(packagePath)), error);
    return error ? packagePath : platform::Utf8OfPath(canonical);
}

// What the file's records say: a journal of this package and type (its entries filled), or a
// file to refuse.
RunJournal::Refusal ReadJournal(const app::RecordScan& scan, const std::string& packagePath,
                                int packageType, std::vector<JournalEntry>& entries,
                                std::string& fingerprint) {
    using Refusal = RunJournal::Refusal;
    if (scan.ending == app::RecordScan::Ending::Damaged || scan.records.empty())
        return Refusal::Damaged;
    const app::Record& header = scan.records.front();
    if (header.size() != 5 || header[0] != kKind || header[1] != kVersion ||
        !ParseNumber(header[3]))
        return Refusal::Damaged;
    fingerprint = header[4];
    for (std::size_t i = 1; i < scan.records.size(); ++i) {
        auto entry = ParseEntry(scan.records[i]);
        if (!entry)
            return Refusal::Damaged;
        entries.push_back(std::move(*entry));
    }
    if (CanonicalForm(header[2]) != CanonicalForm(packagePath) ||
        *ParseNumber(header[3]) != packageType) {
        entries.clear();
        return Refusal::OtherPackage;
    }
    return Refusal::None;
}

} // namespace

std::string JournalPath(std::string_view packagePath) {
    return std::string(packagePath) + ".journal";
}

std::string JournalHeaderBytes(std::string_view packagePath, int packageType,
                               std::string_view fingerprint) {
    return app::EncodeRecord({std::string(kKind), std::string(kVersion), std::string(packagePath),
                              std::to_string(packageType), std::string(fingerprint)});
}

std::string JournalEntryBytes(const JournalEntry& entry) {
    std::string pictures;
    for (const std::string& picture : entry.pictures)
        pictures += (pictures.empty() ? "" : "\n") + picture;
    return app::EncodeRecord({std::to_string(entry.productNumber), entry.offerId,
                              std::to_string(entry.packageType), entry.row, pictures});
}

int JournalEntryCount(std::string_view bytes) {
    const app::RecordScan scan = app::ScanRecords(bytes);
    if (scan.ending == app::RecordScan::Ending::Damaged || scan.records.empty())
        return -1;
    const app::Record& header = scan.records.front();
    if (header.size() != 5 || header[0] != kKind || header[1] != kVersion)
        return -1;
    return static_cast<int>(scan.records.size() - 1);
}

std::vector<long> MatchJournalEntries(const std::vector<std::string>& offerIds,
                                      const std::vector<JournalEntry>& entries, int packageType) {
    std::vector<long> matched(entries.size(), -1);
    std::vector<bool> taken(offerIds.size(), false);
    // First every entry whose own product is still where it was, then the rest by offer id, so
    // an entry matched by id never takes the product that another entry names.
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const JournalEntry& entry = entries[e];
        const auto index = static_cast<std::size_t>(entry.productNumber - 1);
        if (entry.packageType == packageType && entry.productNumber >= 1 &&
            index < offerIds.size() && !taken[index] && offerIds[index] == entry.offerId) {
            matched[e] = static_cast<long>(index);
            taken[index] = true;
        }
    }
    for (std::size_t e = 0; e < entries.size(); ++e) {
        if (matched[e] >= 0 || entries[e].packageType != packageType)
            continue;
        for (std::size_t index = 0; index < offerIds.size(); ++index) {
            if (!taken[index] && offerIds[index] == entries[e].offerId) {
                matched[e] = static_cast<long>(index);
                taken[index] = true;
                break;
            }
        }
    }
    return matched;
}

void RunJournal::open(const std::string& packagePath, int packageType,
                      const std::string& fingerprint) {
    std::lock_guard lock(mutex_);
    packagePath_ = packagePath;
    path_ = JournalPath(packagePath);
    header_ = JournalHeaderBytes(packagePath, packageType, fingerprint);
    const std::string native = text::GbkToUtf8(path_);

    auto take = [&] {
        switch (file_.open(native)) {
        case platform::LockedFile::Opening::Locked:
            return true;
        case platform::LockedFile::Opening::Busy:
            state_ = State::Busy;
            return false;
        case platform::LockedFile::Opening::Failed:
            break;
        }
        state_ = State::Unavailable;
        return false;
    };

    if (!take())
        return;
    const auto bytes = file_.readAll();
    if (!bytes) {
        file_.close();
        state_ = State::Unavailable;
        return;
    }
    if (bytes->empty()) {
        restartFile();
        return;
    }
    const app::RecordScan scan = app::ScanRecords(*bytes);
    // Killed while writing its header, in the first moments of a run: a journal with nothing
    // in it yet, begun anew, not a damaged one.
    if (scan.records.empty() && scan.ending == app::RecordScan::Ending::TornTail) {
        restartFile();
        return;
    }
    std::string recorded;
    refusal_ = ReadJournal(scan, packagePath, packageType, entries_, recorded);
    if (refusal_ == Refusal::None)
        changes_ = ChangedParts(ParseFingerprint(recorded), ParseFingerprint(fingerprint));
    if (refusal_ != Refusal::None) {
        // Renamed while still locked, so nobody else reads it as a journal in between.
        const std::string aside =
            app::SetFileAside(native, refusal_ == Refusal::Damaged ? "damaged" : "other");
        file_.close();
        state_ = State::Unavailable;
        if (aside.empty())
            return;
        setAsidePath_ = text::Utf8ToGbk(aside);
        if (take())
            restartFile();
        return;
    }
    // A torn last record is cut off, so the entries of this run follow the whole ones.
    if (scan.ending == app::RecordScan::Ending::TornTail && !file_.truncate(scan.wholeLength)) {
        file_.close();
        entries_.clear();
        state_ = State::Unavailable;
        return;
    }
    wholeLength_ = scan.wholeLength;
    state_ = State::Open;
}

void RunJournal::startAfresh() {
    std::lock_guard lock(mutex_);
    if (state_ == State::Open)
        restartFile();
    entries_.clear();
}

void RunJournal::restartFile() {
    entries_.clear();
    changes_.clear();
    if (file_.truncate(0) && file_.append(header_)) {
        wholeLength_ = header_.size();
        state_ = State::Open;
        return;
    }
    file_.remove();
    state_ = State::Unavailable;
    writeFailed_ = true;
}

bool RunJournal::writeFailed() const {
    std::lock_guard lock(mutex_);
    return writeFailed_;
}

RunJournal::Append RunJournal::append(const JournalEntry& entry) {
    std::lock_guard lock(mutex_);
    if (state_ != State::Open || !file_.isOpen())
        return Append::Off;
    const std::string bytes = JournalEntryBytes(entry);
    if (file_.append(bytes)) {
        wholeLength_ += bytes.size();
        return Append::Kept;
    }
    // A full disk: the part of the record that got written is cut off again, and the journal
    // takes no more entries. It stays open, so it still goes with the package.
    file_.truncate(wholeLength_);
    state_ = State::Unavailable;
    writeFailed_ = true;
    return Append::Failed;
}

void RunJournal::remove() {
    std::lock_guard lock(mutex_);
    file_.remove();
    if (state_ == State::Open)
        state_ = State::Unavailable;
}

void RunJournal::close() {
    std::lock_guard lock(mutex_);
    file_.close();
    if (state_ == State::Open)
        state_ = State::Unavailable;
}

} // namespace package
