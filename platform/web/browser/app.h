// The main process's application object: what it may change before the web
// context is made, and the call once the context exists.
#pragma once

#include <string>
#include <vector>

#include "web/command_line.h"

namespace web {

// Collects custom schemes; none are supported beyond WebKit's own, so a request to
// register one is reported and refused.
class SchemeRegistrar {
 public:
  bool AddCustomScheme(const std::string& scheme);
  const std::vector<std::string>& Refused() const { return refused_; }

 private:
  std::vector<std::string> refused_;
};

class BrowserProcessHandler {
 public:
  virtual ~BrowserProcessHandler() = default;
  // The web context exists; UI thread.
  virtual void OnContextInitialized() {}
};

// Called on the UI thread during Initialize, in this order:
// OnBeforeCommandLineProcessing, OnRegisterCustomSchemes, then (through
// GetBrowserProcessHandler) OnContextInitialized.
class App {
 public:
  virtual ~App() = default;
  // processType is "" in the main process.
  virtual void OnBeforeCommandLineProcessing(const std::string& processType, CommandLine& commandLine) {
    (void)processType;
    (void)commandLine;
  }
  virtual void OnRegisterCustomSchemes(SchemeRegistrar& registrar) { (void)registrar; }
  virtual BrowserProcessHandler* GetBrowserProcessHandler() { return nullptr; }
};

}  // namespace web
