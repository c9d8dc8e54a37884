// Folders, registry values, settings, file helpers and CFile against temporary folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "shell/file.h"
#include "shell/files.h"
#include "shell/folders.h"
#include "shell/registry.h"
#include "shell/settings.h"
#include "shell/sysinfo.h"
#include "support/temp_dir.h"

namespace {

// stat follows links, and the result is false both for a missing path and for a path that is not a
// folder.
bool IsDir(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::string& p) { return access(p.c_str(), F_OK) == 0; }
// The temporary stream truncates any existing file, writes, and closes at the end of the
// statement. A failed open is silent.
void Write(const std::string& p, const std::string& text) { std::ofstream(p) << text; }

class EnvTest : public ::testing::Test {
 protected:
  // Points both XDG variables into the temporary folder so every getter below works there. Only
  // "data" is created; "config" is left for the registry code to make, which the write-failure
  // test relies on. gLoginAccount supplies the per-account folder name seen in the expected paths.
  void SetUp() override {
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    mkdir((dir_ / "data").c_str(), 0755);
    gLoginAccount = "学员01";
  }
  // The variables are removed before dir_ is destroyed, so later tests do not see paths to a
  // deleted folder.
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    gLoginAccount.clear();
  }
  TempDir dir_;
};

// The IsDir loop shows that the getters create their folders as well as return them. The
// per-account getters use gLoginAccount unless an account is passed, as the "other" case shows.
TEST_F(EnvTest, FoldersAreCreatedUnderTheDataHome) {
  const std::string data = dir_ / "data";
  EXPECT_EQ(GetLocalAppDataDir(), data);
  EXPECT_EQ(GetAppRootDir(), data + "/qalm/");
  EXPECT_EQ(GetUserDbDir(), data + "/qalm/SqUserDB/");
  EXPECT_EQ(GetDownloadDir(), data + "/qalm/学员01/download/");
  EXPECT_EQ(GetAvatarDir(), data + "/qalm/学员01/header/");
  EXPECT_EQ(GetAvatarDir("other"), data + "/qalm/other/header/");
  EXPECT_EQ(GetCourseDbDir(), data + "/qalm/学员01/db/");
  for (const char* sub : {"/qalm", "/qalm/SqUserDB", "/qalm/学员01/download", "/qalm/学员01/header",
                          "/qalm/学员01/db", "/qalm/other/header"})
    EXPECT_TRUE(IsDir(data + sub)) << sub;
  // Only the trailing slash is checked, because the executable folder depends on where the tests
  // run.
  EXPECT_EQ(GetExeFolder().back(), '/');
  EXPECT_TRUE(Exists(GetModulePath()));
}

TEST_F(EnvTest, MissingHomeFallsBackWithoutCrashing) {
  // With both XDG_DATA_HOME and HOME gone, the getter has to find the home folder another way or
  // give up.
  unsetenv("XDG_DATA_HOME");
  const char* home = getenv("HOME");
  const std::string saved = home ? home : "";
  unsetenv("HOME");
  const std::string dir = GetLocalAppDataDir();  // from the password database, or empty
  // HOME is put back before the check, so a failure does not leave the rest of the run without it.
  if (!saved.empty()) setenv("HOME", saved.c_str(), 1);
  EXPECT_TRUE(dir.empty() || dir.find("/.local/share") != std::string::npos) << dir;
}

TEST_F(EnvTest, FolderThatCannotBeMadeLeavesLaterFileOperationsToFail) {
  // A regular file named "qalm" blocks creation of every folder below it.
  Write(dir_ / "data" + "/qalm", "a file where the folder should be");
  // The getter still returns the full path even though the folder could not be made. The failure
  // only shows when a file is opened in it.
  EXPECT_EQ(GetDownloadDir(), dir_ / "data" + "/qalm/学员01/download/");
  EXPECT_FALSE(IsDir(dir_ / "data" + "/qalm/学员01"));
  std::ofstream out(GetDownloadDir() + "x.pdf");
  EXPECT_FALSE(out.good());
}

