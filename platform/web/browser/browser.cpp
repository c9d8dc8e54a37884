// Browsers over WebKitWebView. The process keeps every open browser in one list
// until it is closed, as the views' signal handlers point at them; closing
// disconnects the handlers, destroys the view and drops the client.
#include "web/browser.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <vector>

#include "web/context.h"
#include "web/load_error.h"
#include "web/task.h"
#include "web/tls_trust.h"
#include "win/diag.h"

namespace web {

namespace {

// Allocated once and never freed, so no destructor runs at process exit. The list's strong
// references keep each browser alive while the view's handlers hold its raw pointer.
std::vector<BrowserPtr>& OpenBrowsers() {
  static auto* list = new std::vector<BrowserPtr>;
  return *list;
}

// Wraps the menu of one context-menu signal without owning it, so it is valid only during that
// call.
class WebKitMenu final : public ContextMenu {
 public:
  explicit WebKitMenu(WebKitContextMenu* menu) : menu_(menu) {}
  size_t GetCount() const override { return webkit_context_menu_get_n_items(menu_); }
  void Clear() override { webkit_context_menu_remove_all(menu_); }

 private:
  WebKitContextMenu* menu_;
};

// PAGE is always set. A null hit gives only PAGE. Images and media both map to MEDIA.
int MenuFlags(WebKitWebView*, WebKitHitTestResult* hit) {
  int flags = CM_TYPEFLAG_NONE;
  // A view that has loaded nothing yet still shows a (blank) page.
  flags |= CM_TYPEFLAG_PAGE;
  if (!hit) return flags;
  if (webkit_hit_test_result_context_is_link(hit)) flags |= CM_TYPEFLAG_LINK;
  if (webkit_hit_test_result_context_is_image(hit) || webkit_hit_test_result_context_is_media(hit))
    flags |= CM_TYPEFLAG_MEDIA;
  if (webkit_hit_test_result_context_is_selection(hit)) flags |= CM_TYPEFLAG_SELECTION;
  if (webkit_hit_test_result_context_is_editable(hit)) flags |= CM_TYPEFLAG_EDITABLE;
  return flags;
}

// Any reason not listed maps to TS_ABNORMAL_TERMINATION.
TerminationStatus StatusOf(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return TS_PROCESS_CRASHED;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return TS_PROCESS_OOM;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return TS_PROCESS_WAS_KILLED;
  }
  return TS_ABNORMAL_TERMINATION;
}

}  // namespace

// Builds browsers and connects the view's signals to them. The handlers get the
// browser as user data; the browser lives in OpenBrowsers() while they are connected.
class BrowserFactory {
 public:
  static BrowserPtr Make(std::shared_ptr<Client> client) {
    return BrowserPtr(new Browser(std::move(client)));
  }

