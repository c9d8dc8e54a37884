// Certificate verification against a CA bundle with GIO's TLS backend.
#include "web/tls_trust.h"

#include <gio/gio.h>

#include "win/diag.h"

namespace web {

// The result is the flags of one verification, never a union: each CA of the file is tried in
// turn, and the first that gives no flags ends the search with 0; otherwise the flags of the last
// CA tried are returned. For example, if CA1 gives UNKNOWN_CA and CA2 gives EXPIRED, the result is
// EXPIRED.
unsigned VerifyWithCaFile(GTlsCertificate* certificate, const std::string& host, uint16_t port,
                          const std::string& caFile) {
  // Starting at UNKNOWN_CA means a file that yields no certificates also gives that flag, because
  // the loop never runs.
  unsigned worst = G_TLS_CERTIFICATE_UNKNOWN_CA;
  if (!certificate || host.empty() || caFile.empty()) return worst;
  GError* error = nullptr;
  GList* cas = g_tls_certificate_list_new_from_file(caFile.c_str(), &error);
  if (error) {
    win::Diag(win::DiagLevel::Error, std::string("web: CA file unreadable: ") + error->message);
    g_error_free(error);
    return worst;
  }
  GSocketConnectable* identity = g_network_address_new(host.c_str(), port);
  for (GList* it = cas; it; it = it->next) {
    const unsigned flags = g_tls_certificate_verify(certificate, identity, G_TLS_CERTIFICATE(it->data));
    if (flags == 0) {
      worst = 0;
      break;
    }
    worst = flags;
  }
  // Both the identity and each listed CA certificate are released before returning, on the success
  // path and the failure path alike.
  g_object_unref(identity);
  g_list_free_full(cas, g_object_unref);
  return worst;
}

}  // namespace web
