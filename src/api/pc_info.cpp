// System facts of the statistics report, taken from uname and gethostname.
#include "api/pc_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "api/codec.h"
#include "api/http_client.h"
#include "shell/log.h"
#include "shell/settings.h"
#include "shell/sysinfo.h"

std::string PcComputerName() {
  char name[500] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string PcSystemVersion() {
  utsname u{};
  int major = 0, minor = 0;
  bool wide = sizeof(void*) == 8;
  if (uname(&u) == 0) {
    std::sscanf(u.release, "%d.%d", &major, &minor);
    // The machine, not the process, decides, as a 32-bit build on a 64-bit kernel
    // still reports 64 bits.
    wide = wide || std::strstr(u.machine, "64") != nullptr || std::strcmp(u.machine, "s390x") == 0;
  }
  char line[64];
  std::snprintf(line, sizeof line, "dwMajor:%d,dwMinor:%d", major, minor);
  LogNormal(line);
  const std::string systemName;  // none of the school's known names is true here
  return systemName + " " + (wide ? "64位" : "32位");
}

void UpPcInfo() {
  const std::string body = "computer_name=" + UrlEncode(PcComputerName()) + "&sys_ver=" +
                           UrlEncode(PcSystemVersion()) + "&machine_id=" + UrlEncode(GetMachineId());
  std::string reply;
  if (!HttpClient::Instance().Post(GetSettings().apiHost + "/api/login/pcstatistics?", body, reply)) {
    LogError("UpPcInfo false:" + reply);
  }
}
