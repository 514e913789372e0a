/*
 * Turns the body of a JSON product operation into a ProductInfoAnswer. ParseJsonKeepingNumbers
 * drives nlohmann's SAX parser with NumbersAsTextReader, which builds the tree itself and stores
 * each number as a string. JsonText reads only strings and booleans, so it still yields numbers by
 * their digits. ReadProductInfoAnswer first sorts out no answer and the refusals. It then checks
 * that productInfo belongs to the product asked for and hands it out through a pointer that shares
 * ownership of the whole parsed document.
 */
#include "package/ProductInfoAnswer.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace package {
namespace {

using nlohmann::json;

// Builds the document as nlohmann's own DOM reader does, but stores every number as the text
// it was written as.
class NumbersAsTextReader : public nlohmann::json_sax<json> {
public:
    bool null() override { return put(nullptr); }
    bool boolean(bool value) override { return put(value); }
    // Integers come back through std::to_string of the parsed value, and floats keep the lexer's
    // own text, so 19.90 stays "19.90" rather than 19.9.
    bool number_integer(number_integer_t value) override { return put(std::to_string(value)); }
    bool number_unsigned(number_unsigned_t value) override { return put(std::to_string(value)); }
    bool number_float(number_float_t, const string_t& text) override { return put(text); }
    bool string(string_t& value) override { return put(std::move(value)); }
    // Returning false here or from parse_error ends the parse, sax_parse then reports failure, and
    // the caller gets nullptr.
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    json take() { return std::move(root_); }

private:
    // Pointers to the open containers stay valid: a container only grows while it is the
    // innermost open one, and then no pointer to its elements is held.
    json* place(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        // Under an object the value goes to the last key seen, so for a repeated key the later
        // member overwrites the earlier one.
        json& member = parent[key_];
        member = std::move(value);
        return &member;
    }
    bool put(json value) {
        place(std::move(value));
        return true;
    }
    bool open(json container) {
        open_.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    json root_;
    std::vector<json*> open_;
    std::string key_;
};

const json& NullJson() {
    static const json null;
    return null;
}

// True only for an explicit false, either the boolean or the string "false"; an absent member or
// any other value is not a refusal.
bool IsFalse(const json& object, std::string_view name) {
    const auto found = object.find(std::string(name));
    if (found == object.end())
        return false;
    return (found->is_boolean() && !found->get<bool>()) ||
           (found->is_string() && found->get_ref<const std::string&>() == "false");
}

std::string FirstText(const json& object, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
        std::string text = JsonText(object, name);
        if (!text.empty())
            return text;
    }
    return {};
}

ProductInfoAnswer Error(std::string code, std::string message) {
    ProductInfoAnswer answer;
    answer.kind = ProductInfoAnswer::Kind::Error;
    answer.code = std::move(code);
    answer.message = std::move(message);
    return answer;
}

} // namespace

std::shared_ptr<const json> ParseJsonKeepingNumbers(std::string_view bytes) {
    NumbersAsTextReader reader;
    // The final true makes the parse strict, so bytes left after the value, as in {}x, fail it
    // too.
    if (!json::sax_parse(bytes.begin(), bytes.end(), &reader, json::input_format_t::json, true))
        return nullptr;
    return std::make_shared<const json>(reader.take());
}

std::string JsonText(const json& object, std::string_view name) {
    if (!object.is_object())
        return {};
    const auto found = object.find(std::string(name));
    if (found == object.end())
        return {};
    if (found->is_string())
        return found->get<std::string>();
    if (found->is_boolean())
        return found->get<bool>() ? "true" : "false";
    return {};
}

const json& JsonMember(const json& object, std::string_view name) {
    if (!object.is_object())
        return NullJson();
    const auto found = object.find(std::string(name));
    if (found == object.end() || !(found->is_object() || found->is_array()))
        return NullJson();
    return *found;
}

ProductInfoAnswer ReadProductInfoAnswer(int status, std::string_view body,
                                        const std::string& offerId) {
    // Only status 0 together with an empty body returns the default NoAnswer; a 200 with an empty
    // body fails to parse and becomes an Error.
    if (status == 0 && body.empty())
        return {};
    // Used only when the body names no code, e.g. status 503 with {} gives an Error with code
    // "HTTP 503".
    const std::string statusCode = status >= 400 ? "HTTP " + std::to_string(status) : "";
    const std::shared_ptr<const json> document = ParseJsonKeepingNumbers(body);
    if (!document || !document->is_object())
        return Error(statusCode, "the answer is not a whole JSON object");
    const json& answer = *document;
    std::string code = FirstText(answer, {"error_code", "errorCode"});
    std::string message = FirstText(answer, {"error_message", "errorMsg", "message"});
    const bool refused = IsFalse(answer, "success");
    // The plain code member counts only together with success false; a body {"code":"X"} without
    // it goes on to the productInfo check.
    if (code.empty() && refused)
        code = JsonText(answer, "code");
    if (!code.empty() || refused || status >= 400)
        return Error(code.empty() ? statusCode : code, message);

    const json& product = JsonMember(answer, "productInfo");
    if (!product.is_object())
        return Error({}, "the answer carries no productInfo");
    const std::string productId = JsonText(product, "productID");
    // productID is text even when the answer wrote it as a number, and it must equal offerId
    // exactly, so an answer for another product is never taken.
    if (productId != offerId)
        return Error({}, "the answer is for product " + productId + ", not " + offerId);
    ProductInfoAnswer read;
    read.kind = ProductInfoAnswer::Kind::Product;
    // The product object, which keeps the whole document alive behind it.
    read.product = std::shared_ptr<const json>(document, &product);
    return read;
}

} // namespace package
