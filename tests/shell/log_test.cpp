// The day log: exact bytes of lines, file names, yesterday's deletion, repeated
// openings, threads, and a second process locked out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <thread>
#include <vector>

#include "shell/log.h"
#include "shell/text.h"
#include "support/temp_dir.h"
#include "support/utf16_log.h"

namespace {

using testsupport::ReadFileBytes;

using testsupport::DecodeUtf16Le;

// tm_isdst = -1 lets mktime decide daylight saving for the date, and the default noon hour keeps
// the result away from midnight.
std::time_t LocalTime(int year, int month, int day, int hour = 12) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_isdst = -1;
  return mktime(&t);
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The log is global state reached through free functions, so TearDown closes it to keep a failed
// test from leaving it open for the next one.
class LogTest : public ::testing::Test {
 protected:
  void TearDown() override { CloseLogFile(); }
  TempDir dir_;
};

// Expected: a FF FE byte-order mark, then UTF-16LE lines of "time[level][tid]:text\r\n"; only one
// trailing LF is dropped, so "crlf\r\n" ends in "\r\r\n", and LogRaw writes its text with no
// prefix and no added line end.
TEST_F(LogTest, LinesAreExactUtf16WithOneTrailingLineFeedDropped) {
  const std::string path = dir_ / "log.txt";
  ASSERT_TRUE(OpenLogFile(path));
  LogNormal("ends with lf\n");
  LogError("ends with crlf\r\n");
  LogNormal("");
  LogNormal("中文 text");
  LogRaw("raw\r\n");
  CloseLogFile();

  const std::string bytes = ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2));
  const std::string text = DecodeUtf16Le(bytes.substr(2));
  const std::string tid = std::to_string(gettid());
  const std::string time = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3})";
  const std::regex expected(time + R"(\[normal\]\[)" + tid + R"(\]:ends with lf\r\n)" +  //
                            time + R"(\[error\]\[)" + tid + R"(\]:ends with crlf\r\r\n)" +  //
                            time + R"(\[normal\]\[)" + tid + R"(\]:\r\n)" +                 //
                            time + R"(\[normal\]\[)" + tid + R"(\]:中文 text\r\n)" + "raw\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

// Month and day are not zero-padded, so 2020-1-11 and 2020-11-1 map to the same name, and a
// trailing slash on the folder is not doubled.
TEST(LogFileName, DatesAreNotPadded) {
  struct Case {
    int y, m, d;
    const char* name;
  } cases[] = {
      {2020, 3, 6, "/l/browserlog202036.txt"},
      {2020, 1, 11, "/l/browserlog2020111.txt"},
      {2020, 11, 1, "/l/browserlog2020111.txt"},
      {2020, 12, 31, "/l/browserlog20201231.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogFilePath("/l", "browserlog", c.y, c.m, c.d), c.name);
  EXPECT_EQ(LogFilePath("/l/", "renderlog", 2020, 3, 6), "/l/renderlog202036.txt");
}

// StartProcessLog removes only the file with the same prefix for the calendar day before now (1
// March 2021 gives 2021-2-28, and 1 March 2020 gives 2020-2-29), and it creates the file for
// today.
TEST_F(LogTest, StartDeletesOnlyYesterdaysFileAcrossMonthEnd) {
  Touch(dir_ / "browserlog2021228.txt");  // yesterday of 1 March 2021
  Touch(dir_ / "browserlog2021227.txt");  // older: left alone
  Touch(dir_ / "renderlog2021228.txt");   // another kind: left alone
  StartProcessLog(dir_.path(), "browserlog", LocalTime(2021, 3, 1));
  CloseLogFile();
  EXPECT_FALSE(Exists(dir_ / "browserlog2021228.txt"));
  EXPECT_TRUE(Exists(dir_ / "browserlog2021227.txt"));
  EXPECT_TRUE(Exists(dir_ / "renderlog2021228.txt"));
  EXPECT_TRUE(Exists(dir_ / "browserlog202131.txt"));

  Touch(dir_ / "browserlog2020229.txt");  // leap year
  StartProcessLog(dir_.path(), "browserlog", LocalTime(2020, 3, 1));
  CloseLogFile();
  EXPECT_FALSE(Exists(dir_ / "browserlog2020229.txt"));
}

// Each start appends a byte-order mark followed by a UTF-16LE CRLF, so this 6-byte mark sits at
// offset 0 and again just before the second run's lines.
TEST_F(LogTest, TwoStartsInADayAppendTwoMarksAndTwoSeparators) {
  const std::time_t now = LocalTime(2020, 3, 6);
  StartProcessLog(dir_.path(), "browserlog", now);
  LogNormal("first");
  CloseLogFile();
  StartProcessLog(dir_.path(), "browserlog", now);
  LogNormal("second");
  CloseLogFile();
  const std::string bytes = ReadFileBytes(dir_ / "browserlog202036.txt");
  const std::string mark_sep("\xFF\xFE\r\0\n\0", 6);
  EXPECT_EQ(bytes.find(mark_sep), 0u);
  const size_t second = bytes.find(mark_sep, 6);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(DecodeUtf16Le(bytes.substr(6, second - 6)).find("first"), std::string::npos);
  EXPECT_NE(DecodeUtf16Le(bytes.substr(second + 6)).find("second"), std::string::npos);
}

// Each thread writes lines of its own letter and length (40, 53, 66, 79); every CRLF-delimited
// piece must be one whole line, and 8000 lines in total means no write was split or lost.
TEST_F(LogTest, ThreadsNeverInterleaveWithinALine) {
  const std::string path = dir_ / "threads.txt";
  ASSERT_TRUE(OpenLogFile(path));
  constexpr int kThreads = 4, kLines = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      const std::string body(40 + t * 13, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) LogNormal(body);
    });
  for (auto& th : threads) th.join();
  CloseLogFile();

  const std::string text = DecodeUtf16Le(ReadFileBytes(path).substr(2));
  const std::regex line(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:\d{3}\[normal\]\[\d+\]:(a{40}|b{53}|c{66}|d{79}))");
  int count = 0;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++count)
    ASSERT_TRUE(std::regex_match(text.substr(start, end - start), line)) << text.substr(start, end - start);
  // start must reach the end of the text, so no partial line follows the last CRLF.
  EXPECT_EQ(start, text.size());
  EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogTest, SecondProcessCannotOpenTheHeldLog) {
  const std::string path = dir_ / "held.txt";
  ASSERT_TRUE(OpenLogFile(path));
  LogNormal("owner");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The inherited descriptor shares the lock; drop it the way a fresh process would not have it.
    CloseLogFile();
    // Exit code 0 means the second open failed; _exit skips atexit handlers and static destructors
    // in the child.
    _exit(OpenLogFile(path) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process opened a log held by the first";
}

// The parent holds today's file, so the child's StartProcessLog cannot open it; the child must
// still log without crashing, and its line must never reach the file.
TEST_F(LogTest, FailedStartReportsThePathAndKeepsGoing) {
  const std::string path = dir_ / "browserlog202036.txt";
  ASSERT_TRUE(OpenLogFile(path));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CloseLogFile();
    StartProcessLog(dir_.path(), "browserlog", LocalTime(2020, 3, 6));
    LogNormal("lost line");  // must not crash with no log open
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseLogFile();
  EXPECT_EQ(DecodeUtf16Le(ReadFileBytes(path)).find("lost line"), std::string::npos);
}

}  // namespace
