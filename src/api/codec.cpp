// Base64 through OpenSSL, percent-encoding by hand (it is a byte table).
#include "api/codec.h"

#include <openssl/evp.h>

std::string Base64Encode(std::string_view bytes) {
  // The buffer holds 4 characters for each 3 bytes, rounded up, plus the terminator
  // EVP_EncodeBlock writes. For example, 16 bytes need 24 + 1 characters.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  // Resizing to the returned count drops the terminator, and a negative count gives an empty
  // string.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    // Letters, digits and "-_.~" stay as they are and a space becomes "+". Every other byte
    // becomes "%" and two uppercase hex digits, for example "&" becomes "%26".
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}
