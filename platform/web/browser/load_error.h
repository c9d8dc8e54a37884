// Load failures as the browser framework's error codes: negative numbers, with
// -3 standing for a load that was cancelled ("aborted").
#pragma once

#include <cstdint>

typedef struct _GError GError;

namespace web {

enum ErrorCode : int {
  ERR_NONE = 0,
  ERR_FAILED = -2,
  ERR_ABORTED = -3,
  ERR_FILE_NOT_FOUND = -6,
  ERR_TIMED_OUT = -7,
  ERR_CONNECTION_CLOSED = -100,
  ERR_CONNECTION_REFUSED = -102,
  ERR_NAME_NOT_RESOLVED = -105,
  ERR_SSL_PROTOCOL_ERROR = -107,
  ERR_ADDRESS_UNREACHABLE = -109,
  ERR_CERT_COMMON_NAME_INVALID = -200,
  ERR_CERT_DATE_INVALID = -201,
  ERR_CERT_AUTHORITY_INVALID = -202,
  ERR_CERT_INVALID = -207,
  ERR_UNKNOWN_URL_SCHEME = -302,
};

// The code for a load-failed error; null maps to ERR_FAILED.
int ErrorCodeOf(const GError* error);
// The code for certificate failure flags (GTlsCertificateFlags).
int ErrorCodeOfTlsFlags(unsigned flags);

}  // namespace web
