// Switches of the browser framework ("name" or "name=value"). The main process's
// application object appends switches before the web context is made; the context
// turns the ones it knows into WebKit settings.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace web {

// A value type; used on one thread at a time.
class CommandLine {
 public:
  CommandLine() = default;
  // Reads "--name", "--name=value" and "-name" items; other items are arguments.
  explicit CommandLine(const std::vector<std::string>& argv);

  // Leading dashes of name are dropped: "--force-device-scale-factor" and
  // "force-device-scale-factor" are the same switch. A later value replaces an earlier one.
  void AppendSwitch(const std::string& name);
  void AppendSwitchWithValue(const std::string& name, const std::string& value);
  bool HasSwitch(const std::string& name) const;
  // "" when the switch is absent or has no value.
  std::string GetSwitchValue(const std::string& name) const;
  // In the order of first appearance.
  const std::vector<std::pair<std::string, std::string>>& GetSwitches() const { return switches_; }
  const std::vector<std::string>& GetArguments() const { return arguments_; }

 private:
  std::vector<std::pair<std::string, std::string>> switches_;
  std::vector<std::string> arguments_;
};

}  // namespace web
