// The per-account course database "courseNew.db": the classes with downloads, the
// downloaded lessons and the downloaded handouts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "storage/sqlite_db.h"

// Rows as stored: every column is UTF-8 text, numbers in decimal.
struct StoredClass {
  std::string classId;
  std::string className;
};

struct StoredLesson {
  std::string classId;
  std::string vid;
  std::string name;
  std::string url;
  std::string fsize;
  std::string localFile;
  std::string status;
};

struct StoredDocment {
  std::string classId;
  std::string did;
  std::string name;
  std::string url;
  std::string fsize;
  std::string localFile;
};

// Thread contract: UI thread only; no lock. When the file could not be opened every
// read answers nothing and every write does nothing.
class CourseDB {
 public:
  // The instance for the logged-in account, opened on first use.
  static CourseDB& Get();
  // Closes the instance (login, logout); the next Get opens the then current account's file.
  static void Drop();

  // Opens path and brings its schema up to date.
  explicit CourseDB(const std::string& path);

  bool IsOpened() const { return db_.IsOpened(); }
  // "video" for kind 2, "document" for kind 3, else empty.
  static std::string KindWord(int kind);

  // The class rows of a kind, in table order; logs "开始读取历史数据" when it reads.
  std::vector<StoredClass> GetAllClass(int kind);
  // True when the class is stored; false when it is not or the database cannot be read.
  bool ExistClass(const std::string& classId, int kind);
  // Inserts unless stored; true when a row was inserted.
  bool InsertClass(const std::string& classId, const std::string& className, int kind);
  // Removes the class's "video" rows.
  void DeleteClass(const std::string& classId);

  // The lesson rows of a class, in table order; logs "成功打开数据库".
  std::vector<StoredLesson> GetLesson(const std::string& classId);
  bool ExistLesson(const std::string& vid);
  bool InsertLesson(const std::string& classId, const std::string& vid, const std::string& name,
                    const std::string& url, const std::string& fsize, const std::string& localPath,
                    const std::string& status);
  void DeleteLesson(const std::string& vid);

  std::vector<StoredDocment> GetDocment(const std::string& classId);
  bool ExistDocment(const std::string& did);
  bool InsertDocment(const std::string& classId, const std::string& did, const std::string& name,
                     const std::string& url, const std::string& fsize, const std::string& localPath);
  void DeleteDocment(const std::string& did);

 private:
  void CreateTables();
  // Runs a query with bound text parameters; true when it returned a row, and
  // true when it could not be prepared.
  bool Exists(const std::string& sql, const std::vector<std::string>& params);
  void Delete(const std::string& sql, const std::vector<std::string>& params);

  SqliteDB db_;
};
