// Checks skin files with the toolkit's own skin parser, so a skin passes exactly when
// the program would build it without a fault: every element a known class, every
// attribute one its class declares with a value that parses, every picture present.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace skincheck {

// A class the program adds through its builder callback (for example a browser or
// avatar control): it takes the attributes of `base` plus `extraAttributes`.
// Extra attributes whose name ends in "image" must name a picture.
struct CustomClass {
  std::string name;
  std::string base;
  std::set<std::string> extraAttributes;
};

// "Name=Base" or "Name=Base+attr,attr".
bool ParseCustomClass(const std::string& spec, CustomClass& out);

struct Problem {
  std::string file;
  int line = 0;
  std::string text;
};

// Used on one thread.
class SkinChecker {
 public:
  SkinChecker();
  ~SkinChecker();

  void AddCustomClass(CustomClass custom);
  // Pictures and included files resolve in this folder (the skin folder beside the
  // executable); by default the folder of each file checked.
  void SetResourceFolder(std::string folder) { resourceFolder_ = std::move(folder); }

  // Appends the problems of one file.
  void CheckFile(const std::string& path, std::vector<Problem>& problems);

 private:
  class Callback;
  std::unique_ptr<Callback> callback_;
  std::string resourceFolder_;
};

}  // namespace skincheck
