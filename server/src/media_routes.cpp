// Play authorisations and download addresses of lesson videos, and the files behind
// them: stand-in lesson files, handouts (with Range; one kind without Content-Length), the
// pictures of the fixture and a large generated file for download benchmarks.
#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>

#include "envelope.h"
#include "file_response.h"
#include "generated_files.h"
#include "json_out.h"
#include "../vod/media_library.h"
#include "play_auth.h"
#include "profile_store.h"
#include "route_module.h"
#include "school.h"
#include "server_context.h"
#include "sessions.h"
#include "url_signer.h"

namespace {

constexpr size_t kFallbackVideoBytes = 2 * 1024 * 1024;
constexpr uint64_t kBenchFileBytes = 200ull * 1024 * 1024;
constexpr uint64_t kMaxGeneratedBytes = 1024ull * 1024 * 1024;

// The MP4 of the prepared media the video plays, assets/media/<media>/<media>.mp4;
// empty for an unknown video or media not made yet.
std::string VideoFile(const ServerContext& ctx, const std::string& vid) {
  const auto media = FindLessonMedia(ctx.assetsDir, ctx.school.MediaOfVideo(vid));
  std::error_code ec;
  return media && std::filesystem::exists(media->mp4File, ec) ? media->mp4File : std::string();
}

// Where the lesson file is downloaded: the video service's media folder once the media
// is made, else the generated stand-in. Both are named after the video.
std::string VideoPath(const ServerContext& ctx, const std::string& vid) {
  if (!VideoFile(ctx, vid).empty()) return "/vod/media/" + vid + "/" + vid + ".mp4";
  return "/files/video/" + vid + ".mp4";
}

uint64_t VideoSize(const ServerContext& ctx, const std::string& vid) {
  const std::string file = VideoFile(ctx, vid);
  std::error_code ec;
  const auto size = file.empty() ? 0 : std::filesystem::file_size(file, ec);
  return file.empty() || ec ? kFallbackVideoBytes : size;
}

void VodError(httplib::Response& res, int code, const std::string& msg) {
  JsonOut j;
  j.BeginObject().Key("code").Int(code).Key("msg").BeginObject().Field("msg", msg).EndObject().EndObject();
  res.set_content(j.Text(), "application/json; charset=utf-8");
}

void PlayAuth(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string vid = req.get_param_value("vid");
  if (!ctx.school.KnownVideo(vid)) return VodError(res, kCodeNotFound, "视频不存在");
  JsonOut j;
  j.BeginObject()
      .Key("code").Int(kCodeOk)
      .Key("msg").BeginObject().Field("msg", "success").EndObject()
      .Field("vid", vid)
      .Field("playauth", IssuePlayAuth(vid, NowUnix() + ctx.playAuthTtlSeconds, ctx.playAuthSecret))
      .EndObject();
  res.set_content(j.Text(), "application/json; charset=utf-8");
}

bool IsEncryptedLesson(const ServerContext& ctx, const std::string& vid) {
  const auto media = FindLessonMedia(ctx.assetsDir, ctx.school.MediaOfVideo(vid));
  return media && media->encrypted;
}

void PlayUri(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const std::string vid = req.get_param_value("vid");
  if (!ctx.school.KnownVideo(vid)) return VodError(res, kCodeNotFound, "视频不存在");
  // An encrypted lesson is only streamed with its keys, never handed out as one plain file.
  if (IsEncryptedLesson(ctx, vid)) return VodError(res, kCodeForbidden, "该视频已加密，仅支持在线播放");
  JsonOut j;
  j.BeginObject()
      .Key("code").Int(kCodeOk)
      .Key("msg").BeginObject().Field("msg", "success").EndObject()
      .Field("FileURL", SignedUrl(ctx, VideoPath(ctx, vid)))
      .Key("Size").Int(static_cast<int64_t>(VideoSize(ctx, vid)))
      .EndObject();
  res.set_content(j.Text(), "application/json; charset=utf-8");
}

// Content fixed by this program's code: the same bytes on every run, so the validators
// are too.
constexpr int64_t kGeneratedModified = 1767225600;  // 2026-01-01 00:00:00 UTC

FileBody GeneratedBody(uint64_t size, const char* type, const std::string& tag) {
  FileBody body;
  body.size = size;
  body.etag = MakeEtag(tag + ":" + std::to_string(size));
  body.modified = kGeneratedModified;
  body.contentType = type;
  body.read = [](uint64_t offset, size_t length, char* out) {
    FillStream(offset, length, out);
    return true;
  };
  return body;
}

// "2026-09-01 10:30:00" (UTC) as seconds since the epoch; the fallback when unreadable.
int64_t ParseFixtureTime(const std::string& text, int64_t fallback) {
  std::tm tm{};
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                  &tm.tm_sec) != 6) {
    return fallback;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&tm));
}

