// Switch list of the browser framework.
#include "web/command_line.h"

#include <algorithm>

namespace web {
namespace {

// Drops at most two leading dashes, so "--name" and "-name" both become "name", "---x" becomes
// "-x", and "--" becomes "", which AppendSwitchWithValue then ignores.
std::string StripDashes(const std::string& name) {
  size_t i = 0;
  while (i < name.size() && i < 2 && name[i] == '-') ++i;
  return name.substr(i);
}

}  // namespace

CommandLine::CommandLine(const std::vector<std::string>& argv) {
  for (size_t i = 1; i < argv.size(); ++i) {
    const std::string& item = argv[i];
    // A lone "-" is too short and stays an argument. The item is split at its first "=", so
    // "--a=b=c" becomes switch "a" with value "b=c".
    if (item.size() > 1 && item[0] == '-') {
      const size_t eq = item.find('=');
      if (eq == std::string::npos) AppendSwitch(item);
      else AppendSwitchWithValue(item.substr(0, eq), item.substr(eq + 1));
    } else {
      arguments_.push_back(item);
    }
  }
}

void CommandLine::AppendSwitch(const std::string& name) { AppendSwitchWithValue(name, ""); }

void CommandLine::AppendSwitchWithValue(const std::string& name, const std::string& value) {
  const std::string key = StripDashes(name);
  if (key.empty()) return;
  // The linear search keeps first-appearance order. A repeated key keeps its place and takes the
  // new value.
  auto it = std::find_if(switches_.begin(), switches_.end(), [&](auto& s) { return s.first == key; });
  if (it != switches_.end()) it->second = value;
  else switches_.emplace_back(key, value);
}

bool CommandLine::HasSwitch(const std::string& name) const {
  const std::string key = StripDashes(name);
  return std::any_of(switches_.begin(), switches_.end(), [&](auto& s) { return s.first == key; });
}

std::string CommandLine::GetSwitchValue(const std::string& name) const {
  const std::string key = StripDashes(name);
  for (auto& s : switches_)
    if (s.first == key) return s.second;
  return {};
}

}  // namespace web
