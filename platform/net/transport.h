// The transport policy every libcurl transfer of the client applies: libcurl's
// global state set up once, TLS verification with an optional CA bundle, http and
// https only, a connect time-out and a stall limit. Any thread.
#pragma once

#include <string>

typedef void CURL;

namespace net {

// A transfer that receives nothing for this long fails with CURLE_OPERATION_TIMEDOUT.
constexpr long kStallSeconds = 30;

struct TransportPolicy {
  std::string caFile;                  // extra CA bundle; empty: the system's
  long connectTimeoutSeconds = 30;     // 0 leaves libcurl's default
  long stallSeconds = kStallSeconds;   // 0 turns the stall limit off
};

// Initialises libcurl's global state once per process (thread-safe).
void EnsureCurlGlobalInit();

// Sets the policy's options on an easy handle; also initialises libcurl when needed.
void ApplyTransportPolicy(CURL* curl, const TransportPolicy& policy);

}  // namespace net
