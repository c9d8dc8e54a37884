// Background jobs of the player windows.
#include "player/background_work.h"

#include <atomic>
#include <thread>

#include "api/course_replies.h"
#include "player/alivc_live_player.h"
#include "player/lesson_progress.h"
#include "player/player_window_messages.h"
#include "shell/log.h"
#include "win/message.h"

namespace {

std::atomic<int> gReleasing{0};

}  // namespace

void FetchPlayAuth(const std::string& vid, win::HWND window) {
  // Detached: a request that never ends holds only its own copies, and its answer is
  // dropped when the window has gone.
  std::thread([vid, window] {
    std::string auth = ParseGetPalyVideoCode(vid);
    win::PostMessage(window, WM_PLAYER_AUTH_READY, 0, 0, win::MakePayload(std::move(auth)));
  }).detach();
}

void SendLearnProgressReport(LearnProgressReport report, win::HWND window) {
  std::thread([report = std::move(report), window] {
    const bool ok = ParseUpLearnRecord(std::to_string(report.seconds), report.lessonId);
    if (!ok) LogError("LocalMediaPlayerWnd：上报学习进度失败 lessonId:" + report.lessonId);
    win::PostTask([report, window, ok] {
      if (ok) NotifyLessonProgress(report.classId, report.videoId, report.seconds);
      win::PostMessage(window, WM_PLAYER_REPORTED, ok ? 1 : 0);
    });
  }).detach();
}

void ReleasePlayer(std::unique_ptr<AlivcLivePlayer> player, win::HWND window) {
  if (!player) {
    win::PostMessage(window, WM_PLAYER_RELEASED);
    return;
  }
  ++gReleasing;
  // The player joins its own thread when destroyed; that thread may be inside a VOD
  // service request, bounded by the transport's time-outs but far too long for the UI.
  std::thread([player = std::move(player), window]() mutable {
    player.reset();
    --gReleasing;
    win::PostMessage(window, WM_PLAYER_RELEASED);
  }).detach();
}

int PlayersBeingReleased() { return gReleasing.load(); }
