// Mapping of GLib, GIO and WebKit load errors to the framework's error codes.
#include "web/load_error.h"

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace web {

// A null error gives ERR_FAILED. Domains are checked in order: WebKit network, WebKit policy,
// resolver, TLS, then GIO. Any other domain or code also ends as ERR_FAILED.
int ErrorCodeOf(const GError* error) {
  if (!error) return ERR_FAILED;
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    switch (error->code) {
      case WEBKIT_NETWORK_ERROR_CANCELLED: return ERR_ABORTED;
      case WEBKIT_NETWORK_ERROR_FILE_DOES_NOT_EXIST: return ERR_FILE_NOT_FOUND;
      case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL: return ERR_UNKNOWN_URL_SCHEME;
      default: return ERR_FAILED;
    }
  }
  // A navigation that the policy turned into something else (a download) ends the load.
  if (error->domain == WEBKIT_POLICY_ERROR &&
      error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
    return ERR_ABORTED;
  // Every resolver failure becomes ERR_NAME_NOT_RESOLVED, whatever its code.
  if (error->domain == G_RESOLVER_ERROR) return ERR_NAME_NOT_RESOLVED;
  // Every TLS-domain error becomes ERR_SSL_PROTOCOL_ERROR. Certificate problems reported as flags
  // go through ErrorCodeOfTlsFlags instead.
  if (error->domain == G_TLS_ERROR) return ERR_SSL_PROTOCOL_ERROR;
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CANCELLED: return ERR_ABORTED;
      case G_IO_ERROR_NOT_FOUND: return ERR_FILE_NOT_FOUND;
      case G_IO_ERROR_TIMED_OUT: return ERR_TIMED_OUT;
      case G_IO_ERROR_CONNECTION_REFUSED: return ERR_CONNECTION_REFUSED;
      case G_IO_ERROR_HOST_UNREACHABLE:
      case G_IO_ERROR_NETWORK_UNREACHABLE: return ERR_ADDRESS_UNREACHABLE;
      case G_IO_ERROR_CONNECTION_CLOSED: return ERR_CONNECTION_CLOSED;  // also BROKEN_PIPE
      default: return ERR_FAILED;
    }
  }
  return ERR_FAILED;
}

// Flags are tested in priority order, so an unknown-CA certificate that is also expired reports
// ERR_CERT_AUTHORITY_INVALID. Zero, or flags of none of these kinds, give ERR_CERT_INVALID.
int ErrorCodeOfTlsFlags(unsigned flags) {
  if (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) return ERR_CERT_AUTHORITY_INVALID;
  if (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) return ERR_CERT_COMMON_NAME_INVALID;
  if (flags & (G_TLS_CERTIFICATE_EXPIRED | G_TLS_CERTIFICATE_NOT_ACTIVATED)) return ERR_CERT_DATE_INVALID;
  return ERR_CERT_INVALID;
}

}  // namespace web