  // Each handler gets the raw Browser as user data. CreateBrowser puts the browser into
  // OpenBrowsers right after Attach, and Disconnect removes every handler carrying this pointer
  // before the list lets go of it.
  static void Connect(Browser* b) {
    GObject* v = G_OBJECT(b->view_);
    g_signal_connect(v, "load-changed", G_CALLBACK(OnLoadChanged), b);
    g_signal_connect(v, "load-failed", G_CALLBACK(OnLoadFailed), b);
    g_signal_connect(v, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), b);
    g_signal_connect(v, "web-process-terminated", G_CALLBACK(OnTerminated), b);
    g_signal_connect(v, "create", G_CALLBACK(OnCreate), b);
    g_signal_connect(v, "context-menu", G_CALLBACK(OnContextMenu), b);
    g_signal_connect(v, "script-dialog", G_CALLBACK(OnScriptDialog), b);
    g_signal_connect(v, "close", G_CALLBACK(OnClose), b);
    g_signal_connect(v, "user-message-received", G_CALLBACK(OnUserMessage), b);
    g_signal_connect(v, "destroy", G_CALLBACK(OnDestroy), b);
  }

  // Safe on a view that is being destroyed: touches no WebKit API.
  static void Disconnect(Browser* b) {
    // Drops every handler on the view whose data is b, the inspector's as well. The unref releases
    // the reference ShowDevTools took.
    g_signal_handlers_disconnect_by_data(b->view_, b);
    if (b->inspector_) {
      g_signal_handlers_disconnect_by_data(b->inspector_, b);
      g_object_unref(b->inspector_);
      b->inspector_ = nullptr;
    }
  }

  static gboolean OnInspectorOpenWindow(WebKitWebInspector* inspector, gpointer data);
  static void OnInspectorClosed(WebKitWebInspector* inspector, gpointer data);

 private:
  // Keeps the browser alive through a callback that may close it.
  static BrowserPtr Self(gpointer data) { return static_cast<Browser*>(data)->shared_from_this(); }
  static Client* ClientOf(const BrowserPtr& b) { return b->client_.get(); }

  // Only the start and the finish of a load reach the client. The status stays 0 when the view has
  // no main resource or that resource has no response.
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    BrowserPtr b = Self(data);
    Client* c = ClientOf(b);
    if (!c) return;
    if (event == WEBKIT_LOAD_STARTED) {
      c->OnLoadStart(b);
    } else if (event == WEBKIT_LOAD_FINISHED) {
      int status = 0;
      if (WebKitWebResource* res = webkit_web_view_get_main_resource(view))
        if (WebKitURIResponse* resp = webkit_web_resource_get_response(res))
          status = static_cast<int>(webkit_uri_response_get_status_code(resp));
      c->OnLoadEnd(b, status);
    }
  }

  // TRUE stops WebKit's default handling of the failure.
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
    BrowserPtr b = Self(data);
    if (Client* c = ClientOf(b))
      c->OnLoadError(b, ErrorCodeOf(error), error ? error->message : "", uri ? uri : "");
    return TRUE;  // no WebKit error page; the client shows its own
  }

  static gboolean OnTlsErrors(WebKitWebView* view, gchar* uri, GTlsCertificate* cert, GTlsCertificateFlags flags,
                              gpointer data) {
    BrowserPtr b = Self(data);
    const std::string failedUrl = uri ? uri : "";
    const std::string& caFile = GetContextSettings().caFile;
    // A URI that cannot be parsed leaves host empty, which skips the trust path below and reports
    // the error. A URI without a port is treated as port 443.
    GUri* parsed = g_uri_parse(failedUrl.c_str(), G_URI_FLAGS_NONE, nullptr);
    std::string host;
    int port = -1;
    if (parsed) {
      host = g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
      port = g_uri_get_port(parsed);
      if (port < 0) port = 443;
      g_uri_unref(parsed);
    }
    // A certificate the CA file vouches for is trusted and the page loaded again. The
    // trust reaches the network process asynchronously, so a load racing with it can
    // fail once more with the same certificate: a few reloads, never an endless loop.
    constexpr int kMaxTlsRetries = 3;
    // Retries are counted per host for the browser's whole life. The fourth failure for the same
    // host goes to the client as a load error. A result of 0 from VerifyWithCaFile is taken as
    // verified.
    if (!caFile.empty() && !host.empty() && b->tlsRetries_[host] < kMaxTlsRetries &&
        VerifyWithCaFile(cert, host, static_cast<uint16_t>(port), caFile) == 0) {
      ++b->tlsRetries_[host];
      webkit_web_context_allow_tls_certificate_for_host(GetWebContext(), cert, host.c_str());
      webkit_web_view_load_uri(view, failedUrl.c_str());
      return TRUE;
    }
    win::Diag(win::DiagLevel::Error, "web: certificate refused for " + failedUrl);
    if (Client* c = ClientOf(b))
      c->OnLoadError(b, ErrorCodeOfTlsFlags(flags), "Unacceptable TLS certificate", failedUrl);
    return TRUE;
  }

  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
    BrowserPtr b = Self(data);
    if (Client* c = ClientOf(b)) c->OnRenderProcessTerminated(b, StatusOf(reason));
  }

  // Returning null tells WebKit that no view was created. The client only learns the target URL,
  // with "" when the action has no request.
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
    BrowserPtr b = Self(data);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* target = request ? webkit_uri_request_get_uri(request) : nullptr;
    if (Client* c = ClientOf(b)) c->OnBeforePopup(b, target ? target : "");
    return nullptr;  // never a new window
  }

  // The client may empty the menu. An empty menu returns TRUE, so WebKit shows nothing.
  static gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                                gpointer data) {
    BrowserPtr b = Self(data);
    WebKitMenu wrapped(menu);
    if (Client* c = ClientOf(b)) c->OnBeforeContextMenu(b, MenuFlags(view, hit), wrapped);
    return webkit_context_menu_get_n_items(menu) == 0;  // TRUE: nothing shown
  }

  // suppress is the client's out-parameter. FALSE lets WebKit show its own dialog. A suppressed
  // confirm is answered as cancelled, and a suppressed alert or prompt is simply marked handled.
  static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
    BrowserPtr b = Self(data);
    JsDialogType type;
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_ALERT: type = JsDialogType::Alert; break;
      case WEBKIT_SCRIPT_DIALOG_CONFIRM: type = JsDialogType::Confirm; break;
      case WEBKIT_SCRIPT_DIALOG_PROMPT: type = JsDialogType::Prompt; break;
      default: return FALSE;  // before-unload keeps WebKit's behaviour
    }
    bool suppress = false;
    Client* c = ClientOf(b);
    const char* message = webkit_script_dialog_get_message(dialog);
    if (c) c->OnJSDialog(b, type, message ? message : "", suppress);
    if (!suppress) return FALSE;
    if (type == JsDialogType::Confirm) webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
  }

  // Goes through CloseBrowser, so repeated close requests queue only one FinishClose.
  static void OnClose(WebKitWebView*, gpointer data) { Self(data)->CloseBrowser(true); }

  // The view's container went away with its window: the view is unusable from now
  // on, and the browser closes from the main loop.
  static void OnDestroy(GtkWidget*, gpointer data) {
    // Handlers are dropped at once so no further signal reaches the browser. destroyed_ keeps
    // FinishClose from destroying the widget a second time, and closing_ turns a later
    // CloseBrowser into a no-op. The captured b keeps the browser alive until the task runs.
    BrowserPtr b = Self(data);
    Disconnect(b.get());
    b->destroyed_ = true;
    b->closing_ = true;
    PostTask([b] { b->FinishClose(); });
  }

  // The message's name and parameters are rebuilt into a ProcessMessage. TRUE marks the message as
  // handled whether or not a client exists.
  static gboolean OnUserMessage(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    BrowserPtr b = Self(data);
    const char* name = webkit_user_message_get_name(message);
    ProcessMessage msg = ProcessMessage::FromVariant(name ? name : "", webkit_user_message_get_parameters(message));
    if (Client* c = ClientOf(b)) c->OnProcessMessageReceived(b, msg);
    return TRUE;
  }
};

