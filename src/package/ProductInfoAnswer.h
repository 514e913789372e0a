#pragma once
// An answer of a JSON product operation read into its productInfo object or into an error.
//
// Numbers keep the text the answer gave them: the reader stores every JSON number as a string
// of its own digits, so "19.90" never becomes 19.9 on its way to the package.

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace package {

// Parses JSON with every number kept as the text it was written as. Nothing when the bytes are
// not one whole JSON value (not JSON, cut short, bytes after it).
std::shared_ptr<const nlohmann::json> ParseJsonKeepingNumbers(std::string_view bytes);

// A member of `object` as text: a string as it is, a number by its digits, true/false as words;
// empty when absent, null, or an object or array, or when `object` is no object.
std::string JsonText(const nlohmann::json& object, std::string_view name);
// A member that is an object or array; a shared null when absent or of another kind.
const nlohmann::json& JsonMember(const nlohmann::json& object, std::string_view name);

struct ProductInfoAnswer {
    enum class Kind {
        NoAnswer, // nothing came (time-out, no connection): treated like an empty offer answer
        Product,  // productInfo of the product asked for
        Error,    // the gateway or the operation refused, or the answer cannot be used
    };
    Kind kind = Kind::NoAnswer;
    std::shared_ptr<const nlohmann::json> product; // the productInfo object (Product only)
    std::string code;    // the gateway's or operation's code (UTF-8), may be empty
    std::string message; // UTF-8, may be empty

    bool isError() const { return kind == Kind::Error; }
};

// The answer's meaning. An HTTP status of 400 and above, an object with error_code / errorCode,
// "success": false, no productInfo object, or a productInfo of another product than `offerId`
// are errors; a body that is not JSON or is cut short is an error with code "" and a message
// saying so. `status` 0 with an empty body: no answer.
ProductInfoAnswer ReadProductInfoAnswer(int status, std::string_view body,
                                        const std::string& offerId);

} // namespace package
