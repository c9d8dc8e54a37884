// A demo school server for integration tests: started on a free port with a fresh
// data folder and the admin API, stopped with SIGTERM in the destructor.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Used from the test's thread only. extraArgs go to the server's command line, except
// "--no-admin", which leaves out the admin API that is otherwise on.
class DemoServer {
 public:
  explicit DemoServer(std::vector<std::string> extraArgs = {});
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;
  ~DemoServer();

  // Starts the server and waits (up to 20 s) for its "listening" line.
  bool Start();
  void Stop();

  std::string BaseUrl() const { return baseUrl_; }
  std::string CaFile() const { return AssetsDir() + "/ca.pem"; }
  std::string AssetsDir() const;
  std::string DataDir() const { return dataDir_; }
  int Port() const { return port_; }
  // GET on the admin API ("/admin/code?mobile=..."); returns the body, empty on failure.
  std::string Admin(const std::string& pathAndQuery);
  // The signed, expiring address of a paid file ("/files/handouts/1010101.pdf",
  // "/vod/media/VID/seg_00001.ts"), as the school's replies hand them out; empty on failure.
  std::string SignedUrl(const std::string& path);

 private:
  std::vector<std::string> extraArgs_;
  std::string dataDir_;
  std::string baseUrl_;
  int port_ = 0;
  pid_t pid_ = -1;
};
