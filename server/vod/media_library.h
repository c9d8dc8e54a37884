// The demo school's lesson media made by scripts/prepare-media: one folder per
// video id under ASSETS/media, with an HLS rendition (index.m3u8 and its segments)
// and a downloadable MP4. Read-only, thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct LessonMedia {
  std::string vid;
  std::string folder;          // ASSETS/media/<vid>
  double durationSeconds = 0;  // sum of the playlist's segment durations
  int64_t hlsBytes = 0;        // playlist, segments and keys together
  int64_t mp4Bytes = 0;
  bool encrypted = false;      // segments under AES keys: the lesson is never served as plain MP4
};

// A video id as the media layout accepts it: letters, digits, "_" and "-".
bool IsSafeVideoId(const std::string& vid);
// A file name inside a lesson folder: no path, no leading dot.
bool IsSafeMediaFileName(const std::string& name);

// The lesson's media, or nothing when the id is unknown or its playlist missing.
std::optional<LessonMedia> FindLessonMedia(const std::string& assetsDir, const std::string& vid);
