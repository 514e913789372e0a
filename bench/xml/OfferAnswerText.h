#pragma once
// A realistic offer.get answer of about 200 KB in UTF-8, built the same way every time: a long
// HTML description in CDATA, main pictures, many product features, price ranges, colour SKUs
// with size children and colour pictures.

#include <string>

namespace xml_bench {

// `pugixmlNames` spells the colour-picture elements "c3216" instead of "3216", which pugixml
// refuses as a name, so that pugixml can parse the whole answer.
std::string OfferAnswerText(bool pugixmlNames = false);

// The path prefix of the offer's fields.
inline const std::string kToReturn = "rsp/Responses/Response/Result/result/toReturn";

} // namespace xml_bench
