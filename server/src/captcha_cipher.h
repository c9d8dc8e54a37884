// The mobile number of the captcha request: percent-encoded Base64 of AES-128-ECB
// cipher text under the shared key.
#pragma once

#include <optional>
#include <string>

// value is the form parameter as already decoded once by the form parser; it still
// carries the client's second percent-encoding. Empty optional when it is malformed.
std::optional<std::string> DecryptMobile(const std::string& value, const std::string& key);
// Percent-decoding without "+" to space; nullopt on a bad escape.
std::optional<std::string> PercentDecode(const std::string& text);
