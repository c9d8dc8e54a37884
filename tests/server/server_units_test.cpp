// Pieces of the demo school that need no network: play auth tokens, the captcha
// cipher against the client's encoding, generated files and the fault table.
#include <gtest/gtest.h>

#include "api/api_requests.h"
#include "captcha_cipher.h"
#include "fault_injector.h"
#include "file_response.h"
#include "form_body.h"
#include "generated_files.h"
#include "play_auth.h"
#include "url_signer.h"

namespace {

// A token issued to expire at 1000 passes at now 999 and fails at 1000, so the expiry is
// exclusive; the video id and the secret are both bound in, since changing either one fails.
TEST(PlayAuthTest, BindsVideoSecretAndExpiry) {
  const std::string token = IssuePlayAuth("vid:1", 1000, "secret");
  EXPECT_TRUE(CheckPlayAuth(token, "vid:1", 999, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:1", 1000, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:2", 999, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:1", 999, "other"));
  std::string tampered = token;
  // One character of the token is flipped to a value that always differs from the original, and
  // any such change must fail the check.
  tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(CheckPlayAuth(tampered, "vid:1", 999, "secret"));
  // Every malformed shape fails even at now 0: empty, a lone dot, no dot, and parts that cannot be
  // read.
  for (const char* bad : {"", ".", "abc", "abc.def", "!!!.00"}) EXPECT_FALSE(CheckPlayAuth(bad, "vid:1", 0, "secret"));
  // Forging a later expiry without the secret fails even with a valid-looking shape.
  const std::string other = IssuePlayAuth("vid:1", 5000, "guess");
  // The part before the first dot of a token made with another secret and a later expiry is joined
  // to the real token's tail, and the spliced token must still fail.
  EXPECT_FALSE(CheckPlayAuth(other.substr(0, other.find('.')) + token.substr(token.find('.')), "vid:1", 1, "secret"));
}

TEST(CaptchaCipherTest, DecryptsWhatTheClientSends) {
  const std::string key = "qalm8f3Kd0P2xZ7w";
  // The numbers range from 1 to 18 characters, so short and long inputs both round-trip.
  for (const char* mobile : {"13800138000", "15000000000", "1", "123456789012345678"}) {
    // The form parser removes one of the client's two encodings.
    const auto once = PercentDecode(EncryptMobile(mobile, key));
    ASSERT_TRUE(once);
    EXPECT_EQ(DecryptMobile(*once, key), std::optional<std::string>(mobile));
    // EXPECT_NE passes whether the wrong key yields nullopt or a different string; it only forbids
    // getting the real number back.
    EXPECT_NE(DecryptMobile(*once, "0123456789abcdef"), std::optional<std::string>(mobile));
  }
  // Each of these must give nullopt: empty input, broken percent escapes, and other inputs the
  // cipher cannot accept.
  for (const char* bad : {"", "%", "%2", "%ZZ", "QUJD", "QUJDRA==QUJD", "!!!!", "AAAAAAAAAAAAAAAAAAAAAA=="}) {
    EXPECT_FALSE(DecryptMobile(bad, key)) << bad;
  }
}

TEST(GeneratedFilesTest, HandoutHasExactSizeAndPdfFrame) {
  // The sizes straddle 700, and the exact-size check runs only from 700 up, so for size 0 only the
  // PDF header, title and trailer are checked.
  for (size_t size : {size_t{0}, size_t{700}, size_t{701}, size_t{64 * 1024}, size_t{180 * 1024 + 1}}) {
    const std::string pdf = MakeHandoutPdf("Handout (1)", size);
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    // The parentheses in the title must appear backslash-escaped inside the PDF string literal.
    EXPECT_NE(pdf.find("(Handout \\(1\\))"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF\n"), std::string::npos);
    if (size >= 700) {
      EXPECT_EQ(pdf.size(), size);
    }
  }
}

// FillStream is addressed by offset, so filling 333 bytes from offset 77 must give the same bytes
// as that span of a fill from 0.
TEST(GeneratedFilesTest, StreamRangesAgree) {
  std::string whole(1000, '\0'), part(333, '\0');
  FillStream(0, whole.size(), whole.data());
  FillStream(77, part.size(), part.data());
  EXPECT_EQ(whole.substr(77, 333), part);
  // A constant or 8-byte-periodic fill would pass the range check trivially, so two neighbouring
  // 8-byte blocks must differ.
  EXPECT_NE(whole.substr(0, 8), whole.substr(8, 8));
}

TEST(FaultInjectorTest, PrefixAndCount) {
  FaultInjector faults;
  // Arm rejects an unknown kind, a prefix that does not start with '/', and a count of zero.
  EXPECT_FALSE(faults.Arm("/api", "bogus", 1, 0));
  EXPECT_FALSE(faults.Arm("api", "500", 1, 0));
  EXPECT_FALSE(faults.Arm("/api", "500", 0, 0));
  ASSERT_TRUE(faults.Arm("/api/user/", "drop", 2, 100));
  // Matching is by path prefix, so "/api/login" does not hit "/api/user/"; the two matching Takes
  // use up the count of 2, and the third Take finds nothing.
  EXPECT_FALSE(faults.Take("/api/login"));
  const auto f = faults.Take("/api/user/myClass");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, FaultKind::kDrop);
  EXPECT_EQ(f->value, 100);
  EXPECT_TRUE(faults.Take("/api/user/myInfo"));
  EXPECT_FALSE(faults.Take("/api/user/myInfo"));
  // A slow body needs a rate.
  EXPECT_FALSE(faults.Arm("/vod/", "slow", 1, 0));
  ASSERT_TRUE(faults.Arm("/vod/", "slow", 1, 4096));
  const auto slow = faults.Take("/vod/media/v/seg_00000.ts");
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->kind, FaultKind::kSlow);
  EXPECT_EQ(slow->value, 4096);
  // Clear drops even an armed fault that was never used; otherwise the "/" prefix would match
  // "/x".
  ASSERT_TRUE(faults.Arm("/", "404", 5, 0));
  faults.Clear();
  EXPECT_FALSE(faults.Take("/x"));
}

TEST(UrlSignerTest, TokensBindScopeSecretAndExpiry) {
  const std::string handout = SignPath("/files/handouts/1.pdf", 1000, "s");
  EXPECT_EQ(VerifySignedPath(handout, 999, "s"), std::optional<std::string>("/files/handouts/1.pdf"));
  EXPECT_FALSE(VerifySignedPath(handout, 1000, "s"));  // expired
  EXPECT_FALSE(VerifySignedPath(handout, 0, "t"));     // another secret
  EXPECT_EQ(UnsignedPath(handout), "/files/handouts/1.pdf");
  // A lesson's token covers its folder, and only that folder.
  const std::string segment = SignPath("/vod/media/v1/index.m3u8", 1000, "s");
  // Keeping everything up to the last slash keeps the token, and any file name appended to it
  // verifies to the plain path under "/vod/media/v1/".
  const std::string folder = segment.substr(0, segment.rfind('/') + 1);
  EXPECT_EQ(VerifySignedPath(folder + "seg_00001.ts", 0, "s"), std::optional<std::string>("/vod/media/v1/seg_00001.ts"));
  std::string other = folder;
  other.replace(other.find("v1"), 2, "v2");
  EXPECT_FALSE(VerifySignedPath(other + "seg_00001.ts", 0, "s"));
  // Cuts the token segment out of the handout URL, from "/1000." to the last slash;
  // token.substr(5) drops "/1000", so the fourth bad path keeps the signature but claims expiry
  // 2000.
  const std::string token = handout.substr(handout.find("/1000."), handout.rfind('/') - handout.find("/1000."));
  // Each must fail: the unsigned path, the token moved to another file, the token moved to another
  // folder, the edited expiry, and short or empty paths.
  for (const std::string& bad : {std::string("/files/handouts/1.pdf"), "/files/handouts" + token + "/2.pdf",
                                 "/files/stream" + token + "/1.pdf", "/files/handouts/2000" + token.substr(5) + "/1.pdf",
                                 std::string("/x"), std::string("/"), std::string("")}) {
    EXPECT_FALSE(VerifySignedPath(bad, 0, "s")) << bad;
  }
  // Expiry: at least the lifetime ahead, stable within an eighth of it.
  EXPECT_GE(UrlExpiry(1000, 800), 1800);
  // 1099 - 1000 = 99 is within an eighth of 800 (100), so both times must map to the same expiry.
  EXPECT_EQ(UrlExpiry(1000, 800), UrlExpiry(1099, 800));
  EXPECT_GE(UrlExpiry(1000, 1), 1001);
}

TEST(FileResponseTest, RangesAgainstSizeAndValidators) {
  const std::string etag = "\"e\"", date = HttpDate(0);
  EXPECT_EQ(date, "Thu, 01 Jan 1970 00:00:00 GMT");
  // Each case gives the Range header, the If-Range value, the body size, the expected answer, and
  // the inclusive bounds, which are checked only for kPartial.
  const struct {
    const char* range;
    std::string ifRange;
    uint64_t size;
    RangeAnswer answer;
    uint64_t first, last;
  } cases[] = {
      {"bytes=0-9", "", 100, RangeAnswer::kPartial, 0, 9},
      {"bytes=90-200", "", 100, RangeAnswer::kPartial, 90, 99},
      {"bytes=-10", "", 100, RangeAnswer::kPartial, 90, 99},
      {"bytes=-1000", "", 100, RangeAnswer::kPartial, 0, 99},
      {"bytes=100-", "", 100, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=-0", "", 100, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=0-", "", 0, RangeAnswer::kUnsatisfiable, 0, 0},
      {"bytes=5-1", "", 100, RangeAnswer::kWhole, 0, 0},
      {"bytes=0-1,5-6", "", 100, RangeAnswer::kWhole, 0, 0},
      {"items=0-1", "", 100, RangeAnswer::kWhole, 0, 0},
      {"bytes=x-", "", 100, RangeAnswer::kWhole, 0, 0},
      {"bytes=1-", etag, 100, RangeAnswer::kPartial, 1, 99},
      {"bytes=1-", date, 100, RangeAnswer::kPartial, 1, 99},
      {"bytes=1-", "\"f\"", 100, RangeAnswer::kWhole, 0, 0},
      {"bytes=1-", "W/" + etag, 100, RangeAnswer::kWhole, 0, 0},
      {"bytes=100-", "\"f\"", 100, RangeAnswer::kWhole, 0, 0},  // stale: the whole new body
  };
  // An end past the body is clamped to size - 1, and a suffix longer than the body yields all of
  // it; a start at the size, a zero suffix or an empty body is unsatisfiable. Reversed, multiple,
  // other-unit or garbled ranges fall back to the whole body, as does an If-Range that is a
  // different or weak validator, even when the range is out of bounds.
  for (const auto& c : cases) {
    ByteRange r;
    EXPECT_EQ(ResolveRange(c.range, c.ifRange, etag, date, c.size, r), c.answer) << c.range << " " << c.ifRange;
    if (c.answer == RangeAnswer::kPartial) {
      EXPECT_EQ(r.first, c.first) << c.range;
      EXPECT_EQ(r.last, c.last) << c.range;
    }
  }
}

TEST(FormBodyTest, Utf8AndFields) {
  // The valid inputs cover empty, ASCII, 3-byte and 4-byte sequences; the invalid ones cover a
  // forbidden byte, an overlong form, a truncated sequence, a surrogate, a code point above the
  // maximum and a stray continuation byte.
  for (const char* good : {"", "abc", "张三", "\xF0\x9F\x98\x80"}) EXPECT_TRUE(IsUtf8(good)) << good;
  for (const char* bad : {"\xff", "\xC0\xAF", "\xE4\xB8", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80"}) {
    EXPECT_FALSE(IsUtf8(bad)) << bad;
  }
  httplib::Params params;
  // '+' becomes a space, the empty pair between "&&" is skipped, a key without '=' gets an empty
  // value, and an invalid escape is kept literally.
  ParseFormFields("a=1&b=%E5%BC%A0+x&&c&d=%ZZ", params);
  EXPECT_EQ(params.find("a")->second, "1");
  EXPECT_EQ(params.find("b")->second, "张 x");
  EXPECT_EQ(params.find("c")->second, "");
  EXPECT_EQ(params.find("d")->second, "%ZZ");
}

}  // namespace