// Returns FALSE, leaving WebKit's default, when there is no inspector view or a window already
// exists. Otherwise it builds a toplevel window at the x, y, width and height stored by
// ShowDevTools.
gboolean BrowserFactory::OnInspectorOpenWindow(WebKitWebInspector* inspector, gpointer data) {
  Browser* b = static_cast<Browser*>(data);
  WebKitWebViewBase* inspectorView = webkit_web_inspector_get_web_view(inspector);
  if (!inspectorView || b->devtoolsWindow_) return FALSE;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), b->devtoolsTitle_.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), b->devtoolsRect_[2], b->devtoolsRect_[3]);
  gtk_window_move(GTK_WINDOW(window), b->devtoolsRect_[0], b->devtoolsRect_[1]);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(inspectorView));
  // The unary + turns the capture-less lambda into a plain function pointer for G_CALLBACK. It
  // clears the pointer when the user closes the window, so a stale widget is never destroyed
  // later.
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer d) {
                     static_cast<Browser*>(d)->devtoolsWindow_ = nullptr;
                   }),
                   b);
  b->devtoolsWindow_ = window;
  gtk_widget_show_all(window);
  return TRUE;
}

// The window's destroy handler is disconnected first, and the pointer cleared before
// gtk_widget_destroy.
void BrowserFactory::OnInspectorClosed(WebKitWebInspector*, gpointer data) {
  Browser* b = static_cast<Browser*>(data);
  if (GtkWidget* w = b->devtoolsWindow_) {
    g_signal_handlers_disconnect_by_data(w, b);
    b->devtoolsWindow_ = nullptr;
    gtk_widget_destroy(w);
  }
}

