// HLS playlist reading and rewriting.
#include "vod/hls_playlist.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vod {

namespace {

// rfind with start position 0 can only match at index 0, so this is a prefix test that never scans
// the rest of the string.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Position and length of the quoted URI="..." value inside a tag line, npos when absent.
std::pair<std::size_t, std::size_t> UriAttribute(const std::string& line) {
  // The search begins after the tag's colon, so the tag name itself is never taken for an
  // attribute; a line without a colon has no attribute list and yields npos.
  std::size_t colon = line.find(':');
  std::size_t pos = colon == std::string::npos ? std::string::npos : line.find("URI=\"", colon);
  // Only a whole attribute name counts (not e.g. "XURI=").
  while (pos != std::string::npos && line[pos - 1] != ':' && line[pos - 1] != ',') {
    // Keeps searching from the next position: in KEY:METHOD=AES-128,XURI="a",URI="k" the first hit
    // follows 'X' and is skipped, and the second follows ',' and is taken. pos is always past the
    // colon, so pos - 1 is a valid index.
    pos = line.find("URI=\"", pos + 1);
  }
  if (pos == std::string::npos) return {std::string::npos, 0};
  // 5 is the length of URI=" so start is the first character of the value.
  std::size_t start = pos + 5;
  std::size_t end = line.find('"', start);
  // An unterminated quote counts as no attribute at all.
  if (end == std::string::npos) return {std::string::npos, 0};
  return {start, end - start};
}

// Extensions a player accepts for local media files (its default list for local
// playlists); anything else gets a generated name.
bool MediaExtension(const std::string& ext) {
  // Matching is exact and case-sensitive: ".TS" or ".Mp4" is not accepted and leads to a generated
  // name or the fallback.
  static const char* const kExtensions[] = {".ts",  ".aac", ".m4s", ".mp4",  ".m4a", ".m4v", ".mp3",
                                            ".mpg", ".mpeg", ".ac3", ".eac3", ".mp2", ".mkv"};
  for (const char* e : kExtensions) {
    if (ext == e) return true;
  }
  return false;
}

std::string ExtensionPart(const std::string& name) {
  // Only the last dot counts: "a.b.ts" gives ".ts". A name without a dot gives an empty string,
  // which MediaExtension rejects.
  std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// A media file name kept as it is: plain characters, no path, a media extension.
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 120) return false;
  // ".." is refused anywhere in the name, so "a..ts" fails even though it holds no slash.
  if (name.find("..") != std::string::npos) return false;
  // name is non-empty here; a first character that is a letter, digit or '_' means a kept name
  // never starts with '.' or '-'.
  char first = name[0];
  bool firstOk = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') ||
                 (first >= '0' && first <= '9') || first == '_';
  if (!firstOk) return false;
  // '/' is not in the allowed set, so a kept name can never reach outside the save folder.
  for (char c : name) {
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  return MediaExtension(ExtensionPart(name));
}

// The media extension of the URI's last path element, or the fallback.
std::string ExtensionOf(const std::string& uri, const char* fallback) {
  std::string path = uri.substr(0, uri.find_first_of("?#"));
  std::size_t slash = path.rfind('/');
  std::string ext = ExtensionPart(slash == std::string::npos ? path : path.substr(slash + 1));
  return MediaExtension(ext) ? ext : fallback;
}

}  // namespace

