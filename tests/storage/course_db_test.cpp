// Course database: schema, migration of older files, insert-if-absent, reads by
// position, awkward values and files that cannot be used.
#include "storage/course_db.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "storage_test_util.h"

namespace {

// Each table_info row arrives as "cid|name|type|notnull|dflt|pk", so the name is the text between
// the first and second "|". For example, "1|classid|text|0|<null>|0" gives "classid". This assumes
// no column name contains "|".
std::vector<std::string> Columns(const std::string& db, const std::string& table) {
  std::vector<std::string> names;
  for (const std::string& row : RawQuery(db, "pragma table_info(" + table + ")")) {
    // cid|name|type|notnull|dflt|pk
    const size_t a = row.find('|');
    names.push_back(row.substr(a + 1, row.find('|', a + 1) - a - 1));
  }
  return names;
}

TEST(CourseDBTest, NewFileGetsTheFourTables) {
  TempDir dir;
  const std::string path = dir / "courseNew.db";
  { CourseDB db(path); ASSERT_TRUE(db.IsOpened()); }
  EXPECT_EQ(Columns(path, "class"), (std::vector<std::string>{"id", "classid", "classname", "type"}));
  EXPECT_EQ(Columns(path, "lesson"), (std::vector<std::string>{"id", "classid", "vid", "name", "url", "fsize",
                                                               "localfile", "status"}));
  // The table is named "docment", and its column is "localFile" while the lesson column is
  // "localfile". The expected names use these spellings exactly.
  EXPECT_EQ(Columns(path, "docment"),
            (std::vector<std::string>{"id", "classid", "did", "name", "url", "fsize", "localFile"}));
  EXPECT_EQ(Columns(path, "downset").size(), 7u);
}

TEST(CourseDBTest, OlderFilesGainMissingColumnsAndKeepRows) {
  TempDir dir;
  const std::string path = dir / "courseNew.db";
  // The older layout lacks class.type and docment.fsize and docment.localFile, and it already
  // holds one row in each table.
  RawQuery(path,
           "create table class(id INTEGER PRIMARY KEY AUTOINCREMENT,classid text,classname text);"
           "insert into class(classid,classname) values ('c1','Old class');"
           "create table docment(id INTEGER PRIMARY KEY AUTOINCREMENT,classid text,did text, name text,url text);"
           "insert into docment(classid,did,name,url) values ('c1','d1','Notes','https://h/x.pdf');");
  // The constructor does the migration. The checks show missing columns appended at the end and
  // existing rows kept.
  CourseDB db(path);
  EXPECT_EQ(Columns(path, "class").back(), "type");
  EXPECT_EQ(Columns(path, "docment"),
            (std::vector<std::string>{"id", "classid", "did", "name", "url", "fsize", "localFile"}));
  auto classes = db.GetAllClass(2);
  ASSERT_EQ(classes.size(), 1u);
  EXPECT_EQ(classes[0].classId, "c1");
  EXPECT_EQ(classes[0].className, "Old class");
  auto docs = db.GetDocment("c1");
  ASSERT_EQ(docs.size(), 1u);
  // Rows that existed before migration read "0" for fsize and an empty string for localFile.
  EXPECT_EQ(docs[0].fsize, "0");
  EXPECT_EQ(docs[0].localFile, "");
  // New rows go into the migrated tables by position.
  EXPECT_TRUE(db.InsertDocment("c1", "d2", "More", "https://h/y.pdf", "12", "/tmp/y.pdf"));
  // The read selects by column name, so it confirms that each positional value landed in the
  // intended column.
  EXPECT_EQ(RawQuery(path, "select classid,did,fsize,localFile from docment where did='d2'"),
            std::vector<std::string>{"c1|d2|12|/tmp/y.pdf"});
}

TEST(CourseDBTest, InsertsOnlyWhatIsAbsentAndReadsByPosition) {
  TempDir dir;
  const std::string path = dir / "courseNew.db";
  CourseDB db(path);
  EXPECT_TRUE(db.InsertClass("c1", "Algebra", 2));
  // An existing classid with the same type is refused, and the first name is kept without being
  // updated.
  EXPECT_FALSE(db.InsertClass("c1", "Renamed", 2));
  EXPECT_TRUE(db.InsertClass("c1", "Algebra", 3));  // the same class with handouts is a second row
  EXPECT_EQ(db.GetAllClass(2).size(), 1u);
  EXPECT_EQ(db.GetAllClass(3).size(), 1u);

  EXPECT_TRUE(db.InsertLesson("c1", "v1", "第一课.mp4", "https://h/v1", "1048576", "/d/第一课.mp4", "0"));
  // A second lesson with the same vid is refused even though every other value differs.
  EXPECT_FALSE(db.InsertLesson("c1", "v1", "other", "u", "1", "/x", "4"));
  auto lessons = db.GetLesson("c1");
  ASSERT_EQ(lessons.size(), 1u);
  const StoredLesson& l = lessons[0];
  EXPECT_EQ(l.classId, "c1");
  EXPECT_EQ(l.vid, "v1");
  EXPECT_EQ(l.name, "第一课.mp4");
  EXPECT_EQ(l.url, "https://h/v1");
  EXPECT_EQ(l.fsize, "1048576");
  EXPECT_EQ(l.localFile, "/d/第一课.mp4");
  EXPECT_EQ(l.status, "0");

  db.DeleteLesson("v1");
  EXPECT_TRUE(db.GetLesson("c1").empty());
  db.DeleteClass("c1");  // removes only the "video" row
  EXPECT_TRUE(db.GetAllClass(2).empty());
  EXPECT_EQ(db.GetAllClass(3).size(), 1u);

  EXPECT_TRUE(db.InsertDocment("c1", "d1", "Notes", "https://h/n.pdf", "3", "/d/n.pdf"));
  EXPECT_TRUE(db.ExistDocment("d1"));
  db.DeleteDocment("d1");
  EXPECT_FALSE(db.ExistDocment("d1"));
}

// The quotes, semicolon and comment marker are stored and matched verbatim, so none of them alters
// the SQL.
TEST(CourseDBTest, QuotesAndSqlInValuesAreData) {
  TempDir dir;
  const std::string path = dir / "courseNew.db";
  CourseDB db(path);
  const std::string hostile = "c'1\"; drop table lesson; --";
  EXPECT_TRUE(db.InsertClass(hostile, "O'Brien's class", 2));
  EXPECT_TRUE(db.ExistClass(hostile, 2));
  EXPECT_TRUE(db.InsertLesson(hostile, "v'1", "it's", "u", "1", "/p", "0"));
  auto lessons = db.GetLesson(hostile);
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(lessons[0].vid, "v'1");
  EXPECT_EQ(db.GetAllClass(2)[0].className, "O'Brien's class");
  db.DeleteLesson("v'1");
  EXPECT_FALSE(db.ExistLesson("v'1"));
  // The lesson table still has its 8 columns, so the "drop table" text was never run.
  EXPECT_EQ(Columns(path, "lesson").size(), 8u);
}

TEST(CourseDBTest, NullColumnsReadAsEmpty) {
  TempDir dir;
  const std::string path = dir / "courseNew.db";
  { CourseDB db(path); }
  // The row fills only classid and vid, leaving every other column NULL.
  RawQuery(path, "insert into lesson(classid,vid) values ('c1','v1')");
  // A temporary CourseDB reads the row and is destroyed at the end of the statement.
  auto lessons = CourseDB(path).GetLesson("c1");
  ASSERT_EQ(lessons.size(), 1u);
  EXPECT_EQ(lessons[0].name, "");
  EXPECT_EQ(lessons[0].status, "");
}

TEST(CourseDBTest, UnusableFilesAreLeftAloneAndNothingBreaks) {
  TempDir dir;
  // Captures the log into a file so the messages below can be searched.
  CapturedLog log(dir / "log.txt");

  // A folder that cannot exist: logged once, every operation a no-op.
  const std::string missing = dir / "no/such/folder/courseNew.db";
  CourseDB unopened(missing);
  EXPECT_FALSE(unopened.IsOpened());
  EXPECT_FALSE(unopened.InsertClass("c1", "n", 2));
  EXPECT_TRUE(unopened.GetAllClass(2).empty());
  EXPECT_TRUE(unopened.GetLesson("c1").empty());
  // Nothing is stored, so nothing exists (callers would otherwise skip a download).
  EXPECT_FALSE(unopened.ExistClass("c1", 2));
  EXPECT_FALSE(unopened.ExistLesson("v1"));
  EXPECT_FALSE(unopened.ExistDocment("d1"));
  // The open failure is logged as "Open db", then the path, then "false".
  EXPECT_NE(log.Text().find("Open db " + missing + " false"), std::string::npos);

  // A file that is not SQLite keeps its bytes.
  const std::string junk = dir / "junk.db";
  std::ofstream(junk) << "this is not a database, but somebody's notes\n";
  // The bytes are saved so it can be checked that opening and using the file changed nothing.
  const std::string before = ReadFileBytes(junk);
  {
    CourseDB db(junk);
    EXPECT_FALSE(db.InsertLesson("c1", "v1", "n", "u", "1", "/p", "0"));
    EXPECT_TRUE(db.GetLesson("c1").empty());
    EXPECT_FALSE(db.ExistClass("c1", 2));
    EXPECT_FALSE(db.ExistLesson("v1"));
    EXPECT_FALSE(db.ExistDocment("d1"));
  }
  // Comparing after the scope ends covers the destructor too.
  EXPECT_EQ(ReadFileBytes(junk), before);

  // A read-only file: rows stay readable, an insert fails with its line.
  const std::string ro = dir / "ro.db";
  { CourseDB db(ro); db.InsertClass("c1", "Kept", 2); }
  chmod(ro.c_str(), 0444);
  if (access(ro.c_str(), W_OK) != 0) {  // root ignores the mode
    CourseDB db(ro);
    EXPECT_EQ(db.GetAllClass(2).size(), 1u);
    EXPECT_FALSE(db.InsertClass("c2", "New", 2));
    // A failed insert is logged as "insert into class", then the classid, then "false".
    EXPECT_NE(log.Text().find("insert into class c2 false"), std::string::npos);
  }
}

}  // namespace