Browser::Browser(std::shared_ptr<Client> client) : client_(std::move(client)) {}

Browser::~Browser() {
  // Only reached after FinishClose, which released the view on the UI thread.
}

// g_object_ref_sink takes the floating reference, so the view survives removal from its parent
// until FinishClose unrefs it. Handlers are connected before the view is shown. Width and height
// are raised to at least 1.
void Browser::Attach(GtkWidget* view, const WindowInfo& info) {
  view_ = GTK_WIDGET(g_object_ref_sink(view));
  id_ = webkit_web_view_get_page_id(WEBKIT_WEB_VIEW(view_));
  BrowserFactory::Connect(this);
  webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(view_), ZoomForScale(gtk_widget_get_scale_factor(info.parent)));
  // A GtkFixed parent gets the requested position; any other container places the view itself.
  if (GTK_IS_FIXED(info.parent)) {
    gtk_fixed_put(GTK_FIXED(info.parent), view_, info.x, info.y);
  } else {
    gtk_container_add(GTK_CONTAINER(info.parent), view_);
  }
  gtk_widget_set_size_request(view_, std::max(info.width, 1), std::max(info.height, 1));
  if (info.visible) gtk_widget_show(view_);
}

std::string Browser::GetMainFrameUrl() const {
  if (!Usable()) return {};
  const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(view_));
  return uri ? uri : "";
}

void Browser::LoadURL(const std::string& url) {
  if (!Usable()) return;
  // A bare absolute path is a local file; WebKit only loads URIs.
  if (!url.empty() && url.front() == '/') {
    if (gchar* uri = g_filename_to_uri(url.c_str(), nullptr, nullptr)) {
      webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), uri);
      g_free(uri);
      return;
    }
  }
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), url.c_str());
}

// url is the base for the HTML's relative links and the address the view reports.
void Browser::LoadString(const std::string& html, const std::string& url) {
  if (Usable()) webkit_web_view_load_alternate_html(WEBKIT_WEB_VIEW(view_), html.c_str(), url.c_str(), nullptr);
}

void Browser::Reload() {
  if (Usable()) webkit_web_view_reload(WEBKIT_WEB_VIEW(view_));
}

void Browser::WasHidden(bool hidden) {
  if (!Usable()) return;
  if (hidden) gtk_widget_hide(view_);
  else gtk_widget_show(view_);
}

// Moves the view only inside a GtkFixed. Any call also shows the view, even one that WasHidden
// hid.
void Browser::SetBounds(int x, int y, int width, int height) {
  if (!Usable()) return;
  GtkWidget* parent = gtk_widget_get_parent(view_);
  if (parent && GTK_IS_FIXED(parent)) gtk_fixed_move(GTK_FIXED(parent), view_, x, y);
  gtk_widget_set_size_request(view_, std::max(width, 1), std::max(height, 1));
  gtk_widget_show(view_);
}

// The argument is ignored. The close runs later from the main loop, so a close from inside a
// signal handler does not destroy the view while WebKit is still in that handler. closing_
// prevents a second post, and the captured pointer keeps the browser alive.
void Browser::CloseBrowser(bool) {
  if (!Usable() || closing_) return;
  closing_ = true;
  PostTask([self = shared_from_this()] { self->FinishClose(); });
}

