// Token layout: base64url("<expiry>:<vid>") "." hex(HMAC-SHA-256(secret, same text)).
// The expiry comes first so a video id containing ":" cannot shift it.
#include "play_auth.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>

namespace {

// The 64 characters indexed by a 6-bit value; Base64Url writes no "=" padding and UnBase64Url
// rejects any other character, "=" included.
constexpr char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string Base64Url(const std::string& in) {
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : in) {
    // acc keeps shifting left and its high bits fall off the 32-bit value harmlessly, because only
    // the low `bits` bits are ever read.
    acc = (acc << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kB64[(acc >> bits) & 63];
    }
  }
  // Leftover 2 or 4 bits are padded with zeros into one last character: 2 input bytes are 16 bits,
  // giving 2 full characters plus 4 bits, so 3 characters.
  if (bits > 0) out += kB64[(acc << (6 - bits)) & 63];
  return out;
}

bool UnBase64Url(const std::string& in, std::string& out) {
  uint32_t acc = 0;
  int bits = 0;
  for (char c : in) {
    const char* p = c ? std::char_traits<char>::find(kB64, 64, c) : nullptr;
    if (p == nullptr) return false;
    acc = (acc << 6) | static_cast<uint32_t>(p - kB64);
    bits += 6;
    // Each character adds 6 bits and a byte comes out per 8; trailing bits under 8 are dropped, so
    // 3 characters (18 bits) decode to 2 bytes.
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return true;
}

std::string Sign(const std::string& text, const std::string& secret) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), mac, &len);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  // SHA-256 gives 32 bytes, so the MAC is 64 lowercase hex digits; a token carrying the MAC in
  // uppercase will not match.
  for (unsigned i = 0; i < len; ++i) {
    out += hex[mac[i] >> 4];
    out += hex[mac[i] & 15];
  }
  return out;
}

}  // namespace

std::string IssuePlayAuth(const std::string& vid, int64_t expiresAtUnix, const std::string& secret) {
  const std::string text = std::to_string(expiresAtUnix) + ":" + vid;
  return Base64Url(text) + "." + Sign(text, secret);
}

bool CheckPlayAuth(const std::string& token, const std::string& vid, int64_t nowUnix, const std::string& secret) {
  // The base64url alphabet has no ".", so the first dot is the separator.
  const size_t dot = token.find('.');
  if (dot == std::string::npos) return false;
  std::string text;
  if (!UnBase64Url(token.substr(0, dot), text)) return false;
  const std::string mac = token.substr(dot + 1);
  const std::string expected = Sign(text, secret);
  // The MAC is checked before the text is parsed, so only text signed under this secret reaches
  // the colon and number parsing; comparing sizes first keeps CRYPTO_memcmp within both strings.
  if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), mac.size()) != 0) return false;
  const size_t colon = text.find(':');
  if (colon == std::string::npos || text.substr(colon + 1) != vid) return false;
  int64_t expiry = 0;
  // The whole text before the first colon must be a decimal number; "12x:v" fails because end
  // stops short of the colon.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + colon, expiry);
  if (ec != std::errc() || end != text.data() + colon) return false;
  // Strict comparison: a token expiring at 1000 is accepted at 999 and refused at 1000.
  return nowUnix < expiry;
}
