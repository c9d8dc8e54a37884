// The web-process side over WebKit's extension API. Registered extensions are
// installed on every "window-object-cleared" of the default script world: each
// declared native name becomes a JSC function on a temporary global holder, and the
// source runs inside "with (holder)" so that its closures keep those names.
#include "web/extension.h"

#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <map>
#include <vector>

#include "web/extension_internal.h"
#include "web/native_functions.h"
#include "win/diag.h"

namespace web {
namespace {

// Name of the global that holds one extension's native functions while its source runs. The
// wrapped script deletes it, and the next extension reuses the name.
constexpr const char* kHolder = "__natives";

struct Registered {
  std::string name;
  NativeDeclarations declarations;
  std::shared_ptr<JsHandler> handler;
};

// Per-process state of the web extension, reached only through State().
struct ExtensionState {
  WebKitWebExtension* extension = nullptr;
  std::unique_ptr<RenderProcessHandler> app;
  std::vector<Registered> extensions;
  std::map<uint64_t, JsContext> mainContexts;  // page id -> its main frame's live context
};

// Allocated once and never freed, so it stays usable during static destruction.
ExtensionState& State() {
  static auto* state = new ExtensionState;
  return *state;
}

// Owned by the JSC function it is bound to.
struct Binding {
  std::string name;
  uint64_t pageId;
  std::shared_ptr<JsHandler> handler;
};

// Points at a stack local of the CallNative call in progress. It is saved and restored around each
// call, so a native function reached from script run by another native call sees its own context,
// and the outer one is back afterwards.
thread_local const JsContext* gCurrent = nullptr;

// Each argument gets its own reference, which its JsValue adopts and drops at the end of the call.
// The handler's object argument is always empty.
JSCValue* CallNative(GPtrArray* args, gpointer data) {
  auto* binding = static_cast<Binding*>(data);
  JSCContext* ctx = jsc_context_get_current();
  const JsContext current(ctx, binding->pageId);
  std::vector<JsValue> arguments;
  if (args) {
    arguments.reserve(args->len);
    for (guint i = 0; i < args->len; ++i)
      arguments.emplace_back(JSC_VALUE(g_object_ref(g_ptr_array_index(args, i))));
  }
  JsValue retval;
  std::string exception;
  const JsContext* previous = gCurrent;
  gCurrent = &current;
  const bool handled = binding->handler->Execute(binding->name, JsValue(), arguments, retval, exception);
  gCurrent = previous;
  // The exception text counts only when the handler reports the call as handled. After the throw,
  // undefined is returned.
  if (handled && !exception.empty()) {
    jsc_context_throw(ctx, exception.c_str());
    return jsc_value_new_undefined(ctx);
  }
  // An extra reference lets the returned value outlive retval, whose destructor drops its own.
  if (handled && retval.IsValid()) return JSC_VALUE(g_object_ref(retval.get()));
  return jsc_value_new_undefined(ctx);
}

// Extensions are installed in registration order, each with a fresh holder. Every function owns a
// Binding that holds the handler, and the destroy notify deletes that Binding when JSC releases
// the function.
void InstallExtensions(JSCContext* ctx, uint64_t pageId) {
  for (const Registered& ext : State().extensions) {
    JSCValue* holder = jsc_value_new_object(ctx, nullptr, nullptr);
    for (const std::string& name : ext.declarations.names) {
      JSCValue* fn = jsc_value_new_function_variadic(
          ctx, name.c_str(), G_CALLBACK(CallNative), new Binding{name, pageId, ext.handler},
          [](gpointer d) { delete static_cast<Binding*>(d); }, JSC_TYPE_VALUE);
      jsc_value_object_set_property(holder, name.c_str(), fn);
      g_object_unref(fn);
    }
    // From here on the global keeps the holder alive, so the local reference can be dropped.
    jsc_context_set_value(ctx, kHolder, holder);
    g_object_unref(holder);
    std::string threw;
    // A failing extension is only logged, and the ones after it are still installed.
    JsContext(ctx, pageId).Evaluate(WrapExtensionBody(ext.declarations.body, kHolder), &threw);
    if (!threw.empty()) win::Diag(win::DiagLevel::Error, "web: extension " + ext.name + " failed: " + threw);
  }
}

// The entry is erased before the handler runs, and the local copy keeps the context alive during
// the callback.
void ReleaseMainContext(uint64_t pageId) {
  ExtensionState& st = State();
  auto it = st.mainContexts.find(pageId);
  if (it == st.mainContexts.end()) return;
  const JsContext old = it->second;
  st.mainContexts.erase(it);
  if (st.app) st.app->OnContextReleased(RenderBrowser(pageId), old);
}

// webkit_frame_get_js_context_for_script_world returns a new reference, which is dropped at the
// end; JsContext keeps its own. Only main frames are tracked: a new main-frame context first
// releases the page's previous one (navigation). Subframes still get the extensions.
void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  JSCContext* ctx = webkit_frame_get_js_context_for_script_world(frame, world);
  if (!ctx) return;
  const uint64_t pageId = webkit_web_page_get_id(page);
  if (webkit_frame_is_main_frame(frame)) {
    ReleaseMainContext(pageId);
    State().mainContexts.emplace(pageId, JsContext(ctx, pageId));
  }
  InstallExtensions(ctx, pageId);
  g_object_unref(ctx);
}

// Always reports the message as handled, whatever the handler returns, and sends no reply. A null
// name becomes an empty string.
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
  ExtensionState& st = State();
  const char* name = webkit_user_message_get_name(message);
  const ProcessMessage msg =
      ProcessMessage::FromVariant(name ? name : "", webkit_user_message_get_parameters(message));
  if (st.app) st.app->OnProcessMessageReceived(RenderBrowser(webkit_web_page_get_id(page)), msg);
  return TRUE;
}

