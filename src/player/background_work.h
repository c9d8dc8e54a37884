// Work the player windows keep off the UI thread: the play auth request, the progress
// report and the destruction of a wrapper whose player may still wait on the network.
// Each job runs on a thread of its own and hands its result back to the UI thread
// with a posted message or task carrying owned values only.
#pragma once

#include <memory>
#include <string>

#include "win/types.h"

class AlivcLivePlayer;

struct LearnProgressReport {
  std::string classId;
  std::string videoId;
  std::string lessonId;
  long long seconds = 0;
};

// Asks the school's API for the play auth of vid, then posts WM_PLAYER_AUTH_READY to
// window with the auth (empty when the request failed) as a std::string payload.
void FetchPlayAuth(const std::string& vid, win::HWND window);
// Sends the learning progress. Then, on the UI thread: on success the lesson progress
// listener hears of it (even when the window is gone by then), and WM_PLAYER_REPORTED
// (wParam 1 on success, else 0) is posted to window.
void SendLearnProgressReport(LearnProgressReport report, win::HWND window);
// Destroys the wrapper (stopping and joining its player), then posts
// WM_PLAYER_RELEASED to window.
void ReleasePlayer(std::unique_ptr<AlivcLivePlayer> player, win::HWND window);
// Wrappers handed to ReleasePlayer and not yet destroyed. Any thread.
int PlayersBeingReleased();
