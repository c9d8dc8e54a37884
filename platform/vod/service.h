// The VOD service configuration and the resolution of a vid-auth source into its
// stream (HTTPS GET <endpoint>/vod/<region>/playInfo). Any thread.
#pragma once

#include <string>

#include "vod/source.h"
#include "vod/types.h"

namespace vod {

struct ServiceConfig {
  std::string endpoint;  // scheme and host of the VOD service, no trailing "/"
  std::string appKey;    // identifies the application to the service
  std::string caFile;    // extra CA bundle that verifies the service; empty: the system's
};

// Reads the application file ("endpoint=..." and "appKey=..." lines; a relative
// name is looked up beside the running executable) and makes it the service
// configuration. The CA file setting is kept. False with a diagnostic when the
// file is missing or lacks an endpoint.
bool InitPrivateService(const std::string& file);
// The same, and sets the CA file that verifies the service's TLS certificate.
bool InitPrivateService(const std::string& file, const std::string& caFile);

// Makes the service's endpoint follow the program's configured host at run time: this
// endpoint replaces the file's, now and at every later InitPrivateService (the file
// keeps the rest). Empty gives the file's endpoint back from the next initialisation.
void SetServiceEndpoint(const std::string& endpoint);

// Parses the application file's text. False when no endpoint is given.
bool ParseServiceFile(const std::string& text, ServiceConfig& out);

// A copy of the current configuration; endpoint empty before initialisation.
ServiceConfig CurrentServiceConfig();

// Asks the service for the stream of a vid-auth source. On failure fills error.
bool ResolvePlayInfo(const VidAuthSource& source, MediaInfo& info, ErrorInfo& error);

}  // namespace vod
