// Where a reported learning progress goes: the main window registers a listener at
// start-up that refreshes the lesson row and the lesson cache. UI thread only.
#pragma once

#include <functional>
#include <string>

using LessonProgressListener =
    std::function<void(const std::string& classId, const std::string& vid, long long learned)>;

// Replaces the listener (an empty function removes it).
void SetLessonProgressListener(LessonProgressListener listener);
// Called after the school's server took a progress report; does nothing without a listener.
void NotifyLessonProgress(const std::string& classId, const std::string& vid, long long learned);
