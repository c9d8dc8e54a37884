// POST routes whose body is read under a cap: the body is refused with 413 as soon as
// it passes the cap (a declared length over the cap before any byte is read), chunked
// or not, and text fields that are not UTF-8 are refused with 400. The handler then
// sees the form's fields and files as with an ordinary route.
#pragma once

#include <httplib.h>

#include <string>

constexpr size_t kFormBodyCap = 64 * 1024;            // API forms
constexpr size_t kUploadBodyCap = 8 * 1024 * 1024;    // picture uploads

void PostForm(httplib::Server& server, const std::string& pattern, size_t cap, httplib::Server::Handler handler);

// True when text is well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool IsUtf8(const std::string& text);
// Adds the fields of an application/x-www-form-urlencoded body to params.
void ParseFormFields(const std::string& body, httplib::Params& params);
