// The course tree store.
#include "api/course_tree.h"

#include <cctype>
#include <limits>

void CourseTree::Clear() {
  exams.clear();
  gpPackage.clear();
  singlePackage.clear();
  classes.clear();
}

CourseTree& CourseTree::Get() {
  // Built on the first call and kept for the rest of the process.
  static CourseTree tree;
  return tree;
}

// Example: " -12ab" skips the blank, reads the sign, stops at 'a' and gives -12; "99999999999"
// passes the limit at the 10th digit and gives INT32_MAX.
int32_t ExamKey(const std::string& id) {
  size_t i = 0;
  while (i < id.size() && std::isspace(static_cast<unsigned char>(id[i]))) ++i;
  bool negative = false;
  if (i < id.size() && (id[i] == '+' || id[i] == '-')) negative = id[i++] == '-';
  int64_t value = 0;
  for (; i < id.size() && id[i] >= '0' && id[i] <= '9'; ++i) {
    value = value * 10 + (id[i] - '0');
    // Checking after each digit keeps value within int64 before any overflow.
    if (value > std::numeric_limits<int32_t>::max()) {
      return negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    }
  }
  return static_cast<int32_t>(negative ? -value : value);
}
