#pragma once
// Records of the program's own files (the product list copy, a package run's journal): each
// record is a list of byte fields, stored with its length and a CRC-32 so that a reader knows a
// whole record from a torn or damaged one.
//
//   record := <payload length> " " <CRC-32 of the payload, 8 hex digits> "\n" <payload> "\n"
//   payload := one "<field length>:<field bytes>" per field
//
// A file is a header record (whose first field names the kind of file) and the records after
// it. A file appended one record at a time and cut short by a crash ends in a torn record: the
// bytes after the last whole record that do not make a whole record themselves. Anything else
// that does not read as records means the file is damaged, or not ours.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

using Record = std::vector<std::string>;

// The bytes of one record.
std::string EncodeRecord(const Record& fields);

struct RecordScan {
    enum class Ending {
        Whole,    // every byte belongs to a whole record
        TornTail, // the bytes after the last whole record are a record cut short
        Damaged,  // a record in the middle is broken, or the bytes are no records at all
    };
    std::vector<Record> records; // the whole records from the start, in order
    std::size_t wholeLength = 0; // bytes of those records
    Ending ending = Ending::Whole;
};

// Reads records from the start of `bytes` up to the first one that is not whole.
RecordScan ScanRecords(std::string_view bytes);

// A field that holds a whole number in decimal ("-" allowed in front); nothing for any other
// field.
std::optional<long long> RecordNumber(std::string_view field);

// Moves a file the program refuses to read out of the way, keeping it: to `path` + "." + `tag`,
// or with "-2", "-3"... added when that name is taken. The new path; empty when it could not be
// renamed.
std::string SetFileAside(const std::string& path, const std::string& tag);

} // namespace app
