// Strict decoding: a bad escape, Base64 text or padding rejects the value.
#include "captcha_cipher.h"

#include <openssl/evp.h>

#include <memory>

namespace {

// Maps one hex digit of either case to 0..15, and any other character to -1, which PercentDecode
// treats as a bad escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> Base64Decode(const std::string& text) {
  // Only whole groups of four characters pass, so empty text or a 6-character text is rejected
  // before any decoding.
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t acc = 0;
  int bits = 0;
  size_t pad = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '=') {
      // An '=' may stand only in the last two positions, and the check at the next step rejects
      // any letter after it, so padding can only trail.
      if (i + 2 < text.size()) return std::nullopt;
      ++pad;
      continue;
    }
    if (pad > 0) return std::nullopt;
    const char* p = std::char_traits<char>::find(kAlphabet, 64, c);
    if (p == nullptr) return std::nullopt;
    // Each character adds 6 bits, and a byte is emitted once 8 are pending: "TWFu" gives 24 bits
    // and three bytes. Fewer than 8 bits left over at the end are dropped.
    acc = (acc << 6) | static_cast<uint32_t>(p - kAlphabet);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

// Lets the unique_ptr below free the OpenSSL context on every return path of Decrypt.
struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::optional<std::string> Decrypt(const std::string& cipher, const std::string& key) {
  // AES-128 needs a 16-byte key, and ECB cipher text is whole 16-byte blocks, so anything else is
  // rejected before OpenSSL is called.
  if (key.size() != 16 || cipher.empty() || cipher.size() % 16 != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  // One spare block of room, since the final call writes after the len bytes from the update.
  std::string out(cipher.size() + 16, '\0');
  int len = 0, tail = 0;
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  // A failure in any step gives nullopt, including the final step's padding check.
  if (!ctx ||
      EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         nullptr) != 1 ||
      EVP_DecryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(cipher.data()),
                        static_cast<int>(cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), dst + len, &tail) != 1) {
    return std::nullopt;
  }
  // Shrinks the buffer to the plaintext length: a 32-byte cipher text that ends in 4 padding bytes
  // gives 28.
  out.resize(static_cast<size_t>(len + tail));
  return out;
}

}  // namespace

std::optional<std::string> PercentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' needs two more characters, so a trailing "%4" is rejected.
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // For example, "%2B" gives hi 2 and lo 11, which is byte 43.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<std::string> DecryptMobile(const std::string& value, const std::string& key) {
  // The value is percent-decoded, then Base64-decoded, then decrypted, and the first stage that
  // fails ends the call with nullopt.
  const auto base64 = PercentDecode(value);
  if (!base64) return std::nullopt;
  const auto cipher = Base64Decode(*base64);
  if (!cipher) return std::nullopt;
  return Decrypt(*cipher, key);
}
