// Glue between the extension's entry point, its signal handlers and the script
// context of the native call in progress.
#pragma once

#include "web/js_value.h"

typedef struct _WebKitWebExtension WebKitWebExtension;
typedef struct _GVariant GVariant;

namespace web::internal {

// Starts the web-process side: makes the application object and connects the
// signals that install extensions and deliver messages.
void Start(WebKitWebExtension* extension, const GVariant* userData);
JsContext CurrentContext();

}  // namespace web::internal
