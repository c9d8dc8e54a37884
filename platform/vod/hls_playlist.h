// Reading an HLS playlist and writing its local copy: which lines name media
// (segments, keys, initialisation sections), safe local file names for them, and
// the playlist rewritten to those names. Pure functions, any thread.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace vod {

enum class HlsRefKind { Segment, Key, Map };

// One URI of a media playlist: a segment line, or the URI="..." of a key or map tag.
struct HlsRef {
  HlsRefKind kind = HlsRefKind::Segment;
  std::size_t line = 0;  // index into HlsPlaylist::lines
  std::string uri;       // as written in the playlist
};

struct HlsPlaylist {
  std::vector<std::string> lines;  // without line ends
  bool isMaster = false;
  std::vector<std::string> variants;  // master only: variant playlist URIs in order
  std::vector<HlsRef> refs;           // media only, in playlist order
  double durationSeconds = 0;         // sum of the #EXTINF durations
  std::size_t segmentCount = 0;
};

// False with a reason when the text is not an HLS playlist this layer can fetch
// (no #EXTM3U header, byte-range segments, a media playlist without segments).
bool ParseHlsPlaylist(const std::string& text, HlsPlaylist& out, std::string& error);

// The local file name for a playlist URI: a segment or map URI that is a plain file
// name ([A-Za-z0-9_][A-Za-z0-9._-]*, no "..", a media extension) stays as it is;
// everything else gets a generated name ("seg_00007.ts", "key_1.key", "init_0.mp4").
// Never a path; unique within taken, to which it is added.
std::string LocalNameFor(const HlsRef& ref, std::size_t ordinal, std::set<std::string>& taken);

// The playlist with every ref's URI replaced by localNames[i] (same order as refs).
std::string RewritePlaylist(const HlsPlaylist& playlist, const std::vector<std::string>& localNames);

}  // namespace vod
