// Shared libcurl set-up of every transfer.
#include "net/transport.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

void EnsureCurlGlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_ALL); });
}

void ApplyTransportPolicy(CURL* curl, const TransportPolicy& policy) {
  EnsureCurlGlobalInit();
  // Transfers run on worker threads: no signals for name resolution time-outs.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!policy.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, policy.caFile.c_str());
  // URLs come from servers: never let one reach a local file or another protocol,
  // neither directly nor through a redirect.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  if (policy.connectTimeoutSeconds > 0)
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, policy.connectTimeoutSeconds);
  // Without a stall limit a server that stops sending holds the calling thread forever.
  if (policy.stallSeconds > 0) {
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, policy.stallSeconds);
  }
}

}  // namespace net
