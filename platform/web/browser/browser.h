// A browser: one WebKitWebView placed in a parent container (a GtkFixed canvas of a
// toolkit window) at a rectangle, reporting to its client.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "web/client.h"
#include "web/process_message.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _WebKitWebInspector WebKitWebInspector;

namespace web {

struct WindowInfo {
  GtkWidget* parent = nullptr;  // a GtkFixed (placed at x, y) or another GtkContainer
  int x = 0, y = 0, width = 0, height = 0;
  bool visible = true;
};

// Where and how the developer tools open: their own top-level window.
struct DevToolsInfo {
  std::string title;
  int x = 0, y = 0, width = 1024, height = 768;
};

// Created by CreateBrowser; UI thread only, except GetIdentifier and
// SendProcessMessage. The last reference may be dropped on any thread.
class Browser : public std::enable_shared_from_this<Browser> {
 public:
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // The WebKit page id; the same across navigations of this view.
  uint64_t GetIdentifier() const { return id_; }
  bool IsSame(const BrowserPtr& other) const { return other && other.get() == this; }
  // False once closed or closing.
  bool IsValid() const { return view_ != nullptr && !closing_; }

  std::string GetMainFrameUrl() const;
  void LoadURL(const std::string& url);
  // Shows html as the document at url (the load error page of a failed frame).
  void LoadString(const std::string& html, const std::string& url);
  void Reload();
  // Hides or shows the view (a browser behind another).
  void WasHidden(bool hidden);
  // Places the view at the rectangle of its parent and shows it.
  void SetBounds(int x, int y, int width, int height);
  // Closes the view soon (from the main loop): the client's OnBeforeClose follows.
  // A closed browser ignores every call. force is accepted for callers that say
  // so; pages are never asked before the close.
  void CloseBrowser(bool force);

  void ShowDevTools(const DevToolsInfo& info);
  void CloseDevTools();

  // To the page's web process; false when the browser is closed. Any thread.
  bool SendProcessMessage(const ProcessMessage& message);

  // The WebKitWebView; null once closed.
  GtkWidget* GetWidget() const { return view_; }

 private:
  friend class BrowserFactory;
  friend bool CreateBrowser(const WindowInfo&, std::shared_ptr<Client>, const std::string&);
  friend void CloseAllBrowsersNow();
  explicit Browser(std::shared_ptr<Client> client);

  void Attach(GtkWidget* view, const WindowInfo& info);
  bool Usable() const { return view_ != nullptr && !destroyed_; }
  void FinishClose();

  uint64_t id_ = 0;
  GtkWidget* view_ = nullptr;  // owned reference
  GtkWidget* devtoolsWindow_ = nullptr;
  std::string devtoolsTitle_;
  std::array<int, 4> devtoolsRect_{};  // x, y, width, height
  WebKitWebInspector* inspector_ = nullptr;  // owned reference once developer tools were asked for
  std::shared_ptr<Client> client_;  // dropped at close, which ends the browser/client cycle
  bool closing_ = false;
  bool destroyed_ = false;  // the view was destroyed with its container
  // Reloads after trusting a host's certificate (verified against the CA file each time).
  std::map<std::string, int> tlsRetries_;
};

// Creates the browser from the main loop (asynchronously), then calls the client's
// OnAfterCreated and, when url is not empty, loads url. False when the framework
// is not initialised or the parent is missing. UI thread.
bool CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client, const std::string& url);

// Closes every open browser at once (their OnBeforeClose runs now). UI thread.
void CloseAllBrowsersNow();
// Open browsers of the process. UI thread.
size_t OpenBrowserCount();

}  // namespace web
