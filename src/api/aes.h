// AES-128-ECB with PKCS#7 padding: the cipher of the captcha request.
#pragma once

#include <string>
#include <string_view>

// Holds its key; Encrypt may be called from any thread.
class CAes {
 public:
  // key: 16 bytes used byte for byte.
  explicit CAes(std::string key);
  // Cipher text bytes; empty when the key is not 16 bytes or OpenSSL fails.
  std::string Encrypt(std::string_view plain) const;

 private:
  std::string key_;
};
