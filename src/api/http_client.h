// The one HTTP(S) client of the program: form POSTs, GETs and the avatar upload over
// libcurl's easy interface, one fresh handle per transfer.
#pragma once

#include <string>

// Process-wide, created on first use (thread-safe). Every operation blocks its caller
// and owns its own easy handle, so any thread may call them in parallel. `verbose` is a
// debug switch: set it before transfers start, never while they run.
class HttpClient {
 public:
  static HttpClient& Instance();

  // True when libcurl completed the transfer (whatever the HTTP status); the body of
  // the answer is appended to reply. A failure writes "<url> curl ret:<code>" (the url
  // as RedactUrl shows it).
  bool Post(const std::string& url, const std::string& body, std::string& reply);
  bool Get(const std::string& url, std::string& reply);
  // Multipart upload of one part "file" holding the file at path.
  bool UploadFile(const std::string& url, const std::string& path, std::string& reply);

  bool verbose = false;

 private:
  HttpClient();
};

// url with the value of any "token" query parameter replaced by "***": how URLs appear
// in the log, so a login token is never written there.
std::string RedactUrl(const std::string& url);

// The shared transport policy (platform/net) with the CA file setting: no signals,
// TLS peer and host verification, http/https only, the stall limit, and the given
// connect time-out (0: libcurl's default).
void ApplyTransportOptions(void* curlEasyHandle, long connectTimeoutSeconds);
