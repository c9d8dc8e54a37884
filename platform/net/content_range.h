// Parsing of a Content-Range value, in both forms servers send: "bytes X-Y/N" for a
// part and "bytes */N" in a 416 answer. Pure function, any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace net {

struct ContentRange {
  bool valid = false;
  std::int64_t first = -1;  // -1 for "*"
  std::int64_t last = -1;
  std::int64_t total = -1;  // -1 when the total is "*" (unknown)
};

ContentRange ParseContentRange(std::string_view value);

}  // namespace net
