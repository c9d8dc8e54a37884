// Course database: schema statements in their historic order so that files of
// earlier versions gain their missing columns, and parameter-bound queries.
#include "storage/course_db.h"

#include <sqlite3.h>

#include "shell/folders.h"
#include "shell/log.h"

namespace {

// The one instance shared by Get and Drop. A reference from Get stays valid only until Drop.
std::unique_ptr<CourseDB> gCourseDb;

// Run in this order on every open, with results unchecked. On an existing file, "create table"
// fails for tables already there and each "alter table" fails when its column exists, so only the
// missing pieces apply. An alter must come after its create, because the queries below read
// columns and fill insert values by position.
constexpr const char* kSchema[] = {
    "create table class(id INTEGER PRIMARY KEY AUTOINCREMENT,classid text,classname text);",
    "alter table class add column type text default 'video'",
    "create table lesson(id INTEGER PRIMARY KEY AUTOINCREMENT,classid text,vid text, name text,url text, "
    "fsize text, localfile text,status text);",
    "alter table lesson add column localFile text default ''",
    "create table docment(id INTEGER PRIMARY KEY AUTOINCREMENT,classid text,did text, name text,url text, "
    "fsize text);",
    "alter table docment add column fsize text default '0'",
    "alter table docment add column localFile text default ''",
    "create table downset(id INTEGER PRIMARY KEY AUTOINCREMENT,username text,prevDown int, specifyDown int, "
    "downAck int,prevDownDir text, specifyDownDir text );",
};

// SQLite parameters are numbered from 1.
void BindAll(Statement& stmt, const std::vector<std::string>& params) {
  for (size_t i = 0; i < params.size(); ++i) stmt.BindText(static_cast<int>(i + 1), params[i]);
}

}  // namespace

CourseDB& CourseDB::Get() {
  // The folder is read when the instance is made, so after Drop the next call uses the folder
  // current at that time.
  if (!gCourseDb) gCourseDb = std::make_unique<CourseDB>(GetCourseDbDir() + "courseNew.db");
  return *gCourseDb;
}

void CourseDB::Drop() { gCourseDb.reset(); }

CourseDB::CourseDB(const std::string& path) : db_(path) {
  // A file that did not open gets no schema; every later Prepare then fails and reads return
  // nothing.
  if (db_.IsOpened()) CreateTables();
}

void CourseDB::CreateTables() {
  for (const char* sql : kSchema) db_.ExecDDL(sql);
}

// The type column holds these words. Rows from files older than that column read as 'video'
// through its default.
std::string CourseDB::KindWord(int kind) {
  if (kind == 2) return "video";
  if (kind == 3) return "document";
  return {};
}

bool CourseDB::Exists(const std::string& sql, const std::vector<std::string>& params) {
  auto stmt = db_.Prepare(sql);
  if (!stmt) return false;  // no database: nothing is stored
  BindAll(*stmt, params);
  const bool found = stmt->Step() == SQLITE_ROW;
  stmt->Reset();
  return found;
}

void CourseDB::Delete(const std::string& sql, const std::vector<std::string>& params) {
  auto stmt = db_.Prepare(sql);
  if (!stmt) return;
  BindAll(*stmt, params);
  // The result is not checked, so a failed delete goes unreported.
  stmt->Execute();
}

std::vector<StoredClass> CourseDB::GetAllClass(int kind) {
  std::vector<StoredClass> rows;
  // select * gives id, classid, classname and type, so columns 1 and 2 fill the row.
  auto stmt = db_.Prepare("select * from class where type = ?");
  if (!stmt) return rows;
  LogNormal("开始读取历史数据");
  // A kind other than 2 or 3 binds an empty word, which matches only rows whose type is empty.
  stmt->BindText(1, KindWord(kind));
  while (stmt->Step() == SQLITE_ROW) rows.push_back({stmt->ColumnText(1), stmt->ColumnText(2)});
  stmt->Reset();
  return rows;
}

bool CourseDB::ExistClass(const std::string& classId, int kind) {
  // Duplicates are judged by class id and type together, so a class id can be stored once per
  // kind.
  return Exists("select * from class where classid = ? and type = ?", {classId, KindWord(kind)});
}

