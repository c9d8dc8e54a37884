/*
 * Turns a duration and the learned seconds into a whole percent and its label text, writes that
 * text and the raw seconds into a label, and parses decimal seconds.
 */
#include "windows/learn_progress.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "dui/control.h"

int LearnPercent(int64_t duration, int64_t learned) {
  // A zero duration gives 0, so there is no division by zero.
  if (duration == 0) return 0;
  // Done in 128 bits: learned × 100 must not wrap for absurd reply values.
  const __int128 scaled = static_cast<__int128>(learned) * 100;
  const __int128 q = scaled / duration;
  // Truncates and caps at 100: 1800 of 3600 gives 50. Any nonzero remainder below 1% gives 1, so 1
  // of 3600 shows as 1%.
  if (q != 0) return static_cast<int>(std::min<__int128>(q, 100));
  return scaled % duration != 0 ? 1 : 0;
}

std::string LearnProgressText(int64_t duration, int64_t learned) {
  const int percent = LearnPercent(duration, learned);
  if (percent <= 0) return "未学习";
  if (percent == 100) return "已学完";
  return std::to_string(percent) + "%";
}

void FormatLearnProgress(dui::CControlUI* label, int64_t duration, int64_t learned) {
  if (!label) return;
  label->SetText(LearnProgressText(duration, learned));
  // The label keeps the raw learned seconds in its user data.
  label->SetUserData(std::to_string(learned));
}

int64_t ParseSeconds(const std::string& text) {
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // No digits or an out-of-range value gives 0; trailing text is ignored, so "12abc" gives 12.
  if (end == text.c_str() || errno == ERANGE) return 0;
  return v;
}
