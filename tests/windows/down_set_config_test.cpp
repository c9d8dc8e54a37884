// The download settings record: its byte layout and hex encoding, corrupt values,
// several accounts in one file, and the folder decision without the dialog.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"
#include "download/download_record.h"
#include "shell/folders.h"
#include "windows/down_set_config.h"
#include "windows/download_settings.h"

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Truncates and writes in binary, so the CRLF line ends in the text reach the file unchanged.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Non-ASCII characters and a space in the folders and a negative downAck exercise the UTF-16
// conversion and the signed field.
DownSetConfig Sample() {
  DownSetConfig c;
  c.prevDown = false;
  c.specifyDown = true;
  c.prevDownDir = "/home/学生/下载/";
  c.specifyDownDir = "/mnt/课程 资料/";
  c.downAck = -2;
  return c;
}

TEST(DownSetConfigTest, BytesFollowTheRecordLayout) {
  auto bytes = Sample().ToBytes();
  // Two flag bytes, a folder field from offset 2 and another from 522, the zero bytes at 1042 and
  // 1043, then the 4-byte downAck at 1044: 1048 in all.
  EXPECT_EQ(bytes.size(), 1048u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);
  // "/" then "h" as UTF-16LE at offset 2; "学" (U+5B66) in the first folder.
  EXPECT_EQ(bytes[2], '/');
  EXPECT_EQ(bytes[3], 0);
  EXPECT_EQ(bytes[4], 'h');
  // The character sits at index 6 of the path, so its unit starts at 2 + 2 * 6 = 14, low byte
  // first.
  EXPECT_EQ(bytes[2 + 2 * 6], 0x66);
  EXPECT_EQ(bytes[2 + 2 * 6 + 1], 0x5B);
  EXPECT_EQ(bytes[522], '/');
  EXPECT_EQ(bytes[1042], 0);
  EXPECT_EQ(bytes[1043], 0);
  // -2 little-endian.
  EXPECT_EQ(bytes[1044], 0xFE);
  EXPECT_EQ(bytes[1047], 0xFF);
}

TEST(DownSetConfigTest, EncodingRoundTripsWithUpperCaseHexAndChecksum) {
  DownSetConfig c = Sample();
  std::string hex = EncodeDownSetConfig(c);
  // Two hex digits per record byte plus a two-digit checksum: 2 * 1048 + 2 = 2098 characters.
  ASSERT_EQ(hex.size(), 2u * 1048 + 2);
  EXPECT_EQ(hex.substr(0, 4), "0001");
  EXPECT_EQ(hex.find_first_of("abcdef"), std::string::npos);
  // The checksum is the sum of all record bytes modulo 256, written as two upper-case digits.
  unsigned sum = 0;
  for (uint8_t b : c.ToBytes()) sum += b;
  char tail[3];
  std::snprintf(tail, sizeof tail, "%02X", sum & 0xFF);
  EXPECT_EQ(hex.substr(hex.size() - 2), tail);

  auto back = DecodeDownSetConfig(hex);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->prevDown, false);
  EXPECT_EQ(back->specifyDown, true);
  EXPECT_EQ(back->prevDownDir, c.prevDownDir);
  EXPECT_EQ(back->specifyDownDir, c.specifyDownDir);
  EXPECT_EQ(back->downAck, -2);

  // The longest folder a field holds (259 units) survives whole.
  c.prevDownDir = "/" + std::string(257, 'a') + "/";
  EXPECT_TRUE(FitsDownSetFolder(c.prevDownDir));
  EXPECT_FALSE(FitsDownSetFolder(c.prevDownDir + "b"));
  EXPECT_EQ(DecodeDownSetConfig(EncodeDownSetConfig(c))->prevDownDir, c.prevDownDir);
}

TEST(DownSetConfigTest, CorruptValuesReadAsNoRecord) {
  std::string good = EncodeDownSetConfig(Sample());
  std::string badSum = good;
  // Switches the last checksum digit between 0 and 1, so it always differs from the original.
  badSum.back() = badSum.back() == '0' ? '1' : '0';
  std::string badByte = good;
  badByte[10] = badByte[10] == '0' ? '1' : '0';  // a data byte changed, checksum kept
  std::string notHex = good;
  notHex[20] = 'G';
  // Also refused: the checksum dropped, two extra digits, an empty value and a single byte far too
  // short for a record.
  for (const std::string& value : {badSum, badByte, notHex, good.substr(0, good.size() - 2), good + "00",
                                   std::string(), std::string("00")}) {
    EXPECT_FALSE(DecodeDownSetConfig(value).has_value()) << value.size();
  }
  // Lower-case digits are still hex digits.
  std::string lower = good;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  EXPECT_TRUE(DecodeDownSetConfig(lower).has_value());
}

