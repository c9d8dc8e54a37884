// SQLite access of the demo school. Every value is bound, never spliced into SQL.
#include "server_db.h"

namespace {

// IF NOT EXISTS lets Open run against an existing file and keep its rows; WAL journal mode lets
// readers go on while a writer commits.
constexpr const char* kSchema = R"sql(
PRAGMA journal_mode=WAL;
CREATE TABLE IF NOT EXISTS tokens(token TEXT PRIMARY KEY, username TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sms_codes(mobile TEXT PRIMARY KEY, code TEXT NOT NULL, expires INTEGER NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS profiles(username TEXT PRIMARY KEY, nickname TEXT, realname TEXT, qq TEXT,
  address_id TEXT, address TEXT, mobile TEXT, avatar TEXT);
CREATE TABLE IF NOT EXISTS progress(username TEXT NOT NULL, lesson_id TEXT NOT NULL, class_id TEXT NOT NULL,
  seconds INTEGER NOT NULL, finished TEXT NOT NULL DEFAULT '', updated INTEGER NOT NULL,
  PRIMARY KEY(username, lesson_id));
CREATE TABLE IF NOT EXISTS pcstatistics(id INTEGER PRIMARY KEY AUTOINCREMENT, computer_name TEXT,
  sys_ver TEXT, machine_id TEXT, at INTEGER NOT NULL);
)sql";

}  // namespace

ServerDb::~ServerDb() {
  // Also closes a handle left by a failed Open, since sqlite3_open_v2 can set db_ even when it
  // fails.
  if (db_ != nullptr) sqlite3_close(db_);
}

bool ServerDb::Open(const std::string& path) {
  std::lock_guard lock(mutex_);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    // sqlite3_open_v2 leaves db_ null only when it cannot allocate, hence the fallback message.
    error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    return false;
  }
  // A statement meeting a locked database waits up to 5000 ms before failing as busy.
  sqlite3_busy_timeout(db_, 5000);
  char* err = nullptr;
  if (sqlite3_exec(db_, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
    error_ = err ? err : "schema";
    sqlite3_free(err);
    return false;
  }
  return true;
}

bool ServerDb::Exec(const std::string& sql, const std::vector<std::string>& params, std::vector<Row>* rows) {
  // Holding mutex_ from prepare to finalize keeps error_ and the statement from interleaving with
  // another thread's call.
  std::lock_guard lock(mutex_);
  if (db_ == nullptr) return false;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    error_ = sqlite3_errmsg(db_);
    return false;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    // Parameters bind as text to ?1, ?2 and so on in order; SQLITE_TRANSIENT makes SQLite copy
    // each value before stepping.
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), params[i].c_str(), static_cast<int>(params[i].size()),
                      SQLITE_TRANSIENT);
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    // With rows null the statement is still stepped to the end, which is what writes need.
    if (rows == nullptr) continue;
    Row row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      const auto* text = sqlite3_column_text(stmt, c);
      // A NULL column becomes nullopt, distinct from an empty string.
      if (text == nullptr) row.emplace_back(std::nullopt);
      else row.emplace_back(std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt, c)));
    }
    // Rows are appended, so the caller's vector must start empty to hold only this query's rows.
    rows->push_back(std::move(row));
  }
  // Any stop other than SQLITE_DONE fails the call, though rows collected before an error stay in
  // rows.
  const bool ok = rc == SQLITE_DONE;
  if (!ok) error_ = sqlite3_errmsg(db_);
  sqlite3_finalize(stmt);
  return ok;
}

std::optional<std::string> ServerDb::QueryValue(const std::string& sql, const std::vector<std::string>& params) {
  std::vector<Row> rows;
  // Yields the first column of the first row; a NULL there gives nullopt, as do no rows and a
  // failed query.
  if (!Exec(sql, params, &rows) || rows.empty() || rows[0].empty()) return std::nullopt;
  return rows[0][0];
}
