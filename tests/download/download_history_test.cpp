// Restoring downloads from the course database into the registry, and the
// server-given file names kept inside their folder.
#include "download/download_history.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "download/download_registry.h"
#include "download/safe_file_name.h"
#include "shell/folders.h"
#include "storage/course_db.h"
#include "support/temp_dir.h"

namespace {


class DownloadHistoryTest : public ::testing::Test {
 protected:
  // Points the data folder at a fresh temp folder. Dropping the database and clearing the registry
  // on both sides keeps these singletons from carrying state between tests.
  void SetUp() override {
    dir_ = tmp_.path();
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    gLoginAccount = "student";
    CourseDB::Drop();
    DownloadRegistry::Get().Clear();
  }
  void TearDown() override {
    CourseDB::Drop();
    DownloadRegistry::Get().Clear();
  }
  TempDir tmp_;
  std::string dir_;
};

TEST_F(DownloadHistoryTest, LessonsAndHandoutsComeBackAsRecords) {
  const std::string handout = dir_ + "/notes.pdf";
  // 1500 bytes make one whole KiB, which is what the restored handout counts as downloaded.
  std::ofstream(handout) << std::string(1500, 'x');
  CourseDB& db = CourseDB::Get();
  db.InsertClass("c1", "Algebra", DT_VIDEO);
  db.InsertLesson("c1", "v1", "Lesson 1.mp4", "https://h/v1.mp4", "2048", dir_ + "/Lesson 1.mp4", "4");
  // A size of "junk" checks that text which is not a number restores as 0.
  db.InsertLesson("c1", "v2", "Lesson 2.mp4", "https://h/v2.mp4", "junk", dir_ + "/Lesson 2.mp4", "2");
  db.InsertClass("c1", "Algebra", DT_DOCUMENT);
  db.InsertDocment("c1", "d1", "notes.pdf", "https://h/notes.pdf", "2", handout);

  // A made-up handle value that is only compared, never used as a window.
  auto* owner = reinterpret_cast<win::HWND>(0x1234);
  // Each kind's class groups are restored before the lessons or handouts of that kind.
  RestoreClassGroups(DT_VIDEO);
  RestoreLessons("c1", "Algebra", owner);
  RestoreClassGroups(DT_DOCUMENT);
  RestoreDocments("c1", "Algebra", owner);

  DownloadRecord v1, v2, d1;
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "v1", v1, DT_VIDEO));
  EXPECT_EQ(v1.state, DS_DONE);
  EXPECT_EQ(v1.totalSize, 2048);
  EXPECT_EQ(v1.displayName, "Lesson 1.mp4");
  EXPECT_EQ(v1.className, "Algebra");
  EXPECT_EQ(v1.window, owner);
  EXPECT_EQ(v1.downloaded, 0);  // nothing on disk
  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "v2", v2, DT_VIDEO));
  EXPECT_EQ(v2.state, DS_PAUSED);  // shown as not finished
  EXPECT_EQ(v2.totalSize, 0);      // not a number

  ASSERT_TRUE(DownloadRegistry::Get().FindRecord("c1", "d1", d1, DT_DOCUMENT));
  EXPECT_EQ(d1.downloaded, 1);  // 1500 bytes are one whole KiB
  EXPECT_EQ(d1.totalSize, 2);
  EXPECT_EQ(d1.folder, handout);
  EXPECT_EQ(d1.kind, DT_DOCUMENT);
  EXPECT_EQ(d1.state, DS_WAITING);
}

TEST(ParseStoredNumberTest, DecimalTextOrZero) {
  const std::pair<const char*, int64_t> cases[] = {
      {"0", 0}, {"4", 4}, {"9000000000", 9000000000}, {"", 0}, {"12a", 0}, {"abc", 0}, {"-3", -3}};
  for (auto [text, value] : cases) EXPECT_EQ(ParseStoredNumber(text), value) << text;
}

TEST(SafeFileNameTest, HostileNamesStayInsideTheFolder) {
  // Each slash, backslash, control character, leading dot and dot of a ".." pair becomes "_", so
  // "../../" turns into six underscores. A single dot before an extension is kept, and an empty
  // name becomes "_".
  const std::pair<std::string, std::string> cases[] = {
      {"notes.pdf", "notes.pdf"},
      {"第一章 讲义.pdf", "第一章 讲义.pdf"},
      {"../../etc/passwd", "______etc_passwd"},
      {"..", "__"},
      {".", "_"},
      {".hidden.pdf", "_hidden.pdf"},
      {"a\\b/c.pdf", "a_b_c.pdf"},
      {"bad\nname\t\x01.pdf", "bad_name__.pdf"},
      {"", "_"},
      {"version 1..2.pdf", "version 1__2.pdf"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(SafeFileName(in), out) << in;

  // 304 bytes are cut to 255 while the ".pdf" extension is kept at the end.
  const std::string longName = std::string(300, 'a') + ".pdf";
  const std::string cut = SafeFileName(longName);
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_TRUE(cut.ends_with(".pdf"));
  std::string cjk;
  // Each of these characters takes three bytes in UTF-8, so 100 of them make 300 bytes. A cut
  // length that is a multiple of 3 shows no character was split.
  for (int i = 0; i < 100; ++i) cjk += "讲";  // 300 bytes
  const std::string cutCjk = SafeFileName(cjk);
  EXPECT_LE(cutCjk.size(), 255u);
  EXPECT_EQ(cutCjk.size() % 3, 0u);  // no split character
}

TEST(SafeFileNameTest, HandoutNameTakesTheUrlExtension) {
  // The extension comes from the URL's last dot and is cleaned like the name. In the third case
  // the part after the last dot becomes "_x".
  EXPECT_EQ(HandoutFileName("Chapter 1", "https://h/files/x.y.pdf"), "Chapter 1.pdf");
  EXPECT_EQ(HandoutFileName("../up", "https://h/files/noext"), "___up");
  EXPECT_EQ(HandoutFileName("a", "https://h/files/..\\..\\x"), "a._x");
}

}  // namespace