bool CourseDB::InsertClass(const std::string& classId, const std::string& className, int kind) {
  if (!db_.IsOpened() || ExistClass(classId, kind)) return false;
  // The existence check and the insert are separate statements; keeping them consistent relies on
  // the UI-thread-only contract.
  auto stmt = db_.Prepare("insert into class values (?, ?, ?, ?)");
  if (!stmt) return false;
  // Parameter 1, the id, is left NULL so that SQLite assigns the next row id.
  stmt->BindText(2, classId);
  stmt->BindText(3, className);
  stmt->BindText(4, KindWord(kind));
  // False comes both for a row that already exists and for a failed insert; only the failure is
  // logged.
  if (!stmt->Execute()) {
    LogError("insert into class " + classId + " false");
    return false;
  }
  return true;
}

void CourseDB::DeleteClass(const std::string& classId) {
  // Removes only the "video" rows, whatever kind the class was inserted as.
  Delete("delete from class where classid = ? and type = ?", {classId, "video"});
}

std::vector<StoredLesson> CourseDB::GetLesson(const std::string& classId) {
  std::vector<StoredLesson> rows;
  // Checked before the log line, so the line is written only for an open database.
  if (!db_.IsOpened()) return rows;
  LogNormal("成功打开数据库");
  auto stmt = db_.Prepare("select * from lesson where classid = ?");
  if (!stmt) return rows;
  stmt->BindText(1, classId);
  // Columns 1 to 7 after the id: classid, vid, name, url, fsize, localfile and status.
  while (stmt->Step() == SQLITE_ROW) {
    rows.push_back({stmt->ColumnText(1), stmt->ColumnText(2), stmt->ColumnText(3), stmt->ColumnText(4),
                    stmt->ColumnText(5), stmt->ColumnText(6), stmt->ColumnText(7)});
  }
  stmt->Reset();
  return rows;
}

bool CourseDB::ExistLesson(const std::string& vid) { return Exists("select * from lesson where vid = ?", {vid}); }

bool CourseDB::InsertLesson(const std::string& classId, const std::string& vid, const std::string& name,
                            const std::string& url, const std::string& fsize, const std::string& localPath,
                            const std::string& status) {
  // Duplicates are judged by vid alone, so a vid already stored under one class is not inserted
  // under another.
  if (!db_.IsOpened() || ExistLesson(vid)) return false;
  auto stmt = db_.Prepare("insert into lesson values (?, ?, ?, ?, ?, ?, ?, ?)");
  if (!stmt) return false;
  // Parameter 1 stays unbound (NULL) so that the row id is assigned.
  const std::string values[] = {classId, vid, name, url, fsize, localPath, status};
  // Values go to parameters 2 to 8, in the table's column order.
  for (int i = 0; i < 7; ++i) stmt->BindText(i + 2, values[i]);
  if (!stmt->Execute()) {
    LogError("insert into lesson " + classId + " false");
    return false;
  }
  return true;
}

void CourseDB::DeleteLesson(const std::string& vid) { Delete("delete from lesson where vid = ?", {vid}); }

std::vector<StoredDocment> CourseDB::GetDocment(const std::string& classId) {
  std::vector<StoredDocment> rows;
  auto stmt = db_.Prepare("select * from docment where classid = ?");
  if (!stmt) return rows;
  stmt->BindText(1, classId);
  // Columns 1 to 6: classid, did, name, url, fsize and the localFile column added by alter.
  while (stmt->Step() == SQLITE_ROW) {
    rows.push_back({stmt->ColumnText(1), stmt->ColumnText(2), stmt->ColumnText(3), stmt->ColumnText(4),
                    stmt->ColumnText(5), stmt->ColumnText(6)});
  }
  stmt->Reset();
  return rows;
}

bool CourseDB::ExistDocment(const std::string& did) { return Exists("select * from docment where did = ?", {did}); }

bool CourseDB::InsertDocment(const std::string& classId, const std::string& did, const std::string& name,
                             const std::string& url, const std::string& fsize, const std::string& localPath) {
  // As with lessons, the did alone decides whether a row already exists.
  if (!db_.IsOpened() || ExistDocment(did)) return false;
  auto stmt = db_.Prepare("insert into docment values (?, ?, ?, ?, ?, ?, ?)");
  if (!stmt) return false;
  stmt->BindText(2, classId);
  stmt->BindText(3, did);
  stmt->BindText(4, name);
  stmt->BindText(5, url);
  stmt->BindText(6, fsize);
  stmt->BindText(7, localPath);
  if (!stmt->Execute()) {
    LogError("insert into docment " + classId + " false");
    return false;
  }
  return true;
}

// Removes every row with this did, whichever class holds it.
void CourseDB::DeleteDocment(const std::string& did) { Delete("delete from docment where did = ?", {did}); }
