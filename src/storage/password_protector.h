// Protection of the remembered password column: AES-256-GCM under a per-user key
// kept by the Secret Service, or, where no Secret Service answers, in a key file
// readable by the user alone. The key never goes into the database.
#pragma once

#include <optional>
#include <string>

// The stored form of a password: "qalm1:<source>:" + base64(nonce | ciphertext | tag),
// source "s" for a Secret Service key, "f" for the key file. Empty when no key
// could be had (nothing is then stored in the clear). UI thread: the Secret Service
// is asked asynchronously and given about two seconds.
std::string ProtectPassword(const std::string& plain);
// The password of a stored value. A value without the "qalm1:" mark was written in
// plain text by an earlier version and is returned unchanged; a marked value whose
// key is unavailable or that does not decrypt gives nullopt.
std::optional<std::string> RevealPassword(const std::string& stored);

// Forgets the keys cached by this process (tests, and after the key file moved).
void ForgetPasswordKeys();
// Where the fallback key lives: the saved-accounts folder + ".key".
std::string PasswordKeyFilePath();
