// The VOD service configuration and play-info resolution.
#include "vod/service.h"

#include <rapidjson/document.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>

#include "vod/http.h"
#include "win/diag.h"

namespace vod {

namespace {

// The override is kept apart from gConfig so each later InitPrivateService can put it back over
// the file's endpoint.
std::mutex gMutex;
ServiceConfig gConfig;  // guarded by gMutex
std::string gEndpointOverride;  // guarded by gMutex

// Strips spaces, tabs, CR and LF from both ends, so "  appKey = k\r" becomes "appKey = k". A line
// of only whitespace gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// readlink does not add a terminator, so its byte count builds the string. When /proc/self/exe
// cannot be read, or the path has no slash, "." is used. For example, "/opt/app/bin/player" gives
// "/opt/app/bin".
std::string ExecutableFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool LoadFile(const std::string& file, ServiceConfig& out) {
  // An absolute name is used as it is. A relative one is taken beside the executable, not from the
  // working directory.
  std::string path = (!file.empty() && file[0] == '/') ? file : ExecutableFolder() + "/" + file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    win::Diag(win::DiagLevel::Error, "vod: cannot read application file " + path);
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // ParseServiceFile leaves out untouched when it fails, so a rejected file changes nothing.
  if (!ParseServiceFile(text.str(), out)) {
    win::Diag(win::DiagLevel::Error, "vod: application file without endpoint: " + path);
    return false;
  }
  return true;
}

// Null for a non-object as well as for a missing name, so callers may pass any value, such as a
// track entry that is not an object.
const rapidjson::Value* Member(const rapidjson::Value& obj, const char* name) {
  if (!obj.IsObject()) return nullptr;
  auto it = obj.FindMember(name);
  return it == obj.MemberEnd() ? nullptr : &it->value;
}

// A missing member, or one that is not a string, reads as empty.
std::string StringOf(const rapidjson::Value& obj, const char* name) {
  const auto* v = Member(obj, name);
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : std::string();
}

// A missing member, or one that is not a number, reads as 0, so an absent duration or size becomes
// 0.
double NumberOf(const rapidjson::Value& obj, const char* name) {
  const auto* v = Member(obj, name);
  return v && v->IsNumber() ? v->GetDouble() : 0.0;
}

// The region goes unescaped into the URL path, so only 1 to 64 lowercase letters, digits and
// hyphens pass. "eu-west-1" passes; "EU", "a/b" and "" fail.
bool ValidRegion(const std::string& region) {
  if (region.empty() || region.size() > 64) return false;
  for (char c : region) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

}  // namespace

bool ParseServiceFile(const std::string& text, ServiceConfig& out) {
  std::istringstream lines(text);
  std::string line;
  ServiceConfig parsed;
  // Comment lines and lines without '=' are skipped. The split is at the first '=', so a value may
  // itself contain '='. If a key appears twice, the later line wins.
  while (std::getline(lines, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (key == "endpoint") {
      while (!value.empty() && value.back() == '/') value.pop_back();
      parsed.endpoint = value;
    } else if (key == "appKey") {
      parsed.appKey = value;
    }
  }
  // Parsing goes into a local first so a file without an endpoint leaves out unchanged.
  if (parsed.endpoint.empty()) return false;
  out.endpoint = parsed.endpoint;
  out.appKey = parsed.appKey;
  return true;
}

bool InitPrivateService(const std::string& file) {
  ServiceConfig loaded;
  if (!LoadFile(file, loaded)) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  // An endpoint set through SetServiceEndpoint wins over the file's. The appKey always comes from
  // the file.
  gConfig.endpoint = gEndpointOverride.empty() ? loaded.endpoint : gEndpointOverride;
  gConfig.appKey = loaded.appKey;
  return true;
}

// An empty value clears the override but leaves the current endpoint as it is until the next
// InitPrivateService.
void SetServiceEndpoint(const std::string& endpoint) {
  std::string value = endpoint;
  while (!value.empty() && value.back() == '/') value.pop_back();
  std::lock_guard<std::mutex> lock(gMutex);
  gEndpointOverride = value;
  if (!value.empty()) gConfig.endpoint = value;
}

// The CA file is stored before loading, so it is kept even when the file cannot be read.
bool InitPrivateService(const std::string& file, const std::string& caFile) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    gConfig.caFile = caFile;
  }
  return InitPrivateService(file);
}

// Returns a copy taken under the lock, so a caller can use it during a slow request without
// holding gMutex.
ServiceConfig CurrentServiceConfig() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gConfig;
}

