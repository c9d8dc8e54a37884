// Lesson media lookup.
#include "media_library.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

bool IsSafeVideoId(const std::string& vid) {
  // Allows 1 to 128 ASCII letters, digits, "_" or "-". With no dot or slash, the id cannot step
  // out of ASSETS/media.
  if (vid.empty() || vid.size() > 128) return false;
  for (char c : vid) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
      return false;
    }
  }
  return true;
}

bool IsSafeMediaFileName(const std::string& name) {
  // Dots are allowed but not first, and ".." never appears. For example "seg.01.ts" passes, while
  // ".key" and "a..b" fail.
  if (name.empty() || name.size() > 128 || name[0] == '.') return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.')) {
      return false;
    }
  }
  return name.find("..") == std::string::npos;
}

std::string MediaFolder(const std::string& assetsDir, const std::string& mediaId) {
  // An empty result marks an unsafe id, and callers test for emptiness before building paths.
  return IsSafeVideoId(mediaId) ? assetsDir + "/media/" + mediaId : std::string();
}

std::optional<LessonMedia> FindLessonMedia(const std::string& assetsDir, const std::string& mediaId) {
  if (!IsSafeVideoId(mediaId)) return std::nullopt;
  LessonMedia media;
  media.id = mediaId;
  media.folder = MediaFolder(assetsDir, mediaId);
  media.mp4File = media.folder + "/" + mediaId + ".mp4";
  std::ifstream playlist(media.folder + "/index.m3u8");
  // A folder without a readable index.m3u8 counts as no media at all, even when the MP4 exists.
  if (!playlist) return std::nullopt;
  std::error_code ec;
  // hlsBytes starts from the playlist's own size; the segments and keys are added below.
  media.hlsBytes = static_cast<int64_t>(fs::file_size(media.folder + "/index.m3u8", ec));
  std::string line;
  while (std::getline(playlist, line)) {
    // The carriage return is stripped so playlists with CRLF line ends parse like LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("#EXTINF:", 0) == 0) {
      // "#EXTINF:" is 8 characters, and strtod reads the number after it. For example
      // "#EXTINF:4.004," adds 4.004 seconds.
      media.durationSeconds += std::strtod(line.c_str() + 8, nullptr);
    } else if (!line.empty() && line[0] != '#' && IsSafeMediaFileName(line)) {
      auto size = fs::file_size(media.folder + "/" + line, ec);
      if (!ec) media.hlsBytes += static_cast<int64_t>(size);
    } else if (line.rfind("#EXT-X-KEY:", 0) == 0) {
      // Any key method other than NONE marks the media encrypted. The quoted URI, when it is a
      // plain file name, adds the key file's size.
      if (line.find("METHOD=NONE") == std::string::npos) media.encrypted = true;
      auto uri = line.find("URI=\"");
      auto end = uri == std::string::npos ? uri : line.find('"', uri + 5);
      if (end != std::string::npos) {
        std::string name = line.substr(uri + 5, end - uri - 5);
        auto size = IsSafeMediaFileName(name) ? fs::file_size(media.folder + "/" + name, ec) : 0;
        if (!ec) media.hlsBytes += static_cast<int64_t>(size);
      }
    }
  }
  auto mp4 = fs::file_size(media.mp4File, ec);
  // mp4Bytes is 0 when the MP4 file is absent.
  media.mp4Bytes = ec ? 0 : static_cast<int64_t>(mp4);
  return media;
}
