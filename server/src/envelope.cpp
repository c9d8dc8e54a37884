// Envelope writer shared by every API route.
#include "envelope.h"

#include <cstdio>

std::string JsonQuote(const std::string& text) {
  std::string out = "\"";
  // Reading bytes as unsigned keeps UTF-8 bytes of 0x80 and above unchanged and makes the control
  // check below exact.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

void SetEnvelope(httplib::Response& res, int code, const std::string& msg, const std::string& dataJson) {
  std::string body = "{\"code\":" + std::to_string(code) + ",\"msg\":" + JsonQuote(msg);
  if (!dataJson.empty()) body += ",\"data\":" + dataJson;
  body += "}";
  // The outcome is carried by code in the JSON, and the HTTP status is always 200.
  res.status = 200;
  res.set_content(body, "application/json; charset=utf-8");
}
