// Offline play of a downloaded lesson: the playlist is probed with libavformat, then
// an open player window is brought forward, or the offline player opens the playlist.
#pragma once

#include <string>

#include "download/download_record.h"

// The window an offline play reuses instead of opening a second one.
inline constexpr const char* kLocalPlayerClassName = "localMediaPlayerWndClass";
inline constexpr const char* kLocalPlayerTitle = "岚禾网校";

// "<folder>/<video id>_0.m3u8".
std::string LocalPlaylistPath(const DownloadRecord& record);

// Opens and reads the stream information of a local media file or playlist (encrypted
// HLS included). 0 when both steps succeed, else the negative libavformat code, whose
// text is written to the error log. Never throws.
int ProbeLocalMedia(const std::string& path);

// Plays a finished lesson. UI thread.
void PlayLocalVideo(const DownloadRecord& record);