// The return codes seen here are 0 for success and 1 for a missing file or key, and on failure the
// output string keeps its old value.
TEST_F(EnvTest, RegistryRoundTripAndLimits) {
  std::string value = "unchanged";
  EXPECT_EQ(ReadRegValue("user", value), 1);  // no file yet
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(WriteRegValue("user", "学员01"), 0);
  EXPECT_EQ(WriteRegValue("autoLogin", "1"), 0);
  // A newline and a backslash must survive the round trip, so the stored form has to keep them
  // apart from the line and escape structure.
  EXPECT_EQ(WriteRegValue("user", "second\nline\\x"), 0);
  EXPECT_EQ(ReadRegValue("user", value), 0);
  EXPECT_EQ(value, "second\nline\\x");
  EXPECT_EQ(ReadRegValue("autoLogin", value), 0);
  EXPECT_EQ(value, "1");
  EXPECT_EQ(ReadRegValue("lastclassid", value), 1);

  // 127 characters fit the 256-byte buffer with its terminating null; 128 do not.
  EXPECT_EQ(WriteRegValue("lastclassid", std::string(127, '7')), 0);
  EXPECT_EQ(ReadRegValue("lastclassid", value), 0);
  // The write of 128 characters reports success, and only the read refuses it.
  EXPECT_EQ(WriteRegValue("lastclassid", std::string(128, '7')), 0);
  EXPECT_EQ(ReadRegValue("lastclassid", value), 1);
  std::string wide;
  for (int i = 0; i < 128; ++i) wide += "网";  // characters count, not bytes
  EXPECT_EQ(WriteRegValue("lastlessonid", wide), 0);
  EXPECT_EQ(ReadRegValue("lastlessonid", value), 1);
  // The rejected long values under other keys leave "user" readable and unchanged.
  EXPECT_EQ(ReadRegValue("user", value), 0);
  EXPECT_EQ(value, "second\nline\\x");
}

TEST_F(EnvTest, RegistryWriteFailsWhenTheFolderCannotBeMade) {
  // A regular file where the config folder belongs makes the folder creation fail, and the write
  // reports 1.
  Write(dir_ / "config", "a file where the folder should be");
  EXPECT_EQ(WriteRegValue("user", "x"), 1);
}

// The expectations show the order of precedence: the environment beats the file for WebHost.
// Spaces around "=" are trimmed, the trailing slash of ApiHost is dropped, and "#" lines are
// ignored. The key keeps its default 16-byte size.
TEST_F(EnvTest, SettingsComeFromDefaultsThenFileThenEnvironment) {
  const std::string conf = dir_ / "qalm.conf";
  Write(conf, "# comment\nApiHost = https://api.example.test/\nWebHost=https://web.example.test\nCaFile = /ca.pem\n");
  setenv("QALM_WEB_HOST", "https://env.example.test", 1);
  const Settings s = LoadSettings(conf);
  // The variable is removed right after loading so it cannot change other tests.
  unsetenv("QALM_WEB_HOST");
  EXPECT_EQ(s.apiHost, "https://api.example.test");
  EXPECT_EQ(s.webHost, "https://env.example.test");
  EXPECT_EQ(s.caFile, "/ca.pem");
  EXPECT_EQ(s.aesKey.size(), 16u);
}

TEST_F(EnvTest, DeleteFolderFilesKeepsMatchesAndFindFirstFileSkipsFolders) {
  const std::string f = dir_ / "avatars";
  mkdir(f.c_str(), 0755);
  mkdir((f + "/sub").c_str(), 0755);
  Write(f + "/a.png", "a");
  Write(f + "/keep.png", "k");
  Write(f + "/sub/b.png", "b");
  // The sub folder and its file are not returned, only a regular file directly in the folder.
  EXPECT_EQ(FindFirstFileIn(f), f + "/a.png");
  // Everything except the given path goes, including subfolders with their content. The call
  // returns false for a folder that does not exist.
  EXPECT_TRUE(DeleteFolderFiles(f, f + "/keep.png"));
  EXPECT_FALSE(Exists(f + "/a.png"));
  EXPECT_FALSE(Exists(f + "/sub"));
  EXPECT_TRUE(Exists(f + "/keep.png"));
  // A trailing slash on the folder does not double the separator in the result.
  EXPECT_EQ(FindFirstFileIn(f + "/"), f + "/keep.png");
  EXPECT_FALSE(DeleteFolderFiles(dir_ / "missing", "x"));
  EXPECT_EQ(FindFirstFileIn(dir_ / "missing"), "");

  mkdir((dir_ / "only-folders").c_str(), 0755);
  mkdir((dir_ / "only-folders/inner").c_str(), 0755);
  Write(dir_ / "only-folders/inner/deep.txt", "d");
  // A folder that holds only folders yields an empty string, because FindFirstFileIn does not
  // descend into them.
  EXPECT_EQ(FindFirstFileIn(dir_ / "only-folders"), "");
}

