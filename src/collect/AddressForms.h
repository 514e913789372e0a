#pragma once
// The forms of the marketplace's addresses that collection understands, as browsers show them
// today: http:// or https://, a shop address with or without its final "/".

#include <string>
#include <string_view>

namespace collect {

// The host of a shop or listing address: the text after "http://" or "https://" (letter case
// ignored) up to the next "/", "?" or "#" or the end, spaces around it removed. Empty when the
// address has neither beginning.
std::string ShopHostOf(std::string_view address);

// The log lines (GBK) that follow a refused address and say which forms are understood.
std::string ProductAddressForms();
std::string ShopAddressForms();
std::string CategoryAddressForms();

} // namespace collect
