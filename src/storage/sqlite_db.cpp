// SQLite access: values always travel as bound parameters, never inside SQL text.
#include "storage/sqlite_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/log.h"

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::BindText(int index, std::string_view text) {
  return sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

bool Statement::Execute() {
  if (sqlite3_step(stmt_) != SQLITE_DONE) {
    sqlite3_reset(stmt_);
    return false;
  }
  sqlite3_reset(stmt_);
  return true;
}

int Statement::Step() { return sqlite3_step(stmt_); }

void Statement::Reset() { sqlite3_reset(stmt_); }

std::string Statement::ColumnText(int index) const {
  const unsigned char* text = sqlite3_column_text(stmt_, index);
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt_, index)));
}

SqliteDB::SqliteDB(const std::string& path) {
  // The databases hold accounts, passwords and courses: the file (and with it the
  // journal, which takes its mode) is readable by the user only, whatever the umask.
  if (!path.empty() && path[0] != ':') {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, 0600);
      close(fd);
    }
  }
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    opened_ = true;
    // Another handle (a second window, an earlier instance) may hold the file briefly.
    sqlite3_busy_timeout(db_, 2000);
    return;
  }
  LogError("Open db " + path + " false");
  sqlite3_close(db_);  // a handle is returned even on failure
  db_ = nullptr;
}

SqliteDB::~SqliteDB() {
  if (db_) sqlite3_close_v2(db_);
}

void SqliteDB::ExecDDL(const std::string& sql) {
  if (!opened_) return;
  sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
}

std::unique_ptr<Statement> SqliteDB::Prepare(const std::string& sql) {
  if (!opened_) return nullptr;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
    sqlite3_finalize(stmt);
    return nullptr;
  }
  return std::make_unique<Statement>(stmt);
}
