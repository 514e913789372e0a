/*
 * Encodes and scans records framed by a length and a CRC-32. EncodeRecord joins length-prefixed
 * fields into a payload and frames it. ScanRecords walks the bytes through ReadRecord, which calls
 * each position a whole record, a torn tail or damage. The scan stops at the first record that is
 * not whole and keeps the byte count of the good prefix, so a caller can cut off a torn tail.
 * SetFileAside moves a refused file to a free name beside it.
 */
#include "app/RecordFile.h"

#include "platform/Utf8Path.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <zlib.h>

namespace app {
namespace {

constexpr std::size_t kCrcDigits = 8;
// Both payload lengths and field lengths may have at most ten decimal digits.
constexpr std::size_t kMaxLengthDigits = 10;

std::uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes its length as an unsigned int: long payloads go in slices.
    constexpr std::size_t kSlice = 1u << 30;
    // For example, a 3 GiB payload goes in three slices of 1 GiB. The running crc carries over
    // from slice to slice, so the result equals a single pass.
    for (std::size_t at = 0; at < bytes.size(); at += kSlice) {
        const std::size_t size = std::min(kSlice, bytes.size() - at);
        crc =
            crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), static_cast<uInt>(size));
    }
    return static_cast<std::uint32_t>(crc);
}

std::string CrcText(std::uint32_t crc) {
    char text[kCrcDigits + 1];
    // %08x pads to exactly eight lower-case hex digits, the only form ReadRecord accepts and
    // compares against.
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A decimal count of at most ten digits; nothing for anything else.
std::optional<std::size_t> ParseCount(std::string_view digits) {
    // Leading zeros pass, so "007" reads as 7. Signs, spaces and an empty string do not.
    if (digits.empty() || digits.size() > kMaxLengthDigits)
        return std::nullopt;
    std::size_t value = 0;
    for (char c : digits) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

std::optional<Record> ParseFields(std::string_view payload) {
    Record fields;
    std::size_t pos = 0;
    while (pos < payload.size()) {
        const std::size_t colon = payload.find(':', pos);
        if (colon == std::string_view::npos)
            return std::nullopt;
        const auto length = ParseCount(payload.substr(pos, colon - pos));
        // The length is compared with the bytes left after the colon. A field running past the
        // payload rejects the whole payload. For example, "3:abc2:de" gives "abc" and then "de",
        // and an empty payload gives an empty record.
        if (!length || *length > payload.size() - colon - 1)
            return std::nullopt;
        fields.emplace_back(payload.substr(colon + 1, *length));
        pos = colon + 1 + *length;
    }
    return fields;
}

enum class Step { Whole, Torn, Damaged };

// Reads the record at `pos`; on Whole, `record` holds it and `next` is where the next begins.
Step ReadRecord(std::string_view bytes, std::size_t pos, Record& record, std::size_t& next) {
    const std::size_t lineEnd = bytes.find('\n', pos);
    if (lineEnd == std::string_view::npos)
        return Step::Torn; // cut within its first line
    const std::string_view line = bytes.substr(pos, lineEnd - pos);
    const std::size_t space = line.find(' ');
    // The header line must be "<digits> <eight hex digits>". Because its newline was written, a
    // bad header counts as damage, not a tear.
    if (space == std::string_view::npos || line.size() - space - 1 != kCrcDigits)
        return Step::Damaged;
    const auto length = ParseCount(line.substr(0, space));
    const std::string_view crc = line.substr(space + 1);
    if (!length || crc.find_first_not_of("0123456789abcdef") != std::string_view::npos)
        return Step::Damaged;
    const std::size_t payloadStart = lineEnd + 1;
    // The >= needs one byte past the payload for its closing newline. For example, a length of 5
    // with only 5 bytes after the header line is torn.
    if (*length >= bytes.size() - payloadStart)
        return Step::Torn; // the payload or its line end is missing
    const std::size_t end = payloadStart + *length;
    const std::string_view payload = bytes.substr(payloadStart, *length);
    if (bytes[end] != '\n' || CrcText(Crc32(payload)) != crc)
        // A record that ends the file was being written when the file was cut.
        return end + 1 == bytes.size() ? Step::Torn : Step::Damaged;
    // Even with a sound frame and CRC, the payload must split into fields exactly. A bad field
    // list is damage, even at the end of the file.
    auto fields = ParseFields(payload);
    if (!fields)
        return Step::Damaged;
    record = std::move(*fields);
    next = end + 1;
    return Step::Whole;
}

} // namespace

std::string EncodeRecord(const Record& fields) {
    std::string payload;
    for (const std::string& field : fields) {
        payload += std::to_string(field.size());
        payload += ':';
        payload += field;
    }
    // For example, the record {"ab"} has the four-byte payload "2:ab". It encodes as "4 ", the
    // payload's CRC in eight hex digits, "\n2:ab\n".
    return std::to_string(payload.size()) + " " + CrcText(Crc32(payload)) + "\n" + payload + "\n";
}

RecordScan ScanRecords(std::string_view bytes) {
    RecordScan scan;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        Record record;
        std::size_t next = pos;
        const Step step = ReadRecord(bytes, pos, record, next);
        if (step != Step::Whole) {
            // wholeLength moves only after each whole record, so it marks the end of the good
            // prefix and stays 0 when the first record is bad.
            scan.ending =
                step == Step::Torn ? RecordScan::Ending::TornTail : RecordScan::Ending::Damaged;
            break;
        }
        scan.records.push_back(std::move(record));
        pos = next;
        scan.wholeLength = pos;
    }
    return scan;
}

std::optional<long long> RecordNumber(std::string_view field) {
    long long value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars takes a leading minus but not a plus or spaces, and a value out of range is an
    // error. The end check rejects trailing bytes, as in "12x".
    if (field.empty() || error != std::errc() || end != field.data() + field.size())
        return std::nullopt;
    return value;
}

std::string SetFileAside(const std::string& path, const std::string& tag) {
    // Tries the plain name first, then "-2" up to "-100". symlink_status makes a dangling link
    // count as taken too. After 100 taken names, or when the rename fails, the result is empty and
    // the file stays where it was.
    for (int attempt = 1; attempt <= 100; ++attempt) {
        std::string aside = path + "." + tag;
        if (attempt > 1)
            aside += "-" + std::to_string(attempt);
        std::error_code error;
        if (std::filesystem::symlink_status(platform::PathOfUtf8(aside), error).type() !=
            std::filesystem::file_type::not_found)
            continue;
        std::filesystem::rename(platform::PathOfUtf8(path), platform::PathOfUtf8(aside), error);
        return error ? std::string() : aside;
    }
    return {};
}

} // namespace app
