/*
 * Reads a zip-packaged workbook back from disk and checks it member by member. FindEndOfDirectory
 * locates the end-of-directory record near the end of the file. ReadDirectory walks the central
 * directory into Member records. Unpack follows each member's local header to its data, copies a
 * stored member or inflates a deflated one, and compares the result's CRC-32 with the recorded
 * value. WorkbookFileIsComplete parses every .xml and .rels part with pugixml and ticks off the
 * three parts a workbook needs. Any bounds, size, checksum or parse failure makes the whole check
 * false.
 */
#include "collect/WorkbookCheck.h"

#include "collect/ListFile.h"

#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <set>
#include <string_view>
#include <zlib.h>

namespace collect {
namespace {

// The signatures are read with Read32, so they are compared as little-endian 32-bit values.
// kEndOfDirectorySize is the record's fixed length without its comment.
constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
constexpr std::uint32_t kDirectoryEntry = 0x02014b50;
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::size_t kEndOfDirectorySize = 22;
// Deflate cannot expand data by more than about 1:1032; a larger recorded size is damage.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

// Little-endian: the bytes 0x34, 0x12 give 0x1234. The caller must make sure at + 1 lies inside
// bytes.
std::uint32_t Read16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8;
}

std::uint32_t Read32(std::string_view bytes, std::size_t at) {
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// Values as recorded in the member's central directory entry. localHeader is the offset of the
// member's local header from the start of the file.
struct Member {
    std::string name;
    std::uint32_t method = 0;
    std::uint32_t crc = 0;
    std::uint32_t packedSize = 0;
    std::uint32_t size = 0;
    std::uint32_t localHeader = 0;
};

// Scans backward, so the signature nearest the end is found first. For a 100,000-byte file, at
// runs from 99,978 down to 34,443.
std::optional<std::size_t> FindEndOfDirectory(std::string_view bytes) {
    if (bytes.size() < kEndOfDirectorySize)
        return std::nullopt;
    // The record ends the file, followed only by an archive comment of up to 64 KB.
    const std::size_t last = bytes.size() - kEndOfDirectorySize;
    const std::size_t first = last > 0xFFFF ? last - 0xFFFF : 0;
    for (std::size_t at = last + 1; at-- > first;)
        if (Read32(bytes, at) == kEndOfDirectory)
            return at;
    return std::nullopt;
}

// The entry count sits at offset 10 of the end record and the directory's start at offset 16. Each
// entry is 46 fixed bytes plus its name, extra field and comment. An entry that would reach the
// end record, or lacks its signature, fails the whole read. A count of zero gives an empty vector.
std::optional<std::vector<Member>> ReadDirectory(std::string_view bytes) {
    const std::optional<std::size_t> end = FindEndOfDirectory(bytes);
    if (!end)
        return std::nullopt;
    const std::size_t count = Read16(bytes, *end + 10);
    std::size_t at = Read32(bytes, *end + 16);
    std::vector<Member> members;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 46 > *end || Read32(bytes, at) != kDirectoryEntry)
            return std::nullopt;
        Member member;
        member.method = Read16(bytes, at + 10);
        member.crc = Read32(bytes, at + 16);
        member.packedSize = Read32(bytes, at + 20);
        member.size = Read32(bytes, at + 24);
        const std::size_t nameLength = Read16(bytes, at + 28);
        const std::size_t next =
            at + 46 + nameLength + Read16(bytes, at + 30) + Read16(bytes, at + 32);
        if (next > *end)
            return std::nullopt;
        member.localHeader = Read32(bytes, at + 42);
        member.name = std::string(bytes.substr(at + 46, nameLength));
        members.push_back(std::move(member));
        at = next;
    }
    return members;
}

// Negative window bits select raw deflate with no zlib header, as zip stores it. The output buffer
// is exactly the recorded size, so success needs the stream to end with exactly that many bytes:
// data that is shorter, or too long to fit, both fail. inflateEnd runs on both paths.
std::optional<std::string> Inflate(std::string_view packed, std::size_t size) {
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.total_out == size;
    inflateEnd(&stream);
    if (!whole)
        return std::nullopt;
    return out;
}

std::optional<std::string> Unpack(std::string_view bytes, const Member& member) {
    const std::size_t header = member.localHeader;
    if (header + 30 > bytes.size() || Read32(bytes, header) != kLocalHeader)
        return std::nullopt;
    // The data follows the 30-byte local header and the local name and extra field, whose lengths
    // can differ from those in the directory entry.
    const std::size_t data = header + 30 + Read16(bytes, header + 26) + Read16(bytes, header + 28);
    if (data > bytes.size() || bytes.size() - data < member.packedSize)
        return std::nullopt;
    const std::string_view packed = bytes.substr(data, member.packedSize);
    std::optional<std::string> content;
    // Stored data is accepted only when both sizes match. Deflated data is accepted only up to
    // packed × 1032 + 1024 bytes: a packed size of 100 allows at most 104,224. Any other method
    // leaves content empty and fails.
    if (member.method == 0 && member.packedSize == member.size)
        content = std::string(packed);
    else if (member.method == Z_DEFLATED &&
             member.size <= std::uint64_t{member.packedSize} * kMaxDeflateRatio + 1024)
        content = Inflate(packed, member.size);
    if (!content)
        return std::nullopt;
    // CRC-32 of the unpacked bytes, started from 0, against the value in the directory.
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(content->data()),
                            static_cast<uInt>(content->size()));
    if (crc != member.crc)
        return std::nullopt;
    return content;
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

// Every member is unpacked and checked, not only the needed ones, and the first failure stops the
// check. An archive with no members, or without any one of the three needed parts, gives false.
bool WorkbookFileIsComplete(const std::string& path) {
    const std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    const std::optional<std::vector<Member>> members = ReadDirectory(*bytes);
    if (!members)
        return false;
    std::set<std::string> needed = {"[Content_Types].xml", "xl/workbook.xml",
                                    "xl/worksheets/sheet1.xml"};
    for (const Member& member : *members) {
        const std::optional<std::string> content = Unpack(*bytes, member);
        if (!content)
            return false;
        if (EndsWith(member.name, ".xml") || EndsWith(member.name, ".rels")) {
            pugi::xml_document document;
            if (!document.load_buffer(content->data(), content->size()))
                return false;
        }
        needed.erase(member.name);
    }
    return needed.empty();
}

} // namespace collect
