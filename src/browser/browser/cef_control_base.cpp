// Browser control: loads, the call registry, load errors and web-process ends.
#include "browser/cef_control_base.h"

#include "shell/log.h"
#include "web/load_error.h"
#include "web/task.h"

namespace cef {

namespace {

// Only <, > and & are replaced; quotes pass through, so the result is for element text. For
// example, "a<b & c" becomes "a&lt;b &amp; c".
std::string EscapeHtml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

// The URL and the error text are inserted as given, and the numeric code goes in parentheses after
// the text.
std::string LoadErrorHtml(const std::string& failedUrl, const std::string& errorText, int errorCode) {
  std::string html =
      "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\"><h2>Page failed to "
      "load.</h2><h4>URL:  <a href=\"";
  html += failedUrl;
  html += "\">";
  html += failedUrl;
  html += "</a><br/>Error:  ";
  html += errorText;
  html += " (";
  html += std::to_string(errorCode);
  html += ")";
  html += "</h4></body></html> ";
  return html;
}

CefControlBase::CefControlBase() = default;

// Expiring the guard makes tasks still queued on the handler find a dead token and skip their
// work.
CefControlBase::~CefControlBase() { life_.Expire(); }

// With no handler yet, the URL is dropped. With a browser, the URL loads and startUrl_ records it.
// Otherwise a task retries LoadURL once a browser exists, and the retry takes the first branch.
// Several calls before creation run in order, so the last URL is the one that stays loaded.
void CefControlBase::LoadURL(const std::string& url) {
  if (!handler_) return;
  if (web::BrowserPtr browser = handler_->GetBrowser()) {
    browser->LoadURL(url);
    startUrl_ = url;
    LogNormal("加载网址，URL=" + url);
    return;
  }
  handler_->AddPendingTask([this, life = life_.Token(), url] {
    if (life) LoadURL(url);
  });
}

void CefControlBase::CloseDevTools() {
  if (web::BrowserPtr browser = GetBrowser()) browser->CloseDevTools();
}

void CefControlBase::SetVisible(bool visible) {
  dui::CControlUI::SetVisible(visible);
  ApplyVisibility();
}

void CefControlBase::SetInternVisible(bool visible) {
  dui::CControlUI::SetInternVisible(visible);
  ApplyVisibility();
}

// When hidden, every browser is hidden. When visible, only the current browser is shown, so older
// browsers stay hidden.
void CefControlBase::ApplyVisibility() {
  if (!IsVisible()) {
    for (const auto& browser : GetBrowserList()) browser->WasHidden(true);
  } else if (web::BrowserPtr browser = GetBrowser()) {
    browser->WasHidden(false);
  }
}

web::BrowserPtr CefControlBase::GetBrowser() { return handler_ ? handler_->GetBrowser() : nullptr; }

web::Browser* CefControlBase::GetBrowserHost() { return GetBrowser().get(); }

// The closing happens later in a posted task; a browser created after the copy is taken is not
// closed by it.
void CefControlBase::CloseAllBrowser() {
  std::vector<web::BrowserPtr> browsers = GetBrowserList();
  // The task owns its copy of the list.
  web::PostTask([browsers] {
    for (const auto& browser : browsers) browser->CloseBrowser(true);
  });
}

std::vector<web::BrowserPtr> CefControlBase::GetBrowserList() {
  return handler_ ? handler_->GetBrowserList() : std::vector<web::BrowserPtr>{};
}

// Re-applies the current rectangle, so a SetPos override can move the native views to it.
void CefControlBase::UpdateBrowserPos() { SetPos(GetPos(), true); }

void CefControlBase::OnLoadStart(web::BrowserPtr) {
  if (onLoadStart_) onLoadStart_();
}

void CefControlBase::OnLoadEnd(web::BrowserPtr, int httpStatusCode) {
  if (onLoadEnd_) onLoadEnd_(httpStatusCode);
}

void CefControlBase::OnLoadError(web::BrowserPtr browser, int errorCode, const std::string& errorText,
                                 const std::string& failedUrl) {
  // Aborted loads are ignored. Any other error replaces the page with the escaped error text,
  // shown under the failed URL.
  if (errorCode == web::ERR_ABORTED) return;
  // The page shows the error text as text, whatever characters it holds.
  browser->LoadString(EscapeHtml(errorText), failedUrl);
  LogError("OnLoadError加载错误(含重新加载)！ " + LoadErrorHtml(failedUrl, errorText, errorCode));
}

// Always true, so every pop-up target loads in the current browser.
bool CefControlBase::OnBeforePopup(web::BrowserPtr, const std::string&) { return true; }

bool CefControlBase::OnAfterCreated(web::BrowserPtr browser) {
  if (onBrowserCreated_) onBrowserCreated_(browser);
  return false;
}

void CefControlBase::OnRenderProcessTerminated(web::BrowserPtr browser, web::TerminationStatus status) {
  // Nothing is logged if LoadURL never set a start URL or the start URL is the crash page. A
  // termination is also skipped when the browser has no main-frame URL.
  if (startUrl_.empty() || startUrl_ == "chrome://crash") return;
  const std::string url = browser->GetMainFrameUrl();
  if (!url.empty())
    LogError("OnRenderProcessTerminated status=" + std::to_string(static_cast<int>(status)) + ",url=" + url);
}

JsCallFunction CefControlBase::GetJsFunction(const std::string& name, int64_t browserId) {
  // The key is (call name, browser identifier). A missing key yields an empty function, which the
  // handler treats as an unknown call.
  auto it = functions_.find({name, browserId});
  return it == functions_.end() ? JsCallFunction() : it->second;
}

void CefControlBase::RegisterJsFunction(const std::string& name, int64_t browserId, JsCallFunction fn) {
  // Because emplace keeps an existing entry, registering the table again for the same browser
  // changes nothing.
  functions_.emplace(std::make_pair(name, browserId), std::move(fn));
}

}  // namespace cef
