// The saved-accounts database "squser.db": account names with their remembered,
// protected passwords, shared by every account of the desktop user.
#pragma once

#include <string>

#include "storage/sqlite_db.h"

// Thread contract: UI thread only; no lock. When the file could not be opened every
// operation does nothing and answers empty.
class UserDB {
 public:
  // The instance, opened on first use in the saved-accounts folder.
  static UserDB& Get();
  // Closes the instance (logout); the next Get reopens the file.
  static void Drop();

  explicit UserDB(const std::string& path);

  bool IsOpened() const { return db_.IsOpened(); }
  // The password of the first row of this account (byte for byte), or empty. A row
  // whose protected value cannot be decrypted any more is skipped.
  std::string GetPassword(const std::string& account);
  // Stores the pair unless the account already has a password.
  void SaveUser(const std::string& account, const std::string& password);
  // Removes every row of the account.
  void DeleteUser(const std::string& account);

 private:
  SqliteDB db_;
};
