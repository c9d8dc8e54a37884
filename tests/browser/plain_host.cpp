// Plain GTK host of the browser tests.
#include "plain_host.h"

#include <webkit2/webkit2.h>

namespace webtest {

PlainHost::PlainHost(const std::string& url) {
  // A GtkFixed lets CreateBrowser place the view at pixel positions.
  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  gtk_widget_show_all(window);
  handler = std::make_shared<cef::BrowserHandler>();
  // The delegate is set before CreateBrowser, so creation and load callbacks reach this host.
  handler->SetDelegate(this);
  web::CreateBrowser(web::WindowInfo{fixed, 0, 0, 640, 480, true}, handler, url);
}

PlainHost::~PlainHost() {
  // The delegate is cleared first, so callbacks fired while closing never reach a host being
  // destroyed. The loop then runs for up to 5 s until the browser list is empty, and only then is
  // the window destroyed.
  handler->SetDelegate(nullptr);
  CloseAllBrowser();
  RunUntil([this] { return handler->GetBrowserList().empty(); }, 5000);
  gtk_widget_destroy(window);
}

void PlainHost::CloseAllBrowser() {
  for (auto& b : handler->GetBrowserList()) b->CloseBrowser(true);
}

bool PlainHost::OnAfterCreated(web::BrowserPtr browser) {
  ++created;
  const int64_t id = static_cast<int64_t>(browser->GetIdentifier());
  const win::HWND to = host.Handle();
  // Registers one function per call-table row, keyed by name and this browser's id. Each function
  // forwards the call to the recording host window.
  for (const cef::JsCallRow& row : cef::kJsCallTable)
    functions_.emplace(std::make_pair(std::string(row.name), id),
                       [to](const std::string& name, const std::string& params, cef::JsReplyFunction reply) {
                         return cef::DispatchJsCall(to, name, params, std::move(reply));
                       });
  return false;
}

cef::JsCallFunction PlainHost::GetJsFunction(const std::string& name, int64_t id) {
  auto it = functions_.find({name, id});
  // An unknown name, or a name for another browser id, yields an empty function.
  return it == functions_.end() ? cef::JsCallFunction() : it->second;
}

std::string PlainHost::Title() {
  web::BrowserPtr b = handler->GetBrowser();
  if (!b || !b->GetWidget()) return {};
  const char* t = webkit_web_view_get_title(WEBKIT_WEB_VIEW(b->GetWidget()));
  return t ? t : "";
}

bool PlainHost::WaitTitle(const std::string& title, int timeoutMs) {
  return RunUntil([&] { return Title() == title; }, timeoutMs);
}

bool PlainHost::WaitCreated(int timeoutMs) {
  return RunUntil([&] { return created > 0; }, timeoutMs);
}

}  // namespace webtest
