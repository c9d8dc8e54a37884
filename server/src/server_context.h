// What every route module of the demo school shares: folders, the public address,
// secrets and the fault injector. Built once in main before any route is installed;
// route handlers run on the server's worker threads and only read it (the injector
// and the database do their own locking).
#pragma once

#include <cstdint>
#include <string>

class FaultInjector;
class GuessThrottle;
class School;
class ServerDb;

struct ServerContext {
  std::string dataDir;    // state of this run: SQLite file, uploaded avatars
  std::string assetsDir;  // made at set-up: ca.pem, server certificate, media/<media>/...
  std::string sourceDir;  // the repository's server folder: fixtures/, web/
  std::string baseUrl;    // "https://127.0.0.1:PORT"
  std::string playAuthSecret;  // HMAC key of play authorisations (random per run)
  std::string urlSecret;       // HMAC key of signed file addresses (random per run)
  std::string aesKey;          // captcha key shared with the client
  int64_t tokenTtlSeconds = 86400;
  int64_t urlTtlSeconds = 21600;     // lifetime of signed file addresses
  int64_t playAuthTtlSeconds = 7200;
  bool admin = false;          // /admin/... answered (loopback peers only)
  FaultInjector& faults;
  ServerDb& db;
  GuessThrottle& guesses;  // wrong passwords and codes per account, number and peer
  const School& school;  // catalogue and accounts from fixtures/school.json
};
