// Shared pieces of the download window tests: a private data folder and course
// database, a stand-in main window that records what the download windows post to it,
// the tip, count and player hooks recorded, and the demo school for real downloads.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "download/download_record.h"
#include "download/download_registry.h"
#include "dui/paint_manager.h"
#include "shell/folders.h"
#include "storage/course_db.h"
#include "win/message.h"
#include "windows/download_window_hooks.h"

namespace dlwintest {

namespace fs = std::filesystem;

// Records WM_DOWNLOAD_STATUS_TEXT and WM_DOWNLOAD_PERCENT as the main window gets them.
class MainWindowStandIn : public win::MessageHandler {
 public:
  struct Status {
    std::string text;
    DownloadRecord record;
  };
  MainWindowStandIn() : hwnd_(win::RegisterWindow(this)) {}
  ~MainWindowStandIn() override { win::UnregisterWindow(hwnd_); }
  win::HWND Handle() const { return hwnd_; }
  win::LRESULT HandleMessage(win::Message& msg) override {
    if (msg.message == WM_DOWNLOAD_STATUS_TEXT) {
      if (auto* s = win::PayloadAs<DownloadStatusText>(msg.payload)) statuses.push_back({s->text, s->record});
    } else if (msg.message == WM_DOWNLOAD_PERCENT) {
      if (win::PayloadAs<DownloadRecord>(msg.payload)) percents.push_back(static_cast<int>(msg.wParam));
    }
    return 0;
  }
  // The last caption sent for an item, or "".
  std::string LastStatus(const std::string& itemId) const {
    for (auto it = statuses.rbegin(); it != statuses.rend(); ++it)
      if (it->record.itemId == itemId) return it->text;
    return {};
  }
  std::vector<Status> statuses;
  std::vector<int> percents;

 private:
  win::HWND hwnd_;
};

// A fresh account folder, database and registry per test, and the hooks recorded.
class DownloadWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qalm-dlwin-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    setenv("XDG_DATA_HOME", dir_.c_str(), 1);
    gLoginAccount = "student";
    CourseDB::Drop();
    DownloadRegistry::Get().Clear();
    SetDownloadMainWindow(main_.Handle());
    SetDownloadTipShower([this](win::HWND, const std::string& text) { tips.push_back(text); });
    SetUnfinishedCountUpdater([this](int kind) { countUpdates.push_back(kind); });
    SetOfflinePlayerOpener([this](const OfflinePlayRequest& r) { played.push_back(r); });
  }
  void TearDown() override {
    SetDownloadMainWindow(nullptr);
    SetDownloadTipShower(nullptr);
    SetUnfinishedCountUpdater(nullptr);
    SetOfflinePlayerOpener(nullptr);
    CourseDB::Drop();
    DownloadRegistry::Get().Clear();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // A file of n bytes.
  std::string WriteFile(const std::string& name, size_t bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
    return path;
  }

  std::string dir_;
  MainWindowStandIn main_;
  std::vector<std::string> tips;
  std::vector<int> countUpdates;
  std::vector<OfflinePlayRequest> played;
};

}  // namespace dlwintest
