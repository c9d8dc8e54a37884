// The demo school's lesson media made by scripts/prepare-media: one folder per
// prepared media under ASSETS/media, with an HLS rendition (index.m3u8 and its
// segments) and a downloadable MP4. Many lessons' video ids play one media (the
// fixture's lesson "media"). Read-only, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LessonMedia {
  std::string id;              // the media's name, as the fixture's lessons give it
  std::string folder;          // ASSETS/media/<id>
  std::string mp4File;         // folder/<id>.mp4
  double durationSeconds = 0;  // sum of the playlist's segment durations
  int64_t hlsBytes = 0;        // playlist, segments and keys together
  int64_t mp4Bytes = 0;
  bool encrypted = false;      // segments under AES keys: the lesson is never served as plain MP4
};

// A video or media id as the media layout accepts it: letters, digits, "_" and "-".
bool IsSafeVideoId(const std::string& vid);
// A file name inside a lesson folder: no path, no leading dot.
bool IsSafeMediaFileName(const std::string& name);

// ASSETS/media/<mediaId>, or empty when the name is unsafe.
std::string MediaFolder(const std::string& assetsDir, const std::string& mediaId);
// The prepared media named mediaId, or nothing when the name is unsafe or its playlist
// missing.
std::optional<LessonMedia> FindLessonMedia(const std::string& assetsDir, const std::string& mediaId);