TEST(SysInfo, VersionSizesAndMachineId) {
  EXPECT_EQ(GetFileVersionText(), "1.1.10.55");
  TempDir dir;
  Write(dir / "f", "12345");
  EXPECT_EQ(GetFileSizeOf(dir / "f"), 5u);
  // A folder, a missing path and an empty path all give 0 rather than an error.
  EXPECT_EQ(GetFileSizeOf(dir.path()), 0u);
  EXPECT_EQ(GetFileSizeOf(dir / "missing"), 0u);
  EXPECT_EQ(GetFileSizeOf(""), 0u);

  // Characters are grouped in fives joined by "-", and the last group may be shorter: 7 characters
  // give "ABCDE-FG", and 5 characters get no dash.
  EXPECT_EQ(GroupMachineId(std::string(40, 'A')), "AAAAA-AAAAA-AAAAA-AAAAA-AAAAA-AAAAA-AAAAA-AAAAA");
  EXPECT_EQ(GroupMachineId("ABCDEFG"), "ABCDE-FG");
  EXPECT_EQ(GroupMachineId("ABCDE"), "ABCDE");
  const std::string id = GetMachineId();
  EXPECT_EQ(id, GetMachineId());
  // Eight groups of five upper-case letters or digits make 40 characters, the same length as the
  // grouping case above.
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-Z]{5}(-[0-9A-Z]{5}){7}"))) << id;
  EXPECT_EQ(MachineIdProcessorText().size(), 32u);
  const std::string raw = GroupMachineId(MachineIdProcessorText() + MachineIdDiskText());
  EXPECT_NE(ScrambleMachineId(raw), raw);
  // Two inputs differing in one character must scramble differently.
  EXPECT_NE(ScrambleMachineId("AAAAA-AAAAB"), ScrambleMachineId("AAAAA-AAAAC"));
}

TEST(CFileTest, FlagsMapOntoOpenModesAndLocks) {
  TempDir dir;
  const std::string p = dir / "f.bin";
  CFile f;
  // modeRead alone does not create, so opening a missing file fails.
  EXPECT_FALSE(f.Open(p, CFile::modeRead));  // must exist without create bits
  ASSERT_TRUE(f.Open(p, CFile::modeReadWrite | CFile::modeCreate));
  EXPECT_TRUE(f.Write("hello world", 11));
  // A zero-length write counts as failure.
  EXPECT_FALSE(f.Write("x", 0));
  EXPECT_EQ(f.GetLength(), 11u);
  EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
  // The buffer is zeroed and longer than 5 bytes, so the bytes read end with a null for
  // EXPECT_STREQ.
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 5), 5u);
  EXPECT_STREQ(buf, "world");
  EXPECT_TRUE(f.SetLength(5));
  EXPECT_EQ(f.GetLength(), 5u);
  EXPECT_EQ(f.SeekToEnd(), 5u);
  EXPECT_TRUE(f.Flush());

  CFile other;
  // f was opened without any share flag, so it excludes every other opener, even one that allows
  // all sharing.
  EXPECT_FALSE(other.Open(p, CFile::modeRead | CFile::shareDenyNone)) << "exclusive holder must keep others out";
  EXPECT_FALSE(other.Open(p, CFile::modeWrite | CFile::modeCreate));
  f.Close();
  // After Close the object has no file, so its length reads 0 and writes fail.
  EXPECT_EQ(f.GetLength(), 0u);
  EXPECT_FALSE(f.Write("x", 1));

  // The refused truncating open above must not have cut the file.
  CFile keep;
  ASSERT_TRUE(keep.Open(p, CFile::modeRead | CFile::shareDenyNone));
  EXPECT_EQ(keep.GetLength(), 5u);
  CFile reader;
  // A shareDenyWrite reader may join a shareDenyNone reader because neither is writing.
  EXPECT_TRUE(reader.Open(p, CFile::modeRead | CFile::shareDenyWrite)) << "two sharing readers";
  reader.Close();
  keep.Close();

  // modeNoTruncate keeps the 5 bytes, while modeCreate without it truncates them to 0 below.
  ASSERT_TRUE(f.Open(p, CFile::modeWrite | CFile::modeNoTruncate));
  EXPECT_EQ(f.GetLength(), 5u);
  f.Close();
  ASSERT_TRUE(f.Open(p, CFile::modeWrite | CFile::modeCreate));
  EXPECT_EQ(f.GetLength(), 0u);
}

}  // namespace
