// The headers of a transfer's last response that downloads act on, collected by a
// libcurl header callback. After a redirect or an interim answer only the final
// response's values remain. Used by the thread running the transfer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef void CURL;

namespace net {

struct ResponseHeaders {
  long status = 0;
  std::int64_t contentLength = -1;  // -1 when not announced
  std::string contentRange;
  std::string contentType;
  std::string etag;
  std::string lastModified;

  // Installs OnHeaderLine as the handle's header callback, filling this object.
  void Attach(CURL* curl);
  // One header line as libcurl delivers it (with its line end).
  void OnHeaderLine(const char* data, std::size_t n);
};

}  // namespace net
