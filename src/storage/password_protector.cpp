// Password protection. The Secret Service is used only through libsecret's
// asynchronous calls on a private main context with a cancellable and a time-out,
// so a locked keyring's prompt can never block the UI thread for long.
#include "storage/password_protector.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <mutex>
#include <vector>

#include "shell/folders.h"
#include "shell/log.h"

namespace {

using Key = std::array<unsigned char, 32>;

// RevealPassword uses this mark to tell a protected value from a plain-text one. It is followed by
// a one-letter key source, a colon and the base64 of the sealed bytes.
constexpr const char kMark[] = "qalm1:";
// Every sealed value is nonce | ciphertext | tag, so it is 12 + 16 = 28 bytes longer than its
// plain text.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// Applies to each libsecret call separately, so a lookup followed by a store can take about twice
// this long.
constexpr unsigned kSecretTimeoutMs = 2000;
// Seal and Open both feed this as authenticated data without its trailing NUL (sizeof - 1). Bytes
// sealed under another label fail the tag check.
constexpr char kAad[] = "qalm squser password";

// The single "purpose" attribute identifies the item, and the entry with a null name ends the
// attribute list.
const SecretSchema* KeySchema() {
  static const SecretSchema schema = {
      "org.qalm.SavedAccountsKey",
      SECRET_SCHEMA_NONE,
      {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

constexpr const char kPurpose[] = "squser.db password key";

// Guards gServiceKey, gFileKey and gServiceTried. ServiceKey and FileKey take no lock and rely on
// their caller holding it.
std::mutex gKeyMutex;
std::optional<Key> gServiceKey;
std::optional<Key> gFileKey;
bool gServiceTried = false;  // the service was asked once and did not answer

// Each byte becomes two lowercase digits, high nibble first; for example 0xA7 gives "a7", so 32
// bytes give 64 characters.
std::string ToHex(const Key& key) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : key) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Accepts only what ToHex writes: exactly 64 lowercase hex digits. Uppercase or any other
// character gives nullopt.
std::optional<Key> FromHex(const std::string& text) {
  if (text.size() != 64) return std::nullopt;
  Key key{};
  for (size_t i = 0; i < 32; ++i) {
    int value = 0;
    for (char c : text.substr(i * 2, 2)) {
      value <<= 4;
      if (c >= '0' && c <= '9') value |= c - '0';
      else if (c >= 'a' && c <= 'f') value |= c - 'a' + 10;
      else return std::nullopt;
    }
    key[i] = static_cast<unsigned char>(value);
  }
  return key;
}

std::optional<Key> RandomKey() {
  Key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) return std::nullopt;
  return key;
}

// One asynchronous libsecret call, run to its end on a private context. The call
// is cancelled after the time-out.
struct AsyncCall {
  // A fresh context per call means iterating it runs only this call's sources, not the UI
  // thread's.
  GMainContext* context = g_main_context_new();
  GCancellable* cancellable = g_cancellable_new();
  bool done = false;
  gchar* password = nullptr;  // lookup result
  gboolean stored = FALSE;    // store result
  GError* error = nullptr;

  ~AsyncCall() {
    g_free(password);
    if (error) g_error_free(error);
    g_object_unref(cancellable);
    g_main_context_unref(context);
  }

  template <class Start>
  void Run(Start start) {
    // Pushed before start so that libsecret delivers the completion callback to this context; the
    // loop below could not dispatch it otherwise.
    g_main_context_push_thread_default(context);
    start(this);
    // If the time-out passes, the cancellable is cancelled. The pending call then completes with
    // an error, and its callback still sets done, which ends the wait.
    GSource* timer = g_timeout_source_new(kSecretTimeoutMs);
    g_source_set_callback(
        timer, [](gpointer data) -> gboolean {
          g_cancellable_cancel(static_cast<GCancellable*>(data));
          return G_SOURCE_REMOVE;
        },
        cancellable, nullptr);
    g_source_attach(timer, context);
    while (!done) g_main_context_iteration(context, TRUE);
    // The timer is removed whether or not it fired, so it cannot cancel anything after Run
    // returns.
    g_source_destroy(timer);
    g_source_unref(timer);
    // Let cancelled D-Bus calls finish their clean-up on this context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    // Popped only after draining, so the clean-up sources above still find this context as the
    // thread default.
    g_main_context_pop_thread_default(context);
  }
};

// Looks the key up in the Secret Service. Sets answered when the service replied
// (with or without a key).
std::optional<Key> LookupServiceKey(bool& answered) {
  AsyncCall call;
  call.Run([](AsyncCall* c) {
    secret_password_lookup(
        KeySchema(), c->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<AsyncCall*>(data);
          self->password = secret_password_lookup_finish(result, &self->error);
          self->done = true;
        },
        c, "purpose", kPurpose, nullptr);
  });
  // A reply without an item still counts as answered, with no key; only an error, including a
  // cancellation by the time-out, leaves answered false.
  answered = call.error == nullptr;
  if (call.error) LogNormal(std::string("Secret Service lookup: ") + call.error->message);
  if (!call.password) return std::nullopt;
  // A stored value that is not 64 lowercase hex digits gives nullopt, just as a missing item does.
  return FromHex(call.password);
}

bool StoreServiceKey(const Key& key) {
  AsyncCall call;
  const std::string hex = ToHex(key);
  // hex is captured by reference; this is sound because Run does not return until the callback has
  // run.
  call.Run([&hex](AsyncCall* c) {
    secret_password_store(
        KeySchema(), SECRET_COLLECTION_DEFAULT, "qalm saved accounts key", hex.c_str(), c->cancellable,
        [](GObject*, GAsyncResult* result, gpointer data) {
          auto* self = static_cast<AsyncCall*>(data);
          self->stored = secret_password_store_finish(result, &self->error);
          self->done = true;
        },
        c, "purpose", kPurpose, nullptr);
  });
  if (call.error) LogNormal(std::string("Secret Service store: ") + call.error->message);
  return call.stored;
}

std::optional<Key> ReadKeyFile() {
  const int fd = open(PasswordKeyFilePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  Key key{};
  // The file must hold exactly 32 bytes. After the key, a second read must hit end of file (0); a
  // short or longer file is rejected.
  const ssize_t n = read(fd, key.data(), key.size());
  char extra = 0;
  const ssize_t more = read(fd, &extra, 1);
  close(fd);
  if (n != static_cast<ssize_t>(key.size()) || more != 0) {
    LogError("password key file unreadable: " + PasswordKeyFilePath());
    return std::nullopt;
  }
  return key;
}

// Creates the key file (mode 0600); never replaces one that exists, since rows
// written under it would become unreadable.
std::optional<Key> CreateKeyFile() {
  auto key = RandomKey();
  if (!key) return std::nullopt;
  const std::string path = PasswordKeyFilePath();
  // O_EXCL makes creation fail if any file already exists at the path, so an existing key is read
  // instead of being overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return ReadKeyFile();  // made meanwhile, or the folder is unusable
  const bool ok = write(fd, key->data(), key->size()) == static_cast<ssize_t>(key->size());
  const bool closed = close(fd) == 0;
  if (!ok || !closed) {
    // A partly written file is removed so that a later call can create it again rather than reject
    // a short key.
    unlink(path.c_str());
    LogError("password key file cannot be written: " + path);
    return std::nullopt;
  }
  return key;
}

// The caller holds gKeyMutex. A cached key returns at once. When create is false and an earlier
// attempt failed, the service is not asked again until ForgetPasswordKeys.
std::optional<Key> ServiceKey(bool create) {
  if (gServiceKey) return gServiceKey;
  if (gServiceTried && !create) return std::nullopt;
  bool answered = false;
  gServiceKey = LookupServiceKey(answered);
  if (!answered) {
    gServiceTried = true;
    return std::nullopt;
  }
  // No item was found, so a new random key is stored. A failed store also sets gServiceTried,
  // which leaves ProtectPassword to fall back to the key file.
  if (!gServiceKey && create) {
    auto key = RandomKey();
    if (key && StoreServiceKey(*key)) gServiceKey = key;
    else gServiceTried = true;
  }
  return gServiceKey;
}

std::optional<Key> FileKey(bool create) {
  // A file read once stays cached; a missing file is looked for again on each call.
  if (!gFileKey) gFileKey = ReadKeyFile();
  if (!gFileKey && create) gFileKey = CreateKeyFile();
  return gFileKey;
}

std::string Base64(const std::vector<unsigned char>& bytes) {
  // Room for the padded output plus the NUL that EVP_EncodeBlock writes. For 33 bytes that is 4 ×
  // 11 + 1 = 45, and the result is resized to the 44 characters returned.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::vector<unsigned char>> Unbase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 4 * 3);
  const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts padding as zero bytes. For example, 48 characters ending "==" decode to
  // 36, of which 34 are real.
  if (text.ends_with("==")) size -= 2;
  else if (text.ends_with("=")) size -= 1;
  out.resize(size);
  return out;
}

std::optional<std::vector<unsigned char>> Seal(const Key& key, const std::string& plain) {
  std::vector<unsigned char> out(kNonceSize + plain.size() + kTagSize);
  // The random nonce is both the first 12 output bytes and the GCM IV, so Open can read it back
  // from the same place.
  if (RAND_bytes(out.data(), kNonceSize) != 1) return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  int total = 0;
  // The update with a null output pointer only feeds the authenticated data.
  bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), out.data()) == 1 &&
            EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                              sizeof(kAad) - 1) == 1 &&
            EVP_EncryptUpdate(ctx, out.data() + kNonceSize, &len,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              static_cast<int>(plain.size())) == 1;
  total = len;
  ok = ok && EVP_EncryptFinal_ex(ctx, out.data() + kNonceSize + total, &len) == 1;
  // GCM's final step writes no bytes, so the tag goes directly after the plain.size() ciphertext
  // bytes.
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, out.data() + kNonceSize + plain.size()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return out;
}

