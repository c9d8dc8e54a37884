// The set-up of GUI test programs whose windows talk to the demo school: a temporary
// root for the program's folders, the settings pointed at a demo school started for
// the program, the display and the built skins.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "dui/paint_manager.h"
#include "support/demo_server.h"
#include "win/window.h"

namespace schooltest {

// "/tmp/qalm-<tag>-XXXXXX/", a new folder (with the trailing slash).
inline std::string MakeTempRoot(const std::string& tag) {
  std::string tmpl = "/tmp/qalm-" + tag + "-XXXXXX";
  const char* made = mkdtemp(tmpl.data());
  return std::string(made ? made : "/tmp/qalm-" + tag) + "/";
}

// XDG_CONFIG_HOME and XDG_DATA_HOME below root. With browser also XDG_CACHE_HOME, a
// private XDG_RUNTIME_DIR (windows of other programs stay out of FindWindow) and the
// built web extension.
inline void UseFoldersBelow(const std::string& root, bool browser) {
  namespace fs = std::filesystem;
  for (const char* name : {"config", "data"}) fs::create_directories(root + name);
  setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (root + "data").c_str(), 1);
  if (!browser) return;
  setenv("XDG_CACHE_HOME", (root + "cache").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "run").c_str(), 1);
  fs::create_directories(root + "run");
  fs::permissions(root + "run", fs::perms::owner_all);
  setenv("QALM_WEBEXT_DIR", QALM_BINARY_DIR "/src/webext", 1);
}

// The program's settings are read once per process: the school's address and CA are
// set before the first request.
inline void PointSettingsAt(const DemoServer& server) {
  setenv("QALM_API_HOST", server.BaseUrl().c_str(), 1);
  setenv("QALM_WEB_HOST", server.BaseUrl().c_str(), 1);
  setenv("QALM_CA_FILE", server.CaFile().c_str(), 1);
}

// The X display, with programName as GTK's program name, and the built skin folder.
inline bool OpenDisplay(const std::string& programName) {
  static std::string name;
  name = programName;
  char* args[] = {name.data(), nullptr};
  char** argv = args;
  int argc = 1;
  if (!win::InitGui(&argc, &argv)) return false;
  dui::CPaintManagerUI::SetResourcePath(QALM_BINARY_DIR "/src/skin");
  return true;
}

// The environment of such a program: the folders below its root, its demo school and
// the display. A program's own environment derives from it, calls SetUp first and
// TearDown last. The root is removed at the end unless QALM_KEEP_TEST_FILES is set.
class SchoolGuiEnvironment : public ::testing::Environment {
 public:
  SchoolGuiEnvironment(std::string programName, std::string root, bool browser)
      : programName_(std::move(programName)), root_(std::move(root)), browser_(browser) {}

  void SetUp() override {
    UseFoldersBelow(root_, browser_);
    server_ = std::make_unique<DemoServer>();
    ASSERT_TRUE(server_->Start());
    PointSettingsAt(*server_);
    ASSERT_TRUE(OpenDisplay(programName_)) << "no X display";
  }
  void TearDown() override {
    server_.reset();
    std::error_code ec;
    if (!std::getenv("QALM_KEEP_TEST_FILES")) std::filesystem::remove_all(root_, ec);
  }

  const std::string& Root() const { return root_; }
  // Null before SetUp and after TearDown.
  DemoServer* Server() const { return server_.get(); }

 private:
  std::string programName_;
  std::string root_;
  bool browser_;
  std::unique_ptr<DemoServer> server_;
};

}  // namespace schooltest