// The page id travels as the weak reference's data pointer, so it is still available after the
// page is finalized.
void OnPageGone(gpointer data, GObject*) {
  ReleaseMainContext(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data)));
}

// The weak reference fires when the page object is finalized, which releases that page's tracked
// context.
void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
  g_object_weak_ref(G_OBJECT(page), OnPageGone,
                    reinterpret_cast<gpointer>(static_cast<uintptr_t>(webkit_web_page_get_id(page))));
}

}  // namespace

// The page is looked up by id on every call, so a page that is gone gives false.
// webkit_user_message_new takes the floating variant from ToVariant.
bool RenderBrowser::SendProcessMessage(const ProcessMessage& message) const {
  WebKitWebExtension* ext = State().extension;
  WebKitWebPage* page = ext ? webkit_web_extension_get_page(ext, id_) : nullptr;
  if (!page) return false;
  WebKitUserMessage* msg = webkit_user_message_new(message.GetName().c_str(), message.ToVariant());
  webkit_web_page_send_message_to_view(page, msg, nullptr, nullptr, nullptr);
  return true;
}

// Declarations are parsed once, here. A registration only affects window-object-cleared events
// that come after it.
bool RegisterExtension(const std::string& name, const std::string& source, std::shared_ptr<JsHandler> handler) {
  ExtensionState& st = State();
  if (name.empty() || source.empty() || !handler) return false;
  for (const Registered& r : st.extensions)
    if (r.name == name) return false;
  st.extensions.push_back(Registered{name, ParseNativeDeclarations(source), std::move(handler)});
  return true;
}

namespace internal {

// Returns a copy, so it stays valid after the native call returns; outside a call the result is
// empty.
JsContext CurrentContext() { return gCurrent ? *gCurrent : JsContext(); }

// A second call is ignored. initData is taken only from a string variant and is otherwise empty.
// OnWebKitInitialized runs before Start returns, after the signals are connected.
void Start(WebKitWebExtension* extension, const GVariant* userData) {
  ExtensionState& st = State();
  if (st.extension) return;
  st.extension = extension;
  std::string initData;
  GVariant* data = const_cast<GVariant*>(userData);
  if (data && g_variant_is_of_type(data, G_VARIANT_TYPE_STRING)) initData = g_variant_get_string(data, nullptr);
  g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(OnWindowObjectCleared),
                   nullptr);
  st.app = CreateRenderProcessHandler(initData);
  if (st.app) st.app->OnWebKitInitialized();
}

}  // namespace internal
}  // namespace web
