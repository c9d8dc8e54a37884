// The VOD service of the demo school: play info for a video id and a play auth
// issued by the school's API, and the lesson media (HLS playlists, segments, keys
// and MP4 files) at signed addresses, with HTTP Range and validators. Test-only: /admin/vod/playauth issues a play auth.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "envelope.h"
#include "file_response.h"
#include "media_library.h"
#include "play_auth.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "url_signer.h"

namespace {

int64_t NowUnix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void JsonError(httplib::Response& res, int status, const std::string& code, const std::string& message) {
  res.status = status;
  res.set_content("{\"code\":" + JsonQuote(code) + ",\"message\":" + JsonQuote(message) + "}",
                  "application/json; charset=utf-8");
}

const char* ContentTypeOf(const std::string& name) {
  auto ends = [&](const char* ext) {
    std::string e = ext;
    return name.size() >= e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0;
  };
  if (ends(".m3u8")) return "application/vnd.apple.mpegurl";
  if (ends(".ts")) return "video/mp2t";
  if (ends(".mp4")) return "video/mp4";
  return "application/octet-stream";
}

// The prepared media a video plays; a video id no lesson has names a media folder of
// its own (media made beside the fixture's, as tests do).
std::string MediaOf(const ServerContext& ctx, const std::string& vid) {
  std::string media = ctx.school.MediaOfVideo(vid);
  return media.empty() ? vid : media;
}

bool FromLoopback(const httplib::Request& req) {
  return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

void RegisterVodRoutes(httplib::Server& server, ServerContext& ctx) {
  // GET /vod/<region>/playInfo?vid=...&playAuth=...
  server.Get(R"(/vod/([a-z0-9-]+)/playInfo)", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (req.get_header_value("X-Vod-App-Key").empty()) {
      JsonError(res, 401, "Forbidden.AppKey", "the application key is missing");
      return;
    }
    const std::string vid = req.get_param_value("vid");
    const std::string playAuth = req.get_param_value("playAuth");
    if (vid.empty() || playAuth.empty()) {
      JsonError(res, 400, "MissingParameter", "vid and playAuth are required");
      return;
    }
    if (!CheckPlayAuth(playAuth, vid, NowUnix(), ctx.playAuthSecret)) {
      JsonError(res, 403, "InvalidAuthInfo", "the play auth is invalid, expired or for another video");
      return;
    }
    auto media = FindLessonMedia(ctx.assetsDir, MediaOf(ctx, vid));
    if (!media) {
      JsonError(res, 404, "InvalidVideo.NotFound", "no video " + vid);
      return;
    }
    const std::string url = SignedUrl(ctx, "/vod/media/" + vid + "/index.m3u8");
    char duration[32];
    std::snprintf(duration, sizeof duration, "%.3f", media->durationSeconds);
    const std::string size = std::to_string(media->hlsBytes);
    std::string body = "{\"videoId\":" + JsonQuote(vid) + ",\"title\":" + JsonQuote("lesson " + vid) +
                       ",\"duration\":" + duration + ",\"size\":" + size + ",\"playUrl\":" + JsonQuote(url) +
                       ",\"tracks\":[{\"index\":0,\"format\":\"m3u8\",\"definition\":\"SD\",\"size\":" + size +
                       ",\"duration\":" + duration + ",\"url\":" + JsonQuote(url) + "}]}";
    res.set_content(body, "application/json; charset=utf-8");
  });

  // GET /vod/media/<vid>/<file>: playlists, segments, keys and the MP4 file, from the
  // prepared media the video plays; the MP4 is named after the video.
  // The address carries a token signed for the lesson's folder (see url_signer.h).
  server.Get(R"(/vod/media/([^/]+)/(?:[^/]+/)?([^/]+))", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!RequireSignedPath(ctx, req, res)) return;
    const std::string vid = req.matches[1];
    const std::string name = req.matches[2];
    const std::string mediaId = MediaOf(ctx, vid);
    const std::string folder = MediaFolder(ctx.assetsDir, mediaId);
    std::string path;
    if (name == vid + ".mp4") {
      // The encrypted lesson is served only as its encrypted segments.
      const auto media = FindLessonMedia(ctx.assetsDir, mediaId);
      if (media && !media->encrypted) path = media->mp4File;
      if (!media && !folder.empty()) path = folder + "/" + name;  // a folder without a playlist
    } else if (!folder.empty() && IsSafeMediaFileName(name) && name != mediaId + ".mp4") {
      path = folder + "/" + name;
    }
    if (path.empty() || !ServeDiskFile(req, res, path, ContentTypeOf(name))) {
      res.status = 404;
      res.set_content("Not Found", "text/plain");
    }
  });

  if (!ctx.admin) return;
  // GET /admin/vod/playauth?vid=...&ttl=SECONDS (negative: already expired)
  server.Get("/admin/vod/playauth", [&ctx](const httplib::Request& req, httplib::Response& res) {
    if (!FromLoopback(req)) {
      res.status = 403;
      res.set_content("forbidden", "text/plain");
      return;
    }
    const long long ttl = req.has_param("ttl") ? std::atoll(req.get_param_value("ttl").c_str()) : 3600;
    res.set_content(IssuePlayAuth(req.get_param_value("vid"), NowUnix() + ttl, ctx.playAuthSecret), "text/plain");
  });
}

const bool registered = RegisterRouteModule("vod", &RegisterVodRoutes);

}  // namespace