std::optional<std::string> Open(const Key& key, const std::vector<unsigned char>& sealed) {
  // Shorter input cannot hold a nonce and a tag. A sealed empty password is exactly 28 bytes.
  if (sealed.size() < kNonceSize + kTagSize) return std::nullopt;
  const size_t textSize = sealed.size() - kNonceSize - kTagSize;
  std::string plain(textSize, '\0');
  std::array<unsigned char, kTagSize> tag{};
  std::copy(sealed.end() - kTagSize, sealed.end(), tag.begin());
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  int len = 0;
  // The tag must be set before the final step, which fails on a wrong key, altered bytes or
  // another label.
  bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key.data(), sealed.data()) == 1 &&
            EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(kAad),
                              sizeof(kAad) - 1) == 1 &&
            EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                              sealed.data() + kNonceSize, static_cast<int>(textSize)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + len, &len) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  return plain;
}

}  // namespace

// GetUserDbDir() is concatenated as in UserDB::Get, so the key file lies beside squser.db.
std::string PasswordKeyFilePath() { return GetUserDbDir() + ".key"; }

std::string ProtectPassword(const std::string& plain) {
  std::lock_guard lock(gKeyMutex);
  char source = 's';
  // A Secret Service key is tried first and the key file only when none is available. The letter
  // records which key sealed the value, so RevealPassword asks the same source.
  std::optional<Key> key = ServiceKey(true);
  if (!key) {
    source = 'f';
    key = FileKey(true);
  }
  if (!key) {
    LogError("ProtectPassword no key");
    return {};
  }
  auto sealed = Seal(*key, plain);
  if (!sealed) return {};
  // For example, a 5-byte password seals to 33 bytes and is stored as "qalm1:s:" followed by 44
  // base64 characters.
  return std::string(kMark) + source + ":" + Base64(*sealed);
}

std::optional<std::string> RevealPassword(const std::string& stored) {
  const std::string mark = kMark;
  if (!stored.starts_with(mark)) return stored;  // written in plain text by an earlier version
  const std::string rest = stored.substr(mark.size());
  // The source letter must be followed by ':'. An unknown letter leaves key empty, so the value
  // gives nullopt.
  if (rest.size() < 2 || rest[1] != ':') return std::nullopt;
  std::lock_guard lock(gKeyMutex);
  std::optional<Key> key;
  // Neither source is created here. A missing key cannot decrypt anything sealed before, so a new
  // key would not help.
  if (rest[0] == 's') key = ServiceKey(false);
  else if (rest[0] == 'f') key = FileKey(false);
  auto sealed = Unbase64(rest.substr(2));
  if (!key || !sealed) return std::nullopt;
  return Open(*key, *sealed);
}

void ForgetPasswordKeys() {
  std::lock_guard lock(gKeyMutex);
  // Clearing gServiceTried lets the next call ask the Secret Service again.
  gServiceKey.reset();
  gFileKey.reset();
  gServiceTried = false;
}