// The stand-in for a lesson whose media has not been made; real media is served by
// the video service under /vod/media/.
void ServeVideo(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  if (!RequireSignedPath(ctx, req, res)) return;
  const std::string vid = req.matches[1];
  if (!ctx.school.KnownVideo(vid) || !VideoFile(ctx, vid).empty() || IsEncryptedLesson(ctx, vid)) {
    res.status = 404;
    return;
  }
  ServeFileBody(req, res, GeneratedBody(kFallbackVideoBytes, "video/mp4", "video:" + vid));
}

void ServeHandout(ServerContext& ctx, const httplib::Request& req, httplib::Response& res, bool chunked) {
  if (!RequireSignedPath(ctx, req, res)) return;
  const SchoolHandout* h = ctx.school.FindHandout(req.matches[1]);
  if (h == nullptr || h->chunked != chunked) {
    res.status = 404;
    return;
  }
  auto pdf = std::make_shared<std::string>(MakeHandoutPdf("Handout " + h->id, static_cast<size_t>(h->kbytes) * 1024));
  FileBody body;
  body.size = pdf->size();
  body.etag = MakeEtag(*pdf);
  body.modified = ParseFixtureTime(h->last_time, kGeneratedModified);
  body.contentType = "application/pdf";
  body.chunked = chunked;
  body.read = [pdf](uint64_t offset, size_t length, char* out) {
    if (offset > pdf->size() || length > pdf->size() - offset) return false;
    std::memcpy(out, pdf->data() + offset, length);
    return true;
  };
  ServeFileBody(req, res, std::move(body));
}

// N bytes of the deterministic stream; "bench" is the benchmark's 200 MiB. A zero-length
// file answers at once with an empty body.
void ServeGenerated(const httplib::Request& req, httplib::Response& res) {
  const std::string name = req.matches[1];
  uint64_t size = kBenchFileBytes;
  if (name != "bench") {
    size = std::strtoull(name.c_str(), nullptr, 10);
    if (name.size() > 10 || size > kMaxGeneratedBytes) {
      res.status = 404;
      return;
    }
  }
  ServeFileBody(req, res, GeneratedBody(size, "application/octet-stream", "stream"));
}

void ServePicture(ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  const auto path = std::filesystem::path(ctx.sourceDir) / "fixtures" / (std::string(req.matches[1]) + ".png");
  if (!ServeDiskFile(req, res, path.string(), "image/png")) res.status = 404;
}

void RegisterMediaRoutes(httplib::Server& server, ServerContext& ctx) {
  server.Get("/api/Apibook/playAuth", [&ctx](const httplib::Request& req, httplib::Response& res) { PlayAuth(ctx, req, res); });
  server.Get("/api/Apibook/playUri", [&ctx](const httplib::Request& req, httplib::Response& res) { PlayUri(ctx, req, res); });
  server.Get(R"(/files/video/(?:[^/]+/)?([0-9a-zA-Z_-]+)\.mp4)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServeVideo(ctx, req, res); });
  server.Get(R"(/files/handouts/(?:[^/]+/)?([0-9a-zA-Z_-]+)\.pdf)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServeHandout(ctx, req, res, false); });
  server.Get(R"(/files/stream/(?:[^/]+/)?([0-9a-zA-Z_-]+)\.pdf)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServeHandout(ctx, req, res, true); });
  server.Get(R"(/files/big/(bench|[0-9]+)\.bin)", &ServeGenerated);
  server.Get(R"(/files/img/([a-z]+)\.png)",
             [&ctx](const httplib::Request& req, httplib::Response& res) { ServePicture(ctx, req, res); });
}

const bool registered = RegisterRouteModule("media", &RegisterMediaRoutes);

}  // namespace
