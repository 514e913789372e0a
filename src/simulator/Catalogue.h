#pragma once
// The simulator's products: an offer.get answer for any numeric offer id, made up from the id
// so that every run sees the same products, and the pictures those answers name.

#include <string>

namespace simulator {

// The offer.get answer for `offerId`, with picture addresses on `host` ("127.0.0.1:PORT"),
// the main pictures' https:// on `secureHost` when there is one. Most answers are UTF-8; every
// fifth one is declared gb2312 and encoded in GBK.
std::string OfferAnswer(const std::string& offerId, const std::string& host,
                        const std::string& secureHost = {});

// An error answer carrying the gateway's `code` and `msg` under its root.
std::string ErrorAnswer(const std::string& code, const std::string& message);

// The bytes of the picture `name` (its path below /pic/, as GBK): a real picture for .jpg, .png
// and .gif names (see SamplePicture); for other names the magic bytes of the type the extension
// names, followed by the name. Every name has distinct content, except the "same-" names that
// repeat a picture on purpose.
std::string PictureBytes(const std::string& name);

} // namespace simulator