TEST(DownSetConfigTest, TwoAccountsKeepTheirSectionsAndForeignLinesSurvive) {
  TempDir dir;
  std::string file = dir / "DownSetConfig.ini";
  // A comment and a foreign section written first must still be in the file after the record
  // writes.
  WriteAll(file, "; kept comment\r\n[other]\r\nkey=value\r\n");
  DownSetConfig a = Sample();
  DownSetConfig b = DownSetConfig::Defaults("/data/b/download/");
  b.downAck = 1;
  ASSERT_TRUE(WriteDownSetConfig(file, "13800000001", a));
  ASSERT_TRUE(WriteDownSetConfig(file, "student_b", b));
  // Rewriting one account leaves the other and the foreign section alone.
  a.prevDownDir = "/tmp/新的/";
  ASSERT_TRUE(WriteDownSetConfig(file, "13800000001", a));

  std::string text = ReadAll(file);
  EXPECT_NE(text.find("; kept comment"), std::string::npos);
  EXPECT_NE(text.find("[other]\r\nkey=value"), std::string::npos);
  // The first and last occurrences coincide, so rewriting an account replaced its section instead
  // of appending a second one.
  EXPECT_EQ(text.find("[13800000001]"), text.rfind("[13800000001]"));

  auto ra = ReadDownSetConfig(file, "13800000001");
  auto rb = ReadDownSetConfig(file, "student_b");
  ASSERT_TRUE(ra && rb);
  EXPECT_EQ(ra->prevDownDir, "/tmp/新的/");
  EXPECT_EQ(ra->specifyDownDir, a.specifyDownDir);
  EXPECT_EQ(rb->prevDownDir, "/data/b/download/");
  EXPECT_EQ(rb->downAck, 1);
  EXPECT_FALSE(ReadDownSetConfig(file, "nobody").has_value());
  EXPECT_FALSE(ReadDownSetConfig(dir / "missing.ini", "student_b").has_value());

  // A corrupted section of one account leaves the other readable.
  std::string corrupt = ReadAll(file);
  // Searches for the data value only after student_b's header, so only that account's hex is
  // altered.
  size_t pos = corrupt.find("data=", corrupt.find("[student_b]"));
  // Skips "data=" and switches the eighth hex digit between F and E, leaving the checksum as it
  // was so the two no longer match.
  corrupt[pos + 5 + 7] = corrupt[pos + 5 + 7] == 'F' ? 'E' : 'F';
  WriteAll(file, corrupt);
  EXPECT_FALSE(ReadDownSetConfig(file, "student_b").has_value());
  EXPECT_TRUE(ReadDownSetConfig(file, "13800000001").has_value());
}

class DownloadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Points the data folder at the temporary directory; the settings file and the per-account
    // folders are built under it from the login account.
    setenv("XDG_DATA_HOME", dir_.path().c_str(), 1);
    gLoginAccount = "13800000002";
  }
  // Clears the global account so later tests do not inherit it.
  void TearDown() override { gLoginAccount.clear(); }
  TempDir dir_;
};

