// Saved accounts: every value is bound as a parameter; the password column holds
// the protected form only.
#include "storage/user_db.h"

#include <sqlite3.h>

#include <memory>

#include "shell/folders.h"
#include "shell/log.h"
#include "storage/password_protector.h"

namespace {
// Owned here and created lazily by Get; Drop destroys it, which closes the database file.
std::unique_ptr<UserDB> gUserDb;
}

UserDB& UserDB::Get() {
  if (!gUserDb) gUserDb = std::make_unique<UserDB>(GetUserDbDir() + "squser.db");
  return *gUserDb;
}

void UserDB::Drop() { gUserDb.reset(); }

UserDB::UserDB(const std::string& path) : db_(path) {
  // Runs on every open. Once the table exists the statement fails, and ExecDDL ignores that.
  db_.ExecDDL("create table user(id INTEGER PRIMARY KEY AUTOINCREMENT,username text,password text);");
}

std::string UserDB::GetPassword(const std::string& account) {
  // select * returns id, username and password, so column 2 below is the password.
  auto stmt = db_.Prepare("select * from user where username = ?");
  if (!stmt) return {};
  stmt->BindText(1, account);
  std::string password;
  while (stmt->Step() == SQLITE_ROW) {
    // "=" on text compares bytes (BINARY collation), so letter case counts.
    if (auto plain = RevealPassword(stmt->ColumnText(2))) {
      password = *plain;
      break;
    }
  }
  // Resets early when a match is found, leaving the statement ready to reuse.
  stmt->Reset();
  return password;
}

void UserDB::SaveUser(const std::string& account, const std::string& password) {
  // GetPassword also answers empty for rows that no longer decrypt, so such an account gets
  // another row rather than being skipped.
  if (!db_.IsOpened() || !GetPassword(account).empty()) return;
  const std::string stored = ProtectPassword(password);
  if (stored.empty()) {
    LogError("insert into user " + account + " false");
    return;
  }
  // Parameter 1 stays unbound (NULL), so the AUTOINCREMENT id is assigned by SQLite.
  auto stmt = db_.Prepare("insert into user values (?, ?, ?)");
  if (!stmt) return;
  stmt->BindText(2, account);
  stmt->BindText(3, stored);
  if (!stmt->Execute()) LogError("insert into user " + account + " false");
}

void UserDB::DeleteUser(const std::string& account) {
  auto stmt = db_.Prepare("delete from user where username = ?");
  if (!stmt) return;
  stmt->BindText(1, account);
  // The outcome is not checked, and an account with no rows just deletes nothing.
  stmt->Execute();
}
