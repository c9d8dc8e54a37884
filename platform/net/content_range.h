// Parsing of a Content-Range value, in both forms servers send: "bytes X-Y/N" for a
// part and "bytes */N" in a 416 answer. Some servers answer a 416 with "bytes X-Y/N"
// whose X lies past Y (the range asked for); only the syntax is checked here, and
// IsPart tells a usable part. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace net {

struct ContentRange {
  bool valid = false;
  std::int64_t first = -1;  // -1 for "*"
  std::int64_t last = -1;
  std::int64_t total = -1;  // -1 when the total is "*" (unknown)

  // A real part: first <= last, inside the total when it is known.
  bool IsPart() const { return valid && first >= 0 && first <= last && (total < 0 || last < total); }
};

ContentRange ParseContentRange(std::string_view value);

}  // namespace net
