// EVP cipher steps: new context, init, update, final, free. A failing step is a
// programming or library fault: asserted in debug builds, an empty result otherwise.
#include "api/aes.h"

#include <openssl/evp.h>

#include <cassert>
#include <memory>

#include "shell/log.h"

namespace {

struct CtxDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

}  // namespace

CAes::CAes(std::string key) : key_(std::move(key)) {}

std::string CAes::Encrypt(std::string_view plain) const {
  if (key_.size() != 16) {
    LogError("CAes key length " + std::to_string(key_.size()));
    return {};
  }
  std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return {};
  std::string out(plain.size() + 16, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int len = 0, tail = 0;
  int ok = EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                              reinterpret_cast<const unsigned char*>(key_.data()), nullptr);
  assert(ok == 1);
  if (ok == 1) {
    ok = EVP_EncryptUpdate(ctx.get(), dst, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                           static_cast<int>(plain.size()));
    assert(ok == 1);
  }
  if (ok == 1) {
    ok = EVP_EncryptFinal_ex(ctx.get(), dst + len, &tail);
    assert(ok == 1);
  }
  if (ok != 1) return {};
  out.resize(static_cast<size_t>(len + tail));
  return out;
}
