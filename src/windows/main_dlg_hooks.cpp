/*
 * Keeps every hook of the main window in one function-local Hooks record, made on first use. Each
 * setter replaces its value. The getters return references or raw pointers into the record, which
 * stay valid only until the next setter or ResetMainDlgHooks. Part factories pile up in
 * registration order, and MakeMainDlgParts runs them for each new main window.
 */
#include "windows/main_dlg_hooks.h"

#include "shell/log.h"

namespace {
struct Hooks {
  std::function<void()> returnToLogin;
  std::shared_ptr<LessonPlayback> playback;
  CompanionFactory titleShadow;
  CompanionFactory downloadDoc;
  CompanionFactory downloadVideo;
  std::vector<MainDlgPartFactory> parts;
};
Hooks& TheHooks() {
  static Hooks hooks;
  return hooks;
}
}  // namespace

void SetReturnToLoginHandler(std::function<void()> handler) { TheHooks().returnToLogin = std::move(handler); }

void ReturnToLogin() {
  if (TheHooks().returnToLogin)
    TheHooks().returnToLogin();
  else
    LogError("ReturnToLogin: no login screen is registered");
}

void SetLessonPlayback(std::shared_ptr<LessonPlayback> playback) { TheHooks().playback = std::move(playback); }
LessonPlayback* GetLessonPlayback() { return TheHooks().playback.get(); }

void SetTitleShadowFactory(CompanionFactory factory) { TheHooks().titleShadow = std::move(factory); }
void SetDownloadDocDlgFactory(CompanionFactory factory) { TheHooks().downloadDoc = std::move(factory); }
void SetDownloadVideoDlgFactory(CompanionFactory factory) { TheHooks().downloadVideo = std::move(factory); }
const CompanionFactory& TitleShadowFactory() { return TheHooks().titleShadow; }
const CompanionFactory& DownloadDocDlgFactory() { return TheHooks().downloadDoc; }
const CompanionFactory& DownloadVideoDlgFactory() { return TheHooks().downloadVideo; }

// An empty factory gives a null handle instead of throwing std::bad_function_call.
win::HWND CreateCompanion(const CompanionFactory& factory, win::HWND mainWindow) {
  return factory ? factory(mainWindow) : nullptr;
}

// Nothing removes duplicates: a factory registered twice makes two parts in every window.
void AddMainDlgPart(MainDlgPartFactory factory) { TheHooks().parts.push_back(std::move(factory)); }

// A factory that returns null is skipped, so the result holds only real parts, in registration
// order.
std::vector<std::unique_ptr<MainDlgPart>> MakeMainDlgParts(MainDlg& mainDlg) {
  std::vector<std::unique_ptr<MainDlgPart>> parts;
  for (const auto& factory : TheHooks().parts)
    if (auto part = factory(mainDlg)) parts.push_back(std::move(part));
  return parts;
}

// Assigning a fresh record drops the handler, the playback and all factories. Parts already made
// keep living with their windows.
void ResetMainDlgHooks() { TheHooks() = Hooks{}; }
