// The thin layer over SQLite that both local databases use: open a file, run schema
// statements, prepare statements, bind text, step through rows, read text columns.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement; finalized when released. Used on one thread at a time.
class Statement {
 public:
  explicit Statement(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Binds a copy of text to the 1-based parameter index.
  bool BindText(int index, std::string_view text);
  // One step; true when the statement finished (SQLITE_DONE), after which it is reset.
  bool Execute();
  // One step; SQLITE_ROW (100) while rows come, SQLITE_DONE (101) at the end.
  int Step();
  void Reset();
  // Text of a 0-based column of the current row; empty for NULL.
  std::string ColumnText(int index) const;

 private:
  sqlite3_stmt* stmt_;
};

// An open SQLite file. When the file could not be opened every operation does
// nothing. No lock of its own: the owner decides which thread uses it.
class SqliteDB {
 public:
  // Opens (or creates) path read-write; a failure logs "Open db <path> false".
  explicit SqliteDB(const std::string& path);
  virtual ~SqliteDB();
  SqliteDB(const SqliteDB&) = delete;
  SqliteDB& operator=(const SqliteDB&) = delete;

  bool IsOpened() const { return opened_; }
  // Runs a schema statement; its result is ignored (migrations rely on that).
  void ExecDDL(const std::string& sql);
  // The prepared statement, or null when it cannot be prepared.
  std::unique_ptr<Statement> Prepare(const std::string& sql);

 private:
  sqlite3* db_ = nullptr;
  bool opened_ = false;
};
