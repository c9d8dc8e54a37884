// The captcha value: AES-128-ECB, Base64 and the double percent-encoding.
#include <gtest/gtest.h>

#include "api/aes.h"
#include "api/api_requests.h"
#include "api/codec.h"
#include "api/http_client.h"

namespace {

// Letters, digits and -_.~ pass through, a space becomes +, and every other byte, NUL included,
// becomes %XX in upper-case hex. Encoding "%2B" again gives "%252B" because % itself is encoded.
TEST(UrlEncodeTest, FormEncodingOfBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"a+b/c=", "a%2Bb%2Fc%3D"},
      {"a%2Bb%2Fc%3D", "a%252Bb%252Fc%253D"},
      {"Az09-_.~", "Az09-_.~"},
      {"a b&c", "a+b%26c"},
      {"张", "%E5%BC%A0"},
      {std::string("\0\xff", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlEncode(in), out) << in;
}

// Standard alphabet with + and /, padded with = to a multiple of four: one byte in gives two
// characters and "==".
TEST(Base64Test, Rfc4648Vectors) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff", "+/8="}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Base64Encode(in), out) << in;
}

TEST(CAesTest, MatchesAes128EcbPkcs7) {
  // FIPS-197 appendix C.1 key and plaintext; the second block is the PKCS#7 padding.
  const std::string key("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f", 16);
  const std::string plain("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16);
  // Padding is added even to a full block, so 16 bytes in give 32 out, while an 11-digit number
  // pads to a single 16-byte block.
  const std::string cipher = CAes(key).Encrypt(plain);
  ASSERT_EQ(cipher.size(), 32u);
  EXPECT_EQ(cipher.substr(0, 16), std::string("\x69\xc4\xe0\xd8\x6a\x7b\x04\x30\xd8\xcd\xb7\x80\x70\xb4\xc5\x5a", 16));
  EXPECT_EQ(CAes(key).Encrypt("13800138000").size(), 16u);
}

// A key that isn't 16 bytes gives an empty string instead of cipher text, and EncryptMobile passes
// that empty result on.
TEST(CAesTest, RejectsKeysOfOtherLengths) {
  EXPECT_EQ(CAes("short").Encrypt("13800138000"), "");
  EXPECT_EQ(EncryptMobile("13800138000", "seventeen-chars!!"), "");
}

TEST(EncryptMobileTest, SpecialBase64CharactersArriveEncodedTwice) {
  // Search the mobile numbers for cipher texts holding each of "+", "/" and "=" (every
  // 11-byte plain text pads to 16 bytes, so "=" always appears).
  const std::string key = "qalm8f3Kd0P2xZ7w";
  // The search stops once both + and / have been seen, or after 200 numbers starting at
  // 13810000000.
  bool sawPlus = false, sawSlash = false;
  for (int i = 0; i < 200 && !(sawPlus && sawSlash); ++i) {
    const std::string mobile = "138" + std::to_string(10000000 + i);
    const std::string b64 = Base64Encode(CAes(key).Encrypt(mobile));
    const std::string value = EncryptMobile(mobile, key);
    // The value is Base64 of the cipher, form-encoded twice, so none of + / = remain raw.
    EXPECT_EQ(value, UrlEncode(UrlEncode(b64)));
    EXPECT_EQ(value.find_first_of("+/="), std::string::npos);
    EXPECT_NE(value.find("%253D"), std::string::npos);
    if (b64.find('+') != std::string::npos) {
      sawPlus = true;
      EXPECT_NE(value.find("%252B"), std::string::npos);
    }
    if (b64.find('/') != std::string::npos) {
      sawSlash = true;
      EXPECT_NE(value.find("%252F"), std::string::npos);
    }
  }
  EXPECT_TRUE(sawPlus && sawSlash);
}

// Only the value of a parameter named exactly token becomes ***, even an empty one. mytoken and
// URLs without parameters pass unchanged.
TEST(RedactUrlTest, HidesTokenValuesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"https://h/api/user/changeAvatar?token=abc", "https://h/api/user/changeAvatar?token=***"},
      {"https://h/p?vid=1&token=abc&x=2", "https://h/p?vid=1&token=***&x=2"},
      {"https://h/p?mytoken=abc&token=", "https://h/p?mytoken=abc&token=***"},
      {"https://h/api/login/pcstatistics?", "https://h/api/login/pcstatistics?"},
      {"https://h/api/login", "https://h/api/login"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RedactUrl(in), out) << in;
}

}  // namespace
