// Token checks compare in constant time; the expiry is read only after the signature holds.
#include "url_signer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <charconv>
#include <chrono>

#include "server_context.h"

namespace {

// 32 hex characters hold the first 16 bytes of the 32-byte SHA-256 MAC. Signature stops once it
// has this many, and SplitToken demands exactly this length.
constexpr size_t kSignatureHex = 32;

bool IsLessonMedia(const std::string& path) { return path.rfind("/vod/media/", 0) == 0; }

// For lesson media the scope runs up to and including the last slash. For example
// "/vod/media/v1/index.m3u8" gives "/vod/media/v1/", so every file of that folder shares one
// signature. Other paths are signed whole.
std::string ScopeOf(const std::string& path) {
  if (IsLessonMedia(path)) return path.substr(0, path.rfind('/') + 1);
  return path;
}

// The MAC covers scope, a newline and the decimal expiry. For example, scope "/a/f.pdf" with
// expiry 1000 gives "/a/f.pdf\n1000".
std::string Signature(const std::string& scope, int64_t expires, const std::string& secret) {
  const std::string text = scope + "\n" + std::to_string(expires);
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()), reinterpret_cast<const unsigned char*>(text.data()),
       text.size(), mac, &len);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len && out.size() < kSignatureHex; ++i) {
    out += hex[mac[i] >> 4];
    out += hex[mac[i] & 15];
  }
  return out;
}

// Splits "<dir>/<token>/<name>" into the unsigned path and the token's parts.
bool SplitToken(const std::string& path, std::string& unsignedPath, std::string& expiresText, std::string& sig) {
  // The name starts at the last slash. A slash at position 0 leaves no room for a token segment
  // before it.
  const size_t nameStart = path.rfind('/');
  if (nameStart == std::string::npos || nameStart == 0) return false;
  const size_t tokenStart = path.rfind('/', nameStart - 1);
  if (tokenStart == std::string::npos) return false;
  const std::string token = path.substr(tokenStart + 1, nameStart - tokenStart - 1);
  const size_t dot = token.find('.');
  // A dot at positions 1 to 12 means the expiry has 1 to 12 digits, few enough for int64.
  if (dot == std::string::npos || dot == 0 || dot > 12) return false;
  expiresText = token.substr(0, dot);
  sig = token.substr(dot + 1);
  if (sig.size() != kSignatureHex) return false;
  for (char c : expiresText) {
    if (c < '0' || c > '9') return false;
  }
  for (char c : sig) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Only "/<token>" is cut out, and the name keeps its leading slash. For example "/a/100.<32
  // hex>/f.ts" becomes "/a" + "/f.ts" = "/a/f.ts".
  unsignedPath = path.substr(0, tokenStart) + path.substr(nameStart);
  return true;
}

int64_t Now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// A path with no slash comes back unchanged and unsigned. The signature is taken over the scope of
// the unsigned path, which is the same scope VerifySignedPath recomputes from the plain path.
std::string SignPath(const std::string& path, int64_t expires, const std::string& secret) {
  const size_t nameStart = path.rfind('/');
  if (nameStart == std::string::npos) return path;
  return path.substr(0, nameStart) + "/" + std::to_string(expires) + "." + Signature(ScopeOf(path), expires, secret) +
         path.substr(nameStart);
}

std::optional<std::string> VerifySignedPath(const std::string& path, int64_t now, const std::string& secret) {
  std::string plain, expiresText, sig;
  if (!SplitToken(path, plain, expiresText, sig)) return std::nullopt;
  int64_t expires = 0;
  const auto [end, ec] = std::from_chars(expiresText.data(), expiresText.data() + expiresText.size(), expires);
  if (ec != std::errc() || end != expiresText.data() + expiresText.size()) return std::nullopt;
  // The expected signature is recomputed from the plain path's scope. A lesson-media token signed
  // for a folder therefore verifies for any file name in that folder.
  const std::string expected = Signature(ScopeOf(plain), expires, secret);
  // Both strings are exactly 32 characters: sig is checked in SplitToken and expected is capped at
  // kSignatureHex. Expiry is judged only after this comparison.
  if (CRYPTO_memcmp(expected.data(), sig.data(), kSignatureHex) != 0) return std::nullopt;
  // At now equal to expires the address is already refused.
  if (now >= expires) return std::nullopt;
  return plain;
}

std::string UnsignedPath(const std::string& path) {
  std::string plain, expiresText, sig;
  // Without a token-shaped segment the path comes back as given.
  return SplitToken(path, plain, expiresText, sig) ? plain : path;
}

int64_t UrlExpiry(int64_t now, int64_t ttl) {
  // The step is an eighth of ttl in integer division, or 1 below ttl 8. The result is the next
  // multiple of the step strictly above now+ttl. For example, with ttl 800 the step is 100. At now
  // 1000 this gives (1800/100+1)*100 = 1900, and at now 1050 it gives (18+1)*100 = 1900 again.
  const int64_t step = ttl >= 8 ? ttl / 8 : 1;
  return ((now + ttl) / step + 1) * step;
}

std::string SignedUrl(const ServerContext& ctx, const std::string& path) {
  return ctx.baseUrl + SignPath(path, UrlExpiry(Now(), ctx.urlTtlSeconds), ctx.urlSecret);
}

bool RequireSignedPath(const ServerContext& ctx, const httplib::Request& req, httplib::Response& res) {
  // The whole request path, with its token, is checked against the current second.
  if (VerifySignedPath(req.path, Now(), ctx.urlSecret)) return true;
  res.status = 403;
  res.set_content("Forbidden: this address is not signed, or has expired", "text/plain");
  return false;
}
