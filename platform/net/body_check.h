// Tells a body that is plainly not a media file (an error page or an API reply in
// HTML, JSON or plain text) from the file a download expects. Pure function.
#pragma once

#include <cstddef>
#include <string_view>

namespace net {

// contentType is the response's Content-Type (may be empty); head is the start of
// the body. True when the body is text where binary media was expected.
bool IsPlainlyNotMedia(std::string_view contentType, std::string_view head);

}  // namespace net
