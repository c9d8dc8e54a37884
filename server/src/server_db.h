// The demo school's state (tokens, SMS codes, profiles, progress, statistics) in one
// SQLite file under the data folder. One connection behind a mutex: any thread.
#pragma once

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ServerDb {
 public:
  using Row = std::vector<std::optional<std::string>>;

  ServerDb() = default;
  ~ServerDb();
  ServerDb(const ServerDb&) = delete;
  ServerDb& operator=(const ServerDb&) = delete;

  // Opens (creating) the file and its tables. False with error() set on failure.
  bool Open(const std::string& path);
  // Runs one statement with text parameters bound to ?1, ?2, ...; rows are returned.
  bool Exec(const std::string& sql, const std::vector<std::string>& params = {}, std::vector<Row>* rows = nullptr);
  // First column of the first row, if any.
  std::optional<std::string> QueryValue(const std::string& sql, const std::vector<std::string>& params = {});
  const std::string& error() const { return error_; }

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::string error_;
};
