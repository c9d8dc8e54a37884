// Playlist reading, safe local names and the rewritten playlist.
#include <gtest/gtest.h>

#include "vod/hls_playlist.h"
#include "vod/http.h"

namespace {

using vod::HlsPlaylist;
using vod::HlsRef;
using vod::HlsRefKind;

const char* kMedia =
    "#EXTM3U\r\n"
    "#EXT-X-VERSION:3\n"
    "#EXT-X-TARGETDURATION:2\n"
    "#EXT-X-KEY:METHOD=AES-128,URI=\"../keys/k.bin?t=1\",IV=0x0102\n"
    "#EXTINF:2.000000,\n"
    "seg_00000.ts\n"
    "#EXTINF:1.5,\n"
    "/abs/path/seg1.ts?sig=abc\n"
    "#EXTINF:2,\n"
    "https://cdn.example/x/../../etc/passwd\n"
    "#EXT-X-ENDLIST\n";

// The first line of kMedia ends in CRLF and the rest in LF, so the parser must take both. The
// three segments of 2.0, 1.5 and 2 seconds add up to the 5.5 checked for the duration.
TEST(HlsPlaylist, ReadsSegmentsKeysAndDuration) {
  HlsPlaylist pl;
  std::string error;
  ASSERT_TRUE(vod::ParseHlsPlaylist(kMedia, pl, error)) << error;
  EXPECT_FALSE(pl.isMaster);
  EXPECT_EQ(pl.segmentCount, 3u);
  EXPECT_DOUBLE_EQ(pl.durationSeconds, 5.5);
  // There are four references: the key comes first because its tag stands above the first segment,
  // then the three segment URIs in playlist order, kept exactly as written with their query
  // strings and dot-dot parts.
  ASSERT_EQ(pl.refs.size(), 4u);
  EXPECT_EQ(pl.refs[0].kind, HlsRefKind::Key);
  EXPECT_EQ(pl.refs[0].uri, "../keys/k.bin?t=1");
  EXPECT_EQ(pl.refs[1].uri, "seg_00000.ts");
  EXPECT_EQ(pl.refs[3].uri, "https://cdn.example/x/../../etc/passwd");
}

TEST(HlsPlaylist, RefusesWhatItCannotFetch) {
  struct Case {
    const char* text;
    const char* why;
  } cases[] = {
      {"<html>not found</html>", "EXTM3U"},
      {"", "EXTM3U"},
      {"#EXTM3U\n#EXT-X-ENDLIST\n", "without segments"},
      {"#EXTM3U\n#EXTINF:2,\n#EXT-X-BYTERANGE:100@0\na.ts\n", "byte-range"},
      {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\n", "without variants"},
  };
  // Each case pairs a refused text with a fragment that the error message must contain, so both
  // the refusal and its stated reason are checked. An empty text is refused like a page that is
  // not a playlist.
  for (const auto& c : cases) {
    HlsPlaylist pl;
    std::string error;
    EXPECT_FALSE(vod::ParseHlsPlaylist(c.text, pl, error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }
}

TEST(HlsPlaylist, ReadsTheVariantsOfAMasterPlaylist) {
  HlsPlaylist pl;
  std::string error;
  // Each stream-info line is followed by its variant URI. The variants are expected in file order,
  // and a master playlist yields no segment or key references.
  ASSERT_TRUE(vod::ParseHlsPlaylist("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nsd/index.m3u8\n"
                                    "#EXT-X-STREAM-INF:BANDWIDTH=1600000\nhd/index.m3u8\n",
                                    pl, error));
  EXPECT_TRUE(pl.isMaster);
  EXPECT_EQ(pl.variants, (std::vector<std::string>{"sd/index.m3u8", "hd/index.m3u8"}));
  EXPECT_TRUE(pl.refs.empty());
}

TEST(HlsPlaylist, LocalNamesNeverLeaveTheFolder) {
  struct Case {
    HlsRefKind kind;
    const char* uri;
    std::size_t ordinal;
    const char* expected;
  } cases[] = {
      {HlsRefKind::Segment, "seg_00000.ts", 0, "seg_00000.ts"},
      {HlsRefKind::Segment, "../../etc/passwd", 1, "seg_00001.ts"},
      {HlsRefKind::Segment, "/abs/path/seg1.ts?sig=abc", 2, "seg_00002.ts"},
      {HlsRefKind::Segment, "https://cdn.example/a/b.aac", 3, "seg_00003.aac"},
      {HlsRefKind::Segment, "..", 4, "seg_00004.ts"},
      {HlsRefKind::Segment, ".hidden.ts", 5, "seg_00005.ts"},
      {HlsRefKind::Segment, "evil.m3u8", 6, "seg_00006.ts"},
      {HlsRefKind::Segment, "a.ts.part", 7, "seg_00007.ts"},
      {HlsRefKind::Segment, "sub\\dir.ts", 8, "seg_00008.ts"},
      {HlsRefKind::Key, "../keys/k.bin?t=1", 0, "key_0.key"},
      {HlsRefKind::Key, "enc.key", 1, "key_1.key"},
      {HlsRefKind::Segment, "seg.php", 9, "seg_00009.ts"},
      {HlsRefKind::Map, "/init.mp4", 0, "init_0.mp4"},
  };
  // A fresh taken set for each case means only the naming rule is tested here, not uniqueness. Per
  // these cases, a plain file name with a media extension is kept. Path parts, dot names,
  // backslashes, playlist or partial-download extensions and unknown extensions give seg_ plus the
  // ordinal padded to five digits, with .aac kept and .ts otherwise. Keys become key_N.key and
  // maps become init_N.mp4.
  for (const auto& c : cases) {
    std::set<std::string> taken;
    EXPECT_EQ(vod::LocalNameFor(HlsRef{c.kind, 0, c.uri}, c.ordinal, taken), c.expected) << c.uri;
  }
}

TEST(HlsPlaylist, LocalNamesAreUnique) {
  // One taken set is shared by all three calls, and each call adds the name it returns. The set
  // starts with one name, so it holds four at the end. For example, "../x.ts" would get
  // seg_00001.ts, which is already taken, so _1 goes before the extension.
  std::set<std::string> taken = {"seg_00001.ts"};
  // A kept name that a generated one would reuse, and a repeated plain name.
  EXPECT_EQ(vod::LocalNameFor(HlsRef{HlsRefKind::Segment, 0, "../x.ts"}, 1, taken), "seg_00001_1.ts");
  // A plain "a.ts" is kept as it is and recorded in taken.
  EXPECT_EQ(vod::LocalNameFor(HlsRef{HlsRefKind::Segment, 0, "a.ts"}, 2, taken), "a.ts");
  // The second "a.ts" is already taken, so it falls back to the generated name for ordinal 3
  // instead of taking a suffix.
  EXPECT_EQ(vod::LocalNameFor(HlsRef{HlsRefKind::Segment, 0, "a.ts"}, 3, taken), "seg_00003.ts");
  EXPECT_EQ(taken.size(), 4u);
}

TEST(HlsPlaylist, RewriteReplacesEveryUriAndKeepsTheRest) {
  HlsPlaylist pl;
  std::string error;
  ASSERT_TRUE(vod::ParseHlsPlaylist(kMedia, pl, error));
  // The local names are passed in reference order, key first, matching refs from the parse. Only
  // the key tag's URI attribute and the segment lines change. The other tags and the EXTINF text
  // stay byte for byte, and the first line's CRLF comes out as LF.
  std::string out = vod::RewritePlaylist(pl, {"key_0.key", "seg_00000.ts", "seg_00001.ts", "seg_00002.ts"});
  EXPECT_EQ(out,
            "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
            "#EXT-X-KEY:METHOD=AES-128,URI=\"key_0.key\",IV=0x0102\n"
            "#EXTINF:2.000000,\nseg_00000.ts\n#EXTINF:1.5,\nseg_00001.ts\n#EXTINF:2,\nseg_00002.ts\n"
            "#EXT-X-ENDLIST\n");
}

TEST(HlsPlaylist, ResolvesReferencesAgainstThePlaylistUrl) {
  struct Case {
    const char* ref;
    const char* expected;
  } cases[] = {
      {"seg_1.ts", "https://h:1/vod/media/v/seg_1.ts"},
      {"../k/enc.key", "https://h:1/vod/media/k/enc.key"},
      {"/abs.ts", "https://h:1/abs.ts"},
      {"http://other/x.ts", "http://other/x.ts"},
      {"file:///etc/passwd", ""},
  };
  for (const auto& c : cases) {
    // Every reference resolves against the same playlist URL, whose query string is not carried
    // over. Relative paths join the playlist's folder with dot-dot steps applied. A leading slash
    // keeps only scheme and host, absolute http URLs pass through, and a file scheme gives an
    // empty string.
    EXPECT_EQ(vod::ResolveUrl("https://h:1/vod/media/v/index.m3u8?t=2", c.ref), c.expected) << c.ref;
  }
}

}  // namespace