// A null view_ means the close already ran, so a queued task after CloseAllBrowsersNow does
// nothing. self keeps the browser alive after it leaves the list. Handlers are disconnected before
// the widget is destroyed, so OnDestroy does not run again. The client is moved out before
// OnBeforeClose, so it is dropped when this call returns.
void Browser::FinishClose() {
  if (!view_) return;
  BrowserPtr self = shared_from_this();
  auto& open = OpenBrowsers();
  open.erase(std::remove(open.begin(), open.end(), self), open.end());
  BrowserFactory::Disconnect(this);
  if (GtkWidget* w = devtoolsWindow_) {
    devtoolsWindow_ = nullptr;
    gtk_widget_destroy(w);
  }
  GtkWidget* view = view_;
  view_ = nullptr;
  if (!destroyed_) gtk_widget_destroy(view);
  g_object_unref(view);
  std::shared_ptr<Client> client = std::move(client_);
  if (client) client->OnBeforeClose(self);
}

// The title and rectangle are stored for the next time the inspector opens a window. The inspector
// reference and its two handlers are set up once per browser.
void Browser::ShowDevTools(const DevToolsInfo& info) {
  if (!Usable()) return;
  devtoolsTitle_ = info.title;
  devtoolsRect_ = {info.x, info.y, info.width, info.height};
  if (!inspector_) {
    inspector_ = WEBKIT_WEB_INSPECTOR(g_object_ref(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(view_))));
    g_signal_connect(inspector_, "open-window", G_CALLBACK(BrowserFactory::OnInspectorOpenWindow), this);
    g_signal_connect(inspector_, "closed", G_CALLBACK(BrowserFactory::OnInspectorClosed), this);
  }
  webkit_web_inspector_show(inspector_);
}

void Browser::CloseDevTools() {
  if (!Usable()) return;
  webkit_web_inspector_close(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(view_)));
}

// Off the UI thread, the send is reposted with a weak reference and true is returned before
// anything is sent. If the browser is gone by then, the message is dropped.
bool Browser::SendProcessMessage(const ProcessMessage& message) {
  if (!CurrentlyOnUiThread()) {
    PostTask([weak = weak_from_this(), message] {
      if (BrowserPtr b = weak.lock()) b->SendProcessMessage(message);
    });
    return true;
  }
  if (!Usable()) return false;
  WebKitUserMessage* msg = webkit_user_message_new(message.GetName().c_str(), message.ToVariant());
  webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(view_), msg, nullptr, nullptr, nullptr);
  return true;
}

// Creation is queued, so true only means the request was accepted. The parent is held weakly, so a
// parent destroyed before the task runs is detected. Inside the task the order is: attach, add to
// OpenBrowsers, OnAfterCreated, then the first load.
bool CreateBrowser(const WindowInfo& info, std::shared_ptr<Client> client, const std::string& url) {
  if (!IsInitialized() || !info.parent || !GTK_IS_CONTAINER(info.parent)) return false;
  auto parent = std::make_shared<GWeakRef>();
  g_weak_ref_init(parent.get(), info.parent);
  PostTask([info, client = std::move(client), url, parent]() mutable {
    GObject* live = static_cast<GObject*>(g_weak_ref_get(parent.get()));
    g_weak_ref_clear(parent.get());
    if (!live || !IsInitialized()) {
      win::Diag(win::DiagLevel::Error, "web: browser parent gone before creation");
      if (live) g_object_unref(live);
      return;
    }
    WindowInfo placed = info;
    placed.parent = GTK_WIDGET(live);
    WebKitSettings* settings = NewViewSettings();
    GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", GetWebContext(), "settings",
                                              settings, nullptr));
    // The view keeps its own reference to the settings.
    g_object_unref(settings);
    BrowserPtr b = BrowserFactory::Make(std::move(client));
    b->Attach(view, placed);
    // Drops the strong reference from g_weak_ref_get; the parent container now holds the view.
    g_object_unref(live);
    OpenBrowsers().push_back(b);
    if (b->client_) b->client_->OnAfterCreated(b);
    if (!url.empty()) b->LoadURL(url);
  });
  return true;
}

// Iterates a copy because FinishClose erases each browser from the list. The browsers close at
// once, not through the main loop.
void CloseAllBrowsersNow() {
  std::vector<BrowserPtr> open = OpenBrowsers();
  for (auto& b : open) b->FinishClose();
}

size_t OpenBrowserCount() { return OpenBrowsers().size(); }

}  // namespace web
