// The registered hooks of the download windows.
#include "windows/download_window_hooks.h"

#include <utility>

#include "shell/log.h"

namespace {

// Holds the main window handle and every hook; an empty std::function stands for a hook that was
// never registered, and each caller below tests it before calling.
struct Hooks {
  win::HWND mainWindow = nullptr;
  UnfinishedCountUpdater countUpdater;
  DownloadTipShower tipShower;
  OfflinePlayerOpener playerOpener;
};

// A function-local static, so the hooks exist on first use whatever the order in which start-up
// code registers them.
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}

}  // namespace

void SetDownloadMainWindow(win::HWND mainWindow) { TheHooks().mainWindow = mainWindow; }
win::HWND GetDownloadMainWindow() { return TheHooks().mainWindow; }

void SetUnfinishedCountUpdater(UnfinishedCountUpdater updater) { TheHooks().countUpdater = std::move(updater); }

void UpdateUnfinishedCount(int kind) {
  if (TheHooks().countUpdater) TheHooks().countUpdater(kind);
}

void SetDownloadTipShower(DownloadTipShower shower) { TheHooks().tipShower = std::move(shower); }

void ShowDownloadTip(const std::string& text) {
  // The tip's owner is the registered main window handle, which is still passed on when it is
  // null.
  if (TheHooks().tipShower) TheHooks().tipShower(TheHooks().mainWindow, text);
  else LogError("ShowDownloadTip no tip window: " + text);
}

void SetOfflinePlayerOpener(OfflinePlayerOpener opener) { TheHooks().playerOpener = std::move(opener); }

// True means only that the opener was called; the opener itself reports nothing back.
bool OpenOfflinePlayer(const OfflinePlayRequest& request) {
  if (!TheHooks().playerOpener) {
    LogError("PlayLocalVideo no offline player: " + request.m3u8Path);
    return false;
  }
  TheHooks().playerOpener(request);
  return true;
}
