// Encodings of request values: Base64 and the percent-encoding of form values.
#pragma once

#include <string>
#include <string_view>

// Standard alphabet with "=" padding, no line breaks.
std::string Base64Encode(std::string_view bytes);
// Letters, digits, "-", "_", "." and "~" are kept, a space becomes "+", every other
// byte "%XX" in upper-case hex. This is the application/x-www-form-urlencoded encoding
// of a value, so it also serves to put user-typed text into a form body.
std::string UrlEncode(std::string_view text);
