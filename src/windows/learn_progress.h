// The learning progress of a lesson row: "未学习", a percentage, or "已学完".
#pragma once

#include <cstdint>
#include <string>

namespace dui {
class CControlUI;
}

// Percent learned: 0 for a zero duration; a started lesson below 1 % shows 1 %;
// at most 100.
int LearnPercent(int64_t duration, int64_t learned);
std::string LearnProgressText(int64_t duration, int64_t learned);
// Sets the label's text and keeps the learned seconds as its user data.
void FormatLearnProgress(dui::CControlUI* label, int64_t duration, int64_t learned);
// Seconds from a reply field: the leading decimal number, 0 when there is none.
int64_t ParseSeconds(const std::string& text);
