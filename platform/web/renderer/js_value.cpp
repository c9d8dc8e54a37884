// JavaScriptCore value and context references.
#include "web/js_value.h"

#include <jsc/jsc.h>

#include "web/extension_internal.h"

namespace web {

// A copy shares the JSCValue by taking one more reference.
JsValue::JsValue(const JsValue& other) : v_(other.v_) {
  if (v_) g_object_ref(v_);
}

// The new reference is taken before the old one is dropped, so two JsValues holding the same
// object never free it.
JsValue& JsValue::operator=(const JsValue& other) {
  if (this != &other) {
    if (other.v_) g_object_ref(other.v_);
    if (v_) g_object_unref(v_);
    v_ = other.v_;
  }
  return *this;
}

// Releases its own value, takes over the other's, and leaves the other empty.
JsValue& JsValue::operator=(JsValue&& other) noexcept {
  if (this != &other) {
    if (v_) g_object_unref(v_);
    v_ = other.v_;
    other.v_ = nullptr;
  }
  return *this;
}

JsValue::~JsValue() {
  if (v_) g_object_unref(v_);
}

// An empty JsValue counts as undefined, while every other predicate is false for it.
bool JsValue::IsUndefined() const { return !v_ || jsc_value_is_undefined(v_); }
bool JsValue::IsString() const { return v_ && jsc_value_is_string(v_); }
bool JsValue::IsFunction() const { return v_ && jsc_value_is_function(v_); }
bool JsValue::IsBool() const { return v_ && jsc_value_is_boolean(v_); }
// True for any JS number, 1.5 and NaN included.
bool JsValue::IsInt() const { return v_ && jsc_value_is_number(v_); }

// Values that are not strings are converted with JS string conversion (for example 3 gives "3"),
// and empty gives "".
std::string JsValue::GetStringValue() const {
  if (!v_) return {};
  // JSC hands strings over as UTF-8; embedded NULs (possible in JS strings) end the text.
  gchar* s = jsc_value_to_string(v_);
  std::string out = s ? s : "";
  g_free(s);
  return out;
}

// JS truthiness applies, and an empty value gives false.
bool JsValue::GetBoolValue() const { return v_ && jsc_value_to_boolean(v_); }

// The raw pointers are borrowed; arguments keep them alive during the call. The context's
// exception is read and cleared after the call, so it does not linger for the next call into that
// context.
JsValue JsValue::ExecuteFunction(const std::vector<JsValue>& arguments, std::string* threw) const {
  if (!IsFunction()) return {};
  std::vector<JSCValue*> raw;
  raw.reserve(arguments.size());
  for (const JsValue& a : arguments) raw.push_back(a.get());
  JSCContext* ctx = jsc_value_get_context(v_);
  JSCValue* result = jsc_value_function_callv(v_, static_cast<guint>(raw.size()), raw.data());
  if (JSCException* e = jsc_context_get_exception(ctx)) {
    if (threw) *threw = jsc_exception_get_message(e) ? jsc_exception_get_message(e) : "";
    jsc_context_clear_exception(ctx);
    if (result) g_object_unref(result);
    return {};
  }
  return JsValue(result);
}

// Takes its own reference, and the caller keeps its own.
JsContext::JsContext(JSCContext* context, uint64_t browserId) : ctx_(context), browserId_(browserId) {
  if (ctx_) g_object_ref(ctx_);
}

JsContext::JsContext(const JsContext& other) : ctx_(other.ctx_), browserId_(other.browserId_) {
  if (ctx_) g_object_ref(ctx_);
}

// Same order as JsValue: reference the new context before releasing the old.
JsContext& JsContext::operator=(const JsContext& other) {
  if (this != &other) {
    if (other.ctx_) g_object_ref(other.ctx_);
    if (ctx_) g_object_unref(ctx_);
    ctx_ = other.ctx_;
    browserId_ = other.browserId_;
  }
  return *this;
}

JsContext::~JsContext() {
  if (ctx_) g_object_unref(ctx_);
}

JsContext JsContext::GetCurrentContext() { return internal::CurrentContext(); }

// The text is passed by length through GBytes, so bytes after an embedded NUL are not cut off.
JsValue JsContext::NewString(const std::string& text) const {
  if (!ctx_) return {};
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JsValue value(jsc_value_new_string_from_bytes(ctx_, bytes));
  g_bytes_unref(bytes);
  return value;
}

// An empty context returns empty and leaves threw untouched. On a throw the result is dropped and
// the exception cleared, as in ExecuteFunction.
JsValue JsContext::Evaluate(const std::string& script, std::string* threw) const {
  if (!ctx_) return {};
  JSCValue* result = jsc_context_evaluate(ctx_, script.data(), static_cast<gssize>(script.size()));
  if (JSCException* e = jsc_context_get_exception(ctx_)) {
    if (threw) *threw = jsc_exception_get_message(e) ? jsc_exception_get_message(e) : "";
    jsc_context_clear_exception(ctx_);
    if (result) g_object_unref(result);
    return {};
  }
  return JsValue(result);
}

}  // namespace web
