// Trust in a server certificate that the system store does not know: it is accepted
// only when it verifies, identity included, against the configured CA bundle.
#pragma once

#include <cstdint>
#include <string>

typedef struct _GTlsCertificate GTlsCertificate;

namespace web {

// GTlsCertificateFlags of verifying certificate for host:port against every CA in
// caFile; 0 means a CA of the file vouches for it. A missing or unreadable file or
// an empty host gives G_TLS_CERTIFICATE_UNKNOWN_CA.
unsigned VerifyWithCaFile(GTlsCertificate* certificate, const std::string& host, uint16_t port,
                          const std::string& caFile);

}  // namespace web
