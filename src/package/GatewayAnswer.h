#pragma once
// What the Open API gateway says when it refuses a request. Its error answers name a code and a
// message under their root: in the XML form as error_code and error_message (or code and msg),
// in the JSON form as the fields "error_code" and "error_message". The codes of refusals by the
// gateway itself begin with "gw.".

#include "xml/XmlDocument.h"

#include <atomic>
#include <string>
#include <string_view>

namespace package {

// The gateway's codes that the program explains.
inline constexpr std::string_view kAclDeclineCode = "gw.APIACLDecline"; // no permission for it
inline constexpr std::string_view kUnknownKeyCode = "gw.AppKeyNotFound";
inline constexpr std::string_view kMissingKeyCode = "gw.AppKeyMissing";
inline constexpr std::string_view kBadSignatureCode = "gw.SignatureInvalid";
inline constexpr std::string_view kMissingSignatureCode = "gw.SignatureMissing";
inline constexpr std::string_view kUnsupportedCode = "gw.APIUnsupported"; // no such interface

struct GatewayError {
    std::string code;    // empty when the answer is no error answer
    std::string message; // GBK
};

// The error of a loaded answer (XML form).
GatewayError ReadGatewayError(const xml::XmlDocument& answer);
// The error of an answer's bytes, XML or JSON.
GatewayError ReadGatewayError(std::string_view body);

// Counts a run's answers and those that refused the offer interface for want of permission, so
// that a run whose every answer was such a refusal can say what the user has to do. Workers
// note their answers at the same time.
class AclRefusalCount {
public:
    // An empty document (no answer came) is not counted.
    void note(const xml::XmlDocument& answer);
    bool everyAnswerRefused() const;

private:
    std::atomic<int> answers_{0};
    std::atomic<int> refusals_{0};
};

// The log message (GBK, ending in "\r\n") for a run whose every answer was a refusal for want
// of permission.
std::string AclRefusalAdvice();

} // namespace package
