#pragma once
// What the window and its page-loader process (tallowmere-page-loader) say to each other over
// the loader's standard input and output. A message is a list of byte strings; on the pipe it
// is its length in decimal digits, a line feed and then its fields, each written the same way,
// the first field being the protocol's version (kWireVersion): a message of another version,
// or longer than kLongestMessage, breaks the conversation. Every message carries, in its second
// field after the version, the cookies the sender's side changed since its last message, so the
// loader's browser and the engine's requests keep one cookie jar. The window takes only cookies
// of the site of the page it asked for (net::CookieWithinSite).
//
// The window asks and the loader answers, one message at a time:
//   navigate <address>              -> ok
//   state                           -> state <complete 0|1> <busy 0|1> <location>
//   serialise own|other             -> document <bytes, GBK; empty for none>
//   release                         -> ok        (the loader ends at the end of its input)

#include "net/CookieStore.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui::page_loader {

using Fields = std::vector<std::string>;

// Changes whenever a message's fields change meaning.
inline constexpr std::string_view kWireVersion = "tallowmere-page-loader 1";
// The longest message on the pipe: a listing page's serialisation with room to spare. A page
// longer than that is answered as none.
inline constexpr std::size_t kLongestMessage = 8u * 1024 * 1024;

// The fields as one string, and back; nothing for a string that is not a whole list.
std::string EncodeFields(const Fields& fields);
std::optional<Fields> DecodeFields(std::string_view encoded);

// One message as it goes on the pipe, its version in front.
std::string Frame(const Fields& fields);

// Takes one whole message off the front of `buffer`, without its version. Nothing while the
// message is incomplete; `broken` is set when the buffer cannot be a message of this version at
// all (its announced length is past kLongestMessage, or it is of another version).
std::optional<Fields> TakeFrame(std::string& buffer, bool& broken);

// Cookies by domain, path and name, as both sides key them.
using CookieMap = std::map<std::string, net::StoredCookie>;
CookieMap ByKey(const std::vector<net::StoredCookie>& cookies);

// What changed from `before` to `now`: new and changed cookies, and each removed one as expired.
std::string EncodeCookieChanges(const CookieMap& before, const CookieMap& now);
// Every cookie of `now`, as changes from nothing.
std::string EncodeCookies(const CookieMap& now);
// The changes as written; nothing when they cannot be read.
std::optional<std::vector<net::StoredCookie>> DecodeCookieChanges(std::string_view encoded);
// Takes the changes into `map`: an expired cookie leaves it, any other is put in.
void MergeCookieChanges(CookieMap& map, const std::vector<net::StoredCookie>& changes);

} // namespace gui::page_loader