// Checks configuration, vid, play auth and region before any network request. Each check fills
// error with its own code.
bool ResolvePlayInfo(const VidAuthSource& source, MediaInfo& info, ErrorInfo& error) {
  ServiceConfig config = CurrentServiceConfig();
  if (config.endpoint.empty()) {
    error = {kErrorServiceNotInitialized, "VOD service not initialised"};
    return false;
  }
  if (source.vid().empty()) {
    error = {kErrorInvalidArgument, "empty video id"};
    return false;
  }
  if (source.playAuth().empty()) {
    error = {kErrorPlayAuthRejected, "empty play auth"};
    return false;
  }
  if (!ValidRegion(source.region())) {
    error = {kErrorInvalidArgument, "invalid region \"" + source.region() + "\""};
    return false;
  }
  // vid and playAuth are escaped. The region needs no escaping, since ValidRegion only lets
  // through URL-safe characters.
  std::string url = config.endpoint + "/vod/" + source.region() + "/playInfo?vid=" +
                    EscapeQueryValue(source.vid()) + "&playAuth=" + EscapeQueryValue(source.playAuth());
  std::string header = config.appKey.empty() ? std::string() : "X-Vod-App-Key: " + config.appKey;
  HttpReply reply = HttpGet(url, config.caFile, 1 << 20, header);
  // Status 0 means no HTTP answer came at all; reply.error then carries the reason.
  if (reply.status == 0) {
    error = {kErrorNetwork, "VOD service unreachable: " + reply.error};
    return false;
  }
  rapidjson::Document doc;
  doc.Parse(reply.body.c_str(), reply.body.size());
  // The JSON is parsed before the status is checked, so an error reply can supply its code and
  // message. A body that is not a JSON object fails the same way at any status.
  if (doc.HasParseError() || !doc.IsObject()) {
    error = {kErrorServiceReply,
             "VOD service answered HTTP " + std::to_string(reply.status) + " without JSON"};
    return false;
  }
  if (reply.status != 200) {
    std::string code = StringOf(doc, "code");
    std::string message = StringOf(doc, "message");
    // 401, 403 and 404 count as a rejected play auth or video; any other status is an unusable
    // reply. A 403 with code "X" and message "m" yields "VOD service refused the video (403 X):
    // m".
    bool rejected = reply.status == 401 || reply.status == 403 || reply.status == 404;
    error = {rejected ? kErrorPlayAuthRejected : kErrorServiceReply,
             "VOD service refused the video (" + std::to_string(reply.status) +
                 (code.empty() ? "" : " " + code) + ")" + (message.empty() ? "" : ": " + message)};
    return false;
  }
  MediaInfo parsed;
  parsed.videoId = StringOf(doc, "videoId");
  parsed.title = StringOf(doc, "title");
  // Seconds are turned into truncated milliseconds: 12.5 gives 12500.
  parsed.durationMs = static_cast<std::int64_t>(NumberOf(doc, "duration") * 1000.0);
  const auto* tracks = Member(doc, "tracks");
  if (tracks && tracks->IsArray()) {
    for (const auto& t : tracks->GetArray()) {
      TrackInfo track;
      track.index = static_cast<int>(NumberOf(t, "index"));
      track.format = StringOf(t, "format");
      track.definition = StringOf(t, "definition");
      track.size = static_cast<std::int64_t>(NumberOf(t, "size"));
      track.durationMs = static_cast<std::int64_t>(NumberOf(t, "duration") * 1000.0);
      // Track URLs are resolved against the playInfo URL, so relative ones work. Tracks left
      // without a URL are dropped.
      track.url = ResolveUrl(url, StringOf(t, "url"));
      if (!track.url.empty()) parsed.tracks.push_back(track);
    }
  }
  // Without usable tracks, a top-level playUrl becomes one m3u8 track with index 0 and the video's
  // duration.
  if (parsed.tracks.empty()) {
    std::string playUrl = ResolveUrl(url, StringOf(doc, "playUrl"));
    if (!playUrl.empty()) {
      TrackInfo track;
      track.format = "m3u8";
      track.size = static_cast<std::int64_t>(NumberOf(doc, "size"));
      track.durationMs = parsed.durationMs;
      track.url = playUrl;
      parsed.tracks.push_back(track);
    }
  }
  if (parsed.tracks.empty()) {
    error = {kErrorServiceReply, "VOD service reply names no stream"};
    return false;
  }
  // The requested vid stands in when the reply names no videoId.
  if (parsed.videoId.empty()) parsed.videoId = source.vid();
  // info is only written on success; every failure path leaves it untouched.
  info = std::move(parsed);
  return true;
}

}  // namespace vod
