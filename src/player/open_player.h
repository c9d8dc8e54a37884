// Opening a player window: the entries the main window (online lessons) and the
// download window (downloaded lessons) call. UI thread only.
#pragma once

#include <string>

#include "api/course_records.h"

class LocalMediaPlayerWnd;

// A new player window for an online lesson of classId: created (with its bars),
// centred and shown; it fetches the play auth and then plays. The pointer stays valid
// until the window is closed (it deletes itself). Null if the window cannot be made.
LocalMediaPlayerWnd* OpenOnlinePlayer(const std::string& classId, const LessonInfo& lesson);
// A new player window for a downloaded lesson, playing playlistPath
// ("<folder>/<vid>_0.m3u8") after the VOD service is initialised.
LocalMediaPlayerWnd* OpenLocalPlayer(const std::string& playlistPath, const std::string& classId,
                                     const std::string& videoId, const std::string& lessonName,
                                     const std::string& lessonId, const std::string& learnedDuration);
