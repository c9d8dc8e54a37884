// Helpers of the install tests.
#include "install_support.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace install_check {

// Only the top level of usr/share/applications is scanned. A missing folder sets ec and gives an
// empty list, so the result is empty there just as with zero entries or with several. For example,
// "a.desktop" and "b.desktop" side by side give an empty id, which ExpectInstalledTree reports as
// "not exactly one desktop entry".
std::string AppId(const std::string& root) {
  std::vector<std::string> ids;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(root + "/usr/share/applications", ec))
    if (e.path().extension() == ".desktop") ids.push_back(e.path().stem().string());
  return ids.size() == 1 ? ids.front() : std::string();
}

// Reads the first 24 bytes: the 8-byte PNG signature, then the IHDR chunk, whose width and height
// sit big-endian at offsets 16 and 20. A file shorter than 24 bytes, or one with another
// signature, returns false and leaves width and height untouched.
bool PngSize(const std::string& path, int& width, int& height) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[24] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (int i = 0; i < 8; ++i)
    if (head[i] != sig[i]) return false;
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  width = be32(16);
  height = be32(20);
  return true;
}

// Appending "2>&1" sends stderr into the same pipe, so callers can show a validator's remarks. The
// result is -1 when popen fails or when the shell did not exit normally, for example when it was
// killed by a signal. Output is written only once pclose has returned.
int Run(const std::string& command, std::string* output) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string out;
  char buf[4096];
  // Reads until fread returns 0, at the end of output or on a read error.
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  const int rc = pclose(pipe);
  if (output) *output = out;
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Paths come back relative to folder, for example "skin/login.xml". The first iteration error
// stops the walk and returns what was collected so far; directory entries themselves are left out.
std::vector<std::string> FilesUnder(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (!it->is_directory(ec)) files.push_back(std::filesystem::relative(it->path(), folder, ec).string());
  return files;
}

void ExpectInstalledTree(const std::string& root) {
  namespace fs = std::filesystem;
  const std::string usr = root + "/usr";
  // A missing file is reported by its path, but because these are EXPECTs the remaining files and
  // checks still run.
  for (const char* file : {"bin/qalm", "lib/qalm/qalm", "lib/qalm/webext/libqalm-webext.so", "lib/qalm/skin/login.xml",
                           "lib/qalm/skin/login_back.xml", "lib/qalm/skin/check_on.png", "lib/qalm/skin/login_loading.gif",
                           "lib/qalm/htmllocal/header_def.png", "lib/qalm/encryptedApp.dat"})
    EXPECT_TRUE(fs::is_regular_file(usr + "/" + file)) << "not installed: usr/" << file;
  // The launcher must be executable by others, so any user can start it.
  EXPECT_TRUE((fs::status(usr + "/bin/qalm").permissions() & fs::perms::others_exec) != fs::perms::none);
  // Nothing of the build folder leaks into the program folder.
  for (const std::string& f : FilesUnder(usr + "/lib/qalm"))
    EXPECT_TRUE(f.find("CMakeFiles") == std::string::npos && f.rfind("log/", 0) != 0) << "stray file: " << f;

  const std::string id = AppId(root);
  // ASSERT ends the check here, because every later path is built from the id.
  ASSERT_FALSE(id.empty()) << "not exactly one desktop entry";
  const std::string desktop = usr + "/share/applications/" + id + ".desktop";
  const std::string metainfo = usr + "/share/metainfo/" + id + ".metainfo.xml";
  std::string out;
  EXPECT_EQ(Run("desktop-file-validate '" + desktop + "'", &out), 0) << out;
  // A zero exit is not enough: any remark printed by the validator also fails the check.
  EXPECT_EQ(out, "") << "desktop-file-validate has remarks";
  // --no-net keeps the metainfo validation off the network.
  EXPECT_EQ(Run("appstreamcli validate --no-net '" + metainfo + "'", &out), 0) << out;

  std::ifstream in(desktop);
  std::stringstream text;
  text << in.rdbuf();
  const std::string entry = text.str();
  // The surrounding newlines force whole-line matches. The key can therefore not be on the file's
  // first line, and the value must be exact; "Exec=qalm %U" would fail.
  EXPECT_NE(entry.find("\nExec=qalm\n"), std::string::npos);
  EXPECT_NE(entry.find("\nStartupWMClass=qalm\n"), std::string::npos);
  EXPECT_NE(entry.find("\nIcon=" + id + "\n"), std::string::npos);

  const std::string icons = usr + "/share/icons/hicolor/";
  // Each hicolor size needs a PNG whose header states exactly that size; for example
  // 48x48/apps/<id>.png must report width 48 and height 48.
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string dim = std::to_string(size) + "x" + std::to_string(size);
    int w = 0, h = 0;
    EXPECT_TRUE(PngSize(icons + dim + "/apps/" + id + ".png", w, h)) << "no " << dim << " icon";
    EXPECT_EQ(w, size);
    EXPECT_EQ(h, size);
  }
  EXPECT_TRUE(fs::is_regular_file(icons + "scalable/apps/" + id + ".svg"));
}

}  // namespace install_check
