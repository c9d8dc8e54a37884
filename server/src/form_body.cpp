// The handler receives a copy of the request carrying the parsed body, so the library's
// own (uncapped) body reading is never used on these routes.
#include "form_body.h"

#include <charconv>

#include "envelope.h"

namespace {

// Returns the value 0–15 of one hex digit in either case, or -1 so callers can test a character
// with ">= 0".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Form decoding: "+" is a space; a malformed escape is kept as it is.
std::string FormDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      // "%41" becomes 'A' (4*16+1 = 65) and i skips both digits; "%4" at the end or "%zz" fails
      // the test and is copied as is, and a decoded "%2B" stays '+' because only a literal '+'
      // turns into a space.
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// True only when the header exists and its whole value parses as an unsigned decimal; "12abc", an
// empty value, a sign or a number too large for uint64_t all give false, so such a request is not
// refused early and falls to the running count.
bool DeclaredLength(const httplib::Request& req, uint64_t& length) {
  if (!req.has_header("Content-Length")) return false;
  const std::string v = req.get_header_value("Content-Length");
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), length);
  return ec == std::errc() && end == v.data() + v.size();
}

// Only the status is set and the body stays empty, so the error handler set up in main can still
// add the JSON envelope for /api/ paths.
void Refuse(httplib::Response& res, int status) {
  res.status = status;
  // The rest of the body is never read, so the connection cannot carry another request.
  res.set_header("Connection", "close");
}

}  // namespace

// Lead bytes 0xC0, 0xC1 and 0xF5 and above, and a continuation byte in lead position, all fall to
// the final else and are rejected.
bool IsUtf8(const std::string& text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t len = 0;
    uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
    else return false;
    // A sequence cut off by the end of the text is rejected rather than read past the end.
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    // The decoded code point catches what the lead byte alone cannot: E0 80 80 gives 0 (< 0x800,
    // overlong), ED A0 80 gives 0xD800 (surrogate), F4 90 80 80 gives 0x110000 (past U+10FFFF).
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
      return false;
    }
    i += len;
  }
  return true;
}

// The loop runs while start <= size so a pair after a final '&' is still visited; "a=1&&b&=x"
// yields a→"1" and b→"", skips the empty pair and drops "=x" because its key is empty.
void ParseFormFields(const std::string& body, httplib::Params& params) {
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string key = FormDecode(pair.substr(0, eq));
      if (!key.empty()) params.emplace(key, eq == std::string::npos ? std::string() : FormDecode(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
}

// Registers the content-reader form of the route, so the body reaches the lambda only through
// reader and is counted as it arrives.
void PostForm(httplib::Server& server, const std::string& pattern, size_t cap, httplib::Server::Handler handler) {
  server.Post(pattern, [cap, handler](const httplib::Request& req, httplib::Response& res,
                                      const httplib::ContentReader& reader) {
    uint64_t declared = 0;
    if (DeclaredLength(req, declared) && declared > cap) return Refuse(res, 413);
    httplib::Request full = req;
    size_t total = 0;
    bool over = false;
    bool ok = false;
    if (req.is_multipart_form_data()) {
      // Starting at end() means data arriving before any part header is counted against the cap
      // but stored nowhere.
      auto current = full.files.end();
      ok = reader(
          [&](const httplib::MultipartFormData& part) {
            // Each new part header becomes the target of the data that follows it, until the next
            // header.
            current = full.files.emplace(part.name, part);
            return true;
          },
          [&](const char* data, size_t n) {
            // The count spans all parts together; returning false stops the read, and over records
            // that the cap, not the stream, caused it.
            total += n;
            if (total > cap) {
              over = true;
              return false;
            }
            if (current != full.files.end()) current->second.content.append(data, n);
            return true;
          });
    } else {
      ok = reader([&](const char* data, size_t n) {
        total += n;
        if (total > cap) {
          over = true;
          return false;
        }
        full.body.append(data, n);
        return true;
      });
      // A prefix test, so a Content-Type carrying "; charset=..." is still parsed; fields are
      // parsed only after a complete read.
      if (ok && req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        ParseFormFields(full.body, full.params);
      }
    }
    // over is tested before ok so a read stopped by the cap is answered 413, never 400.
    if (over) return Refuse(res, 413);
    if (!ok) return Refuse(res, 400);
    for (const auto& [key, value] : full.params) {
      if (!IsUtf8(key) || !IsUtf8(value)) {
        SetEnvelope(res, kCodeBadRequest, "参数编码错误");
        return;
      }
    }
    // Multipart fields are kept in files, not params, so their names and file names are checked
    // here; part contents are not checked.
    for (const auto& [key, part] : full.files) {
      if (!IsUtf8(part.name) || !IsUtf8(part.filename)) {
        SetEnvelope(res, kCodeBadRequest, "参数编码错误");
        return;
      }
    }
    handler(full, res);
  });
}
