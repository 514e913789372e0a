#pragma once
// The package file: one row per product and the bytes of the whole file.
//
// Type 5 is a Taobao Assistant import file (comma-separated, three header lines, GBK); type 4 an
// Alibaba business-assistant data file (tab-separated, UTF-16LE with a byte-order mark, header
// lines ended by a line feed only). Inside the rows the quote placeholder "|*|" stands for every
// double quote that opens or closes a field, until the file is written.

#include "package/OfferRecord.h"

#include <string>
#include <string_view>

namespace package {

inline constexpr std::string_view kQuotePlaceholder = "|*|";

// The three lines of the Taobao Assistant header, each ended by "\r\n" (GBK).
const std::string& TaobaoAssistantHeader();

// The three lines of the business-assistant header, each ended by "\n" (GBK text).
const std::string& AssistantDataHeaderText();

// The byte-order mark FF FE followed by AssistantDataHeaderText in UTF-16LE.
const std::string& AssistantDataHeader();

// The product's row, ended by "\r\n", with placeholders for the field quotes. Empty when the
// subject is empty or the type is neither 4 nor 5. A double quote in the subject is doubled.
std::string FormatPackageRow(const OfferRecord& record, int packageType);

// The whole file: placeholders resolved; type 4 the business-assistant header and the rows in
// UTF-16LE followed by one zero code unit, any other type the Taobao Assistant header and the
// rows in GBK.
std::string PackageFileBytes(std::string_view rowsText, int packageType);

} // namespace package
