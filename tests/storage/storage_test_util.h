// Raw SQLite access for the storage tests, to check what the program stored; with the
// shared temporary folder and log reader.
#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/utf16_log.h"

using testsupport::CapturedLog;
using testsupport::ReadFileBytes;

// Runs SQL on a file directly and returns every row as "a|b|c" (NULL as "<null>").
inline std::vector<std::string> RawQuery(const std::string& path, const std::string& sql) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    return {"<open failed>"};
  }
  sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int n, char** values, char**) {
        std::string row;
        for (int i = 0; i < n; ++i) row += (i ? "|" : "") + std::string(values[i] ? values[i] : "<null>");
        static_cast<std::vector<std::string>*>(out)->push_back(row);
        return 0;
      },
      &rows, nullptr);
  sqlite3_close(db);
  return rows;
}
