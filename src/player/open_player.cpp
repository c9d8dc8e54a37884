// Opening player windows.
#include "player/open_player.h"

#include <memory>

#include "player/background_work.h"
#include "player/local_media_player_wnd.h"
#include "shell/settings.h"
#include "vod/service.h"
#include "win/window.h"

namespace {

bool CreatePlayerWindow(LocalMediaPlayerWnd* wnd) {
  // The window is created with no owner, overlapped style, at 0,0 with size 800x600. The callers
  // centre it afterwards.
  return wnd->Create(nullptr, LocalMediaPlayerWnd::kCaption, win::WS_OVERLAPPEDWINDOW, 0, 0, 0, 800, 600) != nullptr;
}

}  // namespace

LocalMediaPlayerWnd* OpenOnlinePlayer(const std::string& classId, const LessonInfo& lesson) {
  auto* wnd = new LocalMediaPlayerWnd(classId, lesson);
  if (!CreatePlayerWindow(wnd)) {
    // No window was made, so the object is deleted here and null is returned.
    delete wnd;
    return nullptr;
  }
  // The request runs while the window is placed and shown; the wrapper is made when
  // the answer arrives (WM_PLAYER_AUTH_READY).
  FetchPlayAuth(lesson.video, wnd->GetHWND());
  wnd->CenterWindow();
  wnd->ShowWindow(true);
  return wnd;
}

LocalMediaPlayerWnd* OpenLocalPlayer(const std::string& playlistPath, const std::string& classId,
                                     const std::string& videoId, const std::string& lessonName,
                                     const std::string& lessonId, const std::string& learnedDuration) {
  auto* wnd = new LocalMediaPlayerWnd(playlistPath, classId, videoId, lessonName, lessonId, learnedDuration);
  if (!CreatePlayerWindow(wnd)) {
    delete wnd;
    return nullptr;
  }
  wnd->CenterWindow();
  wnd->ShowWindow(true);
  // The VOD private service is initialised, from "encryptedApp.dat" and the configured CA file,
  // each time before a local wrapper is made. The wrapper plays into the already shown window's
  // handle.
  vod::InitPrivateService("encryptedApp.dat", GetSettings().caFile);
  wnd->AttachPlayer(std::make_unique<AlivcLivePlayer>(playlistPath, wnd->GetHWND()));
  return wnd;
}
