// JavaScript values and contexts of a web process (JavaScriptCore), as the
// extension's native handlers see them. Web-process main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "web/process_message.h"

typedef struct _JSCValue JSCValue;
typedef struct _JSCContext JSCContext;

namespace web {

// The page a context belongs to, seen from its web process.
class RenderBrowser {
 public:
  explicit RenderBrowser(uint64_t id = 0) : id_(id) {}
  // The WebKit page id: the same number the main process knows the browser by.
  uint64_t GetIdentifier() const { return id_; }
  // To the page's view in the main process; false when the page is gone.
  bool SendProcessMessage(const ProcessMessage& message) const;

 private:
  uint64_t id_;
};

class JsContext;

// A reference to a JavaScript value (null when empty). Copies share the value.
class JsValue {
 public:
  JsValue() = default;
  explicit JsValue(JSCValue* adopt) : v_(adopt) {}  // takes a reference
  JsValue(const JsValue& other);
  JsValue& operator=(const JsValue& other);
  JsValue(JsValue&& other) noexcept : v_(other.v_) { other.v_ = nullptr; }
  JsValue& operator=(JsValue&& other) noexcept;
  ~JsValue();

  bool IsValid() const { return v_ != nullptr; }
  bool IsUndefined() const;
  bool IsString() const;
  bool IsFunction() const;
  bool IsBool() const;
  bool IsInt() const;
  std::string GetStringValue() const;
  bool GetBoolValue() const;
  // Calls the function with no this object. An exception it throws is cleared and
  // reported in threw; the result is then empty.
  JsValue ExecuteFunction(const std::vector<JsValue>& arguments, std::string* threw = nullptr) const;

  JSCValue* get() const { return v_; }

 private:
  JSCValue* v_ = nullptr;
};

// A reference to a page's script context. Copies share it.
class JsContext {
 public:
  JsContext() = default;
  JsContext(JSCContext* context, uint64_t browserId);  // takes its own reference
  JsContext(const JsContext& other);
  JsContext& operator=(const JsContext& other);
  ~JsContext();

  // The context running the native function being executed now; empty elsewhere.
  static JsContext GetCurrentContext();

  bool IsValid() const { return ctx_ != nullptr; }
  bool IsSame(const JsContext& other) const { return ctx_ == other.ctx_; }
  RenderBrowser GetBrowser() const { return RenderBrowser(browserId_); }
  JsValue NewString(const std::string& text) const;
  // Runs script in this context; the exception text, if any, in threw.
  JsValue Evaluate(const std::string& script, std::string* threw = nullptr) const;

  JSCContext* get() const { return ctx_; }

 private:
  JSCContext* ctx_ = nullptr;
  uint64_t browserId_ = 0;
};

// Receives the calls of an extension's native functions.
class JsHandler {
 public:
  virtual ~JsHandler() = default;
  // name: the native function's name. True when handled: a non-empty exception is
  // then thrown to the caller with that message, else retval is returned (undefined
  // when left empty). False: the call returns undefined.
  virtual bool Execute(const std::string& name, const JsValue& object, const std::vector<JsValue>& arguments,
                       JsValue& retval, std::string& exception) = 0;
};

}  // namespace web
