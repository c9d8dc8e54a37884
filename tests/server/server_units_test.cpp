// Pieces of the demo school that need no network: play auth tokens, the captcha
// cipher against the client's encoding, generated files and the fault table.
#include <gtest/gtest.h>

#include "api/api_requests.h"
#include "captcha_cipher.h"
#include "fault_injector.h"
#include "generated_files.h"
#include "play_auth.h"

namespace {

TEST(PlayAuthTest, BindsVideoSecretAndExpiry) {
  const std::string token = IssuePlayAuth("vid:1", 1000, "secret");
  EXPECT_TRUE(CheckPlayAuth(token, "vid:1", 999, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:1", 1000, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:2", 999, "secret"));
  EXPECT_FALSE(CheckPlayAuth(token, "vid:1", 999, "other"));
  std::string tampered = token;
  tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(CheckPlayAuth(tampered, "vid:1", 999, "secret"));
  for (const char* bad : {"", ".", "abc", "abc.def", "!!!.00"}) EXPECT_FALSE(CheckPlayAuth(bad, "vid:1", 0, "secret"));
  // Forging a later expiry without the secret fails even with a valid-looking shape.
  const std::string other = IssuePlayAuth("vid:1", 5000, "guess");
  EXPECT_FALSE(CheckPlayAuth(other.substr(0, other.find('.')) + token.substr(token.find('.')), "vid:1", 1, "secret"));
}

TEST(CaptchaCipherTest, DecryptsWhatTheClientSends) {
  const std::string key = "qalm8f3Kd0P2xZ7w";
  for (const char* mobile : {"13800138000", "15000000000", "1", "123456789012345678"}) {
    // The form parser removes one of the client's two encodings.
    const auto once = PercentDecode(EncryptMobile(mobile, key));
    ASSERT_TRUE(once);
    EXPECT_EQ(DecryptMobile(*once, key), std::optional<std::string>(mobile));
    EXPECT_NE(DecryptMobile(*once, "0123456789abcdef"), std::optional<std::string>(mobile));
  }
  for (const char* bad : {"", "%", "%2", "%ZZ", "QUJD", "QUJDRA==QUJD", "!!!!", "AAAAAAAAAAAAAAAAAAAAAA=="}) {
    EXPECT_FALSE(DecryptMobile(bad, key)) << bad;
  }
}

TEST(GeneratedFilesTest, HandoutHasExactSizeAndPdfFrame) {
  for (size_t size : {size_t{0}, size_t{700}, size_t{701}, size_t{64 * 1024}, size_t{180 * 1024 + 1}}) {
    const std::string pdf = MakeHandoutPdf("Handout (1)", size);
    EXPECT_EQ(pdf.rfind("%PDF-1.4\n", 0), 0u);
    EXPECT_NE(pdf.find("(Handout \\(1\\))"), std::string::npos);
    EXPECT_NE(pdf.find("%%EOF\n"), std::string::npos);
    if (size >= 700) {
      EXPECT_EQ(pdf.size(), size);
    }
  }
}

TEST(GeneratedFilesTest, StreamRangesAgree) {
  std::string whole(1000, '\0'), part(333, '\0');
  FillStream(0, whole.size(), whole.data());
  FillStream(77, part.size(), part.data());
  EXPECT_EQ(whole.substr(77, 333), part);
  EXPECT_NE(whole.substr(0, 8), whole.substr(8, 8));
}

TEST(FaultInjectorTest, PrefixAndCount) {
  FaultInjector faults;
  EXPECT_FALSE(faults.Arm("/api", "bogus", 1, 0));
  EXPECT_FALSE(faults.Arm("api", "500", 1, 0));
  EXPECT_FALSE(faults.Arm("/api", "500", 0, 0));
  ASSERT_TRUE(faults.Arm("/api/user/", "drop", 2, 100));
  EXPECT_FALSE(faults.Take("/api/login"));
  const auto f = faults.Take("/api/user/myClass");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->kind, FaultKind::kDrop);
  EXPECT_EQ(f->value, 100);
  EXPECT_TRUE(faults.Take("/api/user/myInfo"));
  EXPECT_FALSE(faults.Take("/api/user/myInfo"));
  ASSERT_TRUE(faults.Arm("/", "404", 5, 0));
  faults.Clear();
  EXPECT_FALSE(faults.Take("/x"));
}

}  // namespace
