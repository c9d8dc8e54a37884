// The program's own classes are stood in for by a container that forwards their
// attributes to a control of the base class, so their skins are checked too.
#include "skin_checker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "dui/button.h"
#include "dui/container.h"
#include "dui/dialog_builder.h"
#include "dui/paint_manager.h"
#include "dui/skin_parser.h"

namespace skincheck {
namespace {

// Lower-cases byte by byte, passing each char as unsigned char so bytes above 127 reach tolower
// without going negative. Class and attribute names are stored and looked up through it, so
// matching ignores case.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// Wraps a control of the base class. Attributes named in the custom class's extras are taken here,
// and every other attribute goes on to the base control, which judges it as the program would.
class StandIn : public dui::CContainerUI {
 public:
  StandIn(std::unique_ptr<dui::CControlUI> base, const CustomClass& custom)
      : base_(std::move(base)), custom_(custom) {}

  dui::AttrStatus SetAttribute(std::string_view name, std::string_view value, std::string* error) override {
    std::string lower = Lower(std::string(name));
    if (custom_.extraAttributes.count(lower)) {
      // Extras whose name ends in "image", such as "bkimage", must parse as a picture or be empty.
      // Any other extra is accepted whatever its value.
      if (lower.size() >= 5 && lower.compare(lower.size() - 5, 5, "image") == 0) {
        dui::ImageSpec spec;
        if (!dui::ParsePictureOrEmpty(value, spec, error)) return dui::AttrStatus::BadValue;
      }
      return dui::AttrStatus::Ok;
    }
    return base_->SetAttribute(name, value, error);
  }

 private:
  std::unique_ptr<dui::CControlUI> base_;
  // Refers to the entry in the callback's map, which outlives this object because each built tree
  // is dropped when CheckFile returns.
  const CustomClass& custom_;
};

}  // namespace

class SkinChecker::Callback : public dui::IDialogBuilderCallback {
 public:
  // Returns nullptr for a name that is not a custom class, or whose base is not a registered
  // control. Either way the element is left to the parser.
  std::unique_ptr<dui::CControlUI> CreateControl(const std::string& className) override {
    auto it = classes.find(Lower(className));
    if (it == classes.end()) return nullptr;
    auto base = dui::CreateRegisteredControl(it->second.base);
    if (!base) return nullptr;
    return std::make_unique<StandIn>(std::move(base), it->second);
  }
  std::map<std::string, CustomClass> classes;  // by lower-case name
};

// "Avatar=Button+BkImage,,Tip" gives name "Avatar", base "Button" and extras {"bkimage","tip"},
// skipping the empty entry. It fails on a missing '=', an empty name or an empty base, and leaves
// out unchanged when it fails.
bool ParseCustomClass(const std::string& spec, CustomClass& out) {
  auto eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) return false;
  CustomClass custom;
  custom.name = spec.substr(0, eq);
  std::string rest = spec.substr(eq + 1);
  auto plus = rest.find('+');
  // With no '+', plus is npos and substr takes the whole rest.
  custom.base = rest.substr(0, plus);
  if (custom.base.empty()) return false;
  if (plus != std::string::npos) {
    std::stringstream attrs(rest.substr(plus + 1));
    std::string attr;
    while (std::getline(attrs, attr, ','))
      if (!attr.empty()) custom.extraAttributes.insert(Lower(attr));
  }
  out = std::move(custom);
  return true;
}

SkinChecker::SkinChecker() : callback_(std::make_unique<Callback>()) {}
SkinChecker::~SkinChecker() = default;

void SkinChecker::AddCustomClass(CustomClass custom) {
  std::string key = Lower(custom.name);
  callback_->classes[key] = std::move(custom);
}

void SkinChecker::CheckFile(const std::string& path, std::vector<Problem>& problems) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    problems.push_back({path, 0, "no such file"});
    return;
  }
  // The resource path is set for each file before its manager and parser are made.
  std::string folder = resourceFolder_.empty() ? fs::absolute(path).parent_path().string() : resourceFolder_;
  dui::CPaintManagerUI::SetResourcePath(folder);
  dui::CPaintManagerUI manager;
  dui::SkinParser parser(callback_.get(), &manager);
  std::unique_ptr<dui::CControlUI> root = parser.ParseFile(fs::absolute(path).string());
  for (const auto& issue : parser.Issues()) {
    // Faults inside included files name those files.
    std::string file = issue.file.empty() || issue.file == fs::absolute(path).string() ? path : issue.file;
    problems.push_back({file, issue.line, issue.text});
  }
  if (!root && parser.Issues().empty()) problems.push_back({path, 0, "the file builds no control"});
}

}  // namespace skincheck