bool ParseHlsPlaylist(const std::string& text, HlsPlaylist& out, std::string& error) {
  HlsPlaylist pl;
  // Lines are split on '\n' and any trailing '\r' is dropped, so CRLF files parse the same. Empty
  // lines are kept, so each HlsRef::line stays a valid index for RewritePlaylist.
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pl.lines.push_back(line);
  }
  std::size_t first = 0;
  // Three leading marker bytes are erased from the first line so the header test below sees
  // "#EXTM3U" at index 0.
  if (!pl.lines.empty() && StartsWith(pl.lines[0], "\xEF\xBB\xBF")) pl.lines[0].erase(0, 3);
  if (pl.lines.empty() || !StartsWith(pl.lines[first], "#EXTM3U")) {
    error = "not an HLS playlist (no #EXTM3U header)";
    return false;
  }
  // Set by a STREAM-INF tag: the next non-empty, non-tag line is that variant's URI, not a
  // segment.
  bool expectVariant = false;
  for (std::size_t i = 1; i < pl.lines.size(); ++i) {
    const std::string& l = pl.lines[i];
    if (l.empty()) continue;
    if (l[0] == '#') {
      if (StartsWith(l, "#EXT-X-STREAM-INF")) {
        pl.isMaster = true;
        expectVariant = true;
      } else if (StartsWith(l, "#EXT-X-BYTERANGE")) {
        error = "byte-range segments are not supported";
        return false;
      } else if (StartsWith(l, "#EXTINF:")) {
        // strtod reads the leading number after the 8-character prefix: "#EXTINF:9.009," adds
        // 9.009; text that is not a number adds 0.
        pl.durationSeconds += std::strtod(l.c_str() + 8, nullptr);
      } else if (StartsWith(l, "#EXT-X-KEY:") || StartsWith(l, "#EXT-X-MAP:")) {
        // A key tag without URI (for example METHOD=NONE) is passed over; only a map tag without
        // one is an error.
        auto [pos, len] = UriAttribute(l);
        if (pos != std::string::npos) {
          HlsRefKind kind = StartsWith(l, "#EXT-X-KEY:") ? HlsRefKind::Key : HlsRefKind::Map;
          pl.refs.push_back({kind, i, l.substr(pos, len)});
        } else if (StartsWith(l, "#EXT-X-MAP:")) {
          error = "#EXT-X-MAP without URI";
          return false;
        }
      }
      // Any other tag is ignored.
      continue;
    }
    if (expectVariant) {
      pl.variants.push_back(l);
      expectVariant = false;
    } else {
      pl.refs.push_back({HlsRefKind::Segment, i, l});
      ++pl.segmentCount;
    }
  }
  // One STREAM-INF makes the whole playlist a master: refs and segments gathered from other lines
  // are dropped, so refs belong only to media playlists.
  if (pl.isMaster) {
    pl.refs.clear();
    pl.segmentCount = 0;
    if (pl.variants.empty()) {
      error = "master playlist without variants";
      return false;
    }
  } else if (pl.segmentCount == 0) {
    error = "playlist without segments";
    return false;
  }
  // out is assigned only on success, so after a failure the caller's playlist is left as it was.
  out = std::move(pl);
  return true;
}

std::string LocalNameFor(const HlsRef& ref, std::size_t ordinal, std::set<std::string>& taken) {
  // Keys always get a generated name: the player opens local keys only with the
  // ".key" extension.
  if (ref.kind != HlsRefKind::Key && PlainName(ref.uri) && !taken.count(ref.uri)) {
    // The plain URI joins taken, so a later ref with the same plain name gets a generated one.
    taken.insert(ref.uri);
    return ref.uri;
  }
  const char* prefix = "seg_";
  std::string ext;
  // Segments are zero-padded to 5 digits; keys and maps use width 1, which means no padding.
  int width = 5;
  switch (ref.kind) {
    case HlsRefKind::Segment:
      ext = ExtensionOf(ref.uri, ".ts");
      break;
    case HlsRefKind::Key:
      prefix = "key_";
      ext = ".key";
      width = 1;
      break;
    case HlsRefKind::Map:
      prefix = "init_";
      ext = ExtensionOf(ref.uri, ".mp4");
      width = 1;
      break;
  }
  // Handles collisions with names already taken, for example a plain segment called
  // "seg_00007.ts": the loop then tries "seg_00007_1.ts", "seg_00007_2.ts" and so on until a name
  // is free.
  for (unsigned extra = 0;; ++extra) {
    char buf[64];
    if (extra == 0) {
      // %0*zu takes the width from the argument list: width 5 and ordinal 7 give "seg_00007".
      std::snprintf(buf, sizeof buf, "%s%0*zu", prefix, width, ordinal);
    } else {
      std::snprintf(buf, sizeof buf, "%s%0*zu_%u", prefix, width, ordinal, extra);
    }
    std::string name = buf + ext;
    if (!taken.count(name)) {
      taken.insert(name);
      return name;
    }
  }
}

std::string RewritePlaylist(const HlsPlaylist& playlist, const std::vector<std::string>& localNames) {
  std::vector<std::string> lines = playlist.lines;
  // Refs and names are paired by index; the loop stops at the shorter list, and refs beyond it
  // keep their original URIs.
  for (std::size_t i = 0; i < playlist.refs.size() && i < localNames.size(); ++i) {
    const HlsRef& ref = playlist.refs[i];
    std::string& l = lines[ref.line];
    if (ref.kind == HlsRefKind::Segment) {
      // A segment ref occupies its whole line, so the line is replaced entirely.
      l = localNames[i];
    } else {
      // In tag lines only the quoted value is replaced and the other attributes stay; each tag
      // line holds at most one ref.
      auto [pos, len] = UriAttribute(l);
      if (pos != std::string::npos) l.replace(pos, len, localNames[i]);
    }
  }
  std::string out;
  for (const auto& l : lines) {
    // Each line, the last one included, ends with a plain '\n'; CR line ends from the input are
    // not restored.
    out += l;
    out += '\n';
  }
  return out;
}

}  // namespace vod
