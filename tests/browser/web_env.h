// Shared fixture of the browser tests: GTK, the browser framework started with the
// program's application object and the extension module of this build, a host
// window that records the messages it gets, and loop helpers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "browser/js_call_table.h"
#include "win/message.h"

typedef struct _GtkWidget GtkWidget;

namespace webtest {

// Runs the main loop until done() holds or timeoutMs passes; returns done().
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 15000);
// Runs the main loop for ms.
void RunFor(int ms);

// A scratch folder for this test process (ends in "/"), removed at exit.
const std::string& TempDir();
// Writes a page into TempDir() and returns its file:// URL.
std::string WritePage(const std::string& name, const std::string& html);

// Runs script in the view's page and returns its value as text ("error: ..." when
// it throws).
std::string EvalJs(GtkWidget* view, const std::string& script, int timeoutMs = 10000);

// The text of today's renderlog (UTF-8), or "".
std::string ReadRenderLog();
// The text of this process's log file, or "".
std::string ReadBrowserLog();

// A host window that records what it receives. Page calls (ids 1524-1536) can be
// answered at once with autoReply.
class RecordingHost : public win::MessageHandler {
 public:
  struct Received {
    win::UINT message;
    win::WPARAM wParam;
    std::string params;  // of a page call
  };
  RecordingHost();
  ~RecordingHost() override;
  win::HWND Handle() const { return hwnd_; }
  win::LRESULT HandleMessage(win::Message& msg) override;

  size_t Count(win::UINT message) const;
  const Received* Last(win::UINT message) const;

  std::vector<Received> received;
  std::vector<cef::JsReplyFunction> replies;  // kept reply functions, in order
  // When set, every page call is answered at once with this code and data.
  bool autoReply = false;
  int replyCode = 0;
  std::string replyData;

 private:
  win::HWND hwnd_ = nullptr;
};

}  // namespace webtest