TEST_F(DownloadSettingsTest, FirstStartUsesTheAccountsDownloadFolderAndAsks) {
  DownloadSettings settings;
  // On a first start no file exists, so Load reports false and the defaults checked below stay in
  // place.
  EXPECT_FALSE(settings.Load());
  const std::string download = dir_.path() + "/qalm/13800000002/download/";
  EXPECT_EQ(settings.File(), dir_.path() + "/qalm/DownSetConfig.ini");
  EXPECT_TRUE(settings.Config().prevDown);
  EXPECT_FALSE(settings.Config().specifyDown);
  EXPECT_EQ(settings.Config().prevDownDir, download);
  EXPECT_EQ(settings.Config().specifyDownDir, download);
  EXPECT_EQ(settings.Config().downAck, 0);

  std::vector<std::string> asked;
  // The asker gets the kind, the size and the proposed folder, may change the folder, and returns
  // a choice; with 2 returned here, ChooseDownloadDir reports false.
  settings.SetAsker([&](int kind, int64_t size, std::string& folder) {
    asked.push_back(std::to_string(kind) + ":" + std::to_string(size) + ":" + folder);
    folder = "/picked/";
    return 2;
  });
  std::string folder = "untouched";
  EXPECT_FALSE(settings.ChooseDownloadDir(DT_VIDEO, 1536, folder));
  ASSERT_EQ(asked.size(), 1u);
  // DT_VIDEO arrives as kind 2, and the folder offered is the account's download folder.
  EXPECT_EQ(asked[0], "2:1536:" + download);
}

TEST_F(DownloadSettingsTest, AskedFolderBecomesPrevDirEvenWhenTheChosenFolderIsSelected) {
  DownloadSettings settings;
  settings.Load();
  settings.Config().prevDown = false;
  settings.Config().specifyDown = true;
  settings.Config().specifyDownDir = "/srv/chosen/";
  settings.Save();
  int asks = 0;
  settings.SetAsker([&](int, int64_t, std::string& folder) {
    ++asks;
    // With specifyDown set, the folder offered is the specified one.
    EXPECT_EQ(folder, "/srv/chosen/");
    folder = "/srv/asked/";
    return 1;
  });
  std::string folder;
  ASSERT_TRUE(settings.ChooseDownloadDir(DT_DOCUMENT, 3, folder));
  EXPECT_EQ(folder, "/srv/asked/");
  // Only prevDownDir changes: the flags and the specified folder survive the reload.
  settings.SaveLastDownloadDir(folder);

  DownloadSettings reread;
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.Config().prevDownDir, "/srv/asked/");
  EXPECT_TRUE(reread.Config().specifyDown);
  EXPECT_FALSE(reread.Config().prevDown);
  EXPECT_EQ(reread.Config().specifyDownDir, "/srv/chosen/");
  EXPECT_EQ(asks, 1);
  // An empty folder is never stored.
  reread.SaveLastDownloadDir("");
  DownloadSettings again;
  again.Load();
  EXPECT_EQ(again.Config().prevDownDir, "/srv/asked/");
}

TEST_F(DownloadSettingsTest, DownAckUsesTheStoredChoiceWithoutAsking) {
  DownloadSettings settings;
  settings.Load();
  // Fails the test if called, since a set downAck must answer without asking.
  settings.SetAsker([](int, int64_t, std::string&) -> int {
    ADD_FAILURE() << "asked although downAck is set";
    return 2;
  });
  settings.Config().downAck = 1;
  settings.Config().prevDownDir = "/prev/";
  settings.Config().specifyDownDir = "/spec/";
  struct Case {
    bool prev, specify;
    std::string expect;
  } cases[] = {{true, false, "/prev/"}, {false, true, "/spec/"}, {false, false, "as passed"}};
  // With downAck set, prevDown picks prevDownDir, specifyDown picks specifyDownDir, and with
  // neither set the folder passed in stays as it is.
  for (const Case& c : cases) {
    settings.Config().prevDown = c.prev;
    settings.Config().specifyDown = c.specify;
    std::string folder = "as passed";
    EXPECT_TRUE(settings.ChooseDownloadDir(DT_VIDEO, 10, folder));
    EXPECT_EQ(folder, c.expect);
  }
}

TEST_F(DownloadSettingsTest, CorruptFileKeepsTheDefaultsAndLoadCreatesTheFolders) {
  DownloadSettings first;
  std::string file = first.File();
  // Four hex digits are far too few for a record, so this account's section is corrupt.
  WriteAll(file, "[13800000002]\r\ndata=00FF\r\n");
  // The defaults point both folders at made/, and Load creates that folder even though it reports
  // false.
  DownloadSettings settings(DownSetConfig::Defaults(dir_.path() + "/made/"), file);
  EXPECT_FALSE(settings.Load());
  EXPECT_EQ(settings.Config().prevDownDir, dir_.path() + "/made/");
  EXPECT_TRUE(std::filesystem::is_directory(dir_.path() + "/made"));
}

}  // namespace
