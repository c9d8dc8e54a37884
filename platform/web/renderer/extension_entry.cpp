// The entry point WebKit looks up in every module of the extensions folder.
#include <gmodule.h>
#include <webkit2/webkit-web-extension.h>

#include "web/extension_internal.h"

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                                const GVariant* userData) {
  web::internal::Start(extension, userData);
}
