// A JSON text builder for replies (RapidJSON's writer, UTF-8 kept as is).
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>

// Each call writes straight into the buffer and returns *this for chaining; the caller must
// balance Begin and End calls.
class JsonOut {
 public:
  JsonOut& BeginObject() { w_.StartObject(); return *this; }
  JsonOut& EndObject() { w_.EndObject(); return *this; }
  JsonOut& BeginArray() { w_.StartArray(); return *this; }
  JsonOut& EndArray() { w_.EndArray(); return *this; }
  JsonOut& Key(const std::string& k) { w_.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size())); return *this; }
  JsonOut& Str(const std::string& v) { w_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size())); return *this; }
  JsonOut& Int(int64_t v) { w_.Int64(v); return *this; }
  JsonOut& Bool(bool v) { w_.Bool(v); return *this; }
  // key: string value
  JsonOut& Field(const std::string& k, const std::string& v) { return Key(k).Str(v); }
  // Copies whatever has been written so far, so it can be called at any point.
  std::string Text() const { return std::string(buf_.GetString(), buf_.GetSize()); }

 private:
  rapidjson::StringBuffer buf_;
  // Declared after buf_ so buf_ is constructed before the writer that binds to it.
  rapidjson::Writer<rapidjson::StringBuffer> w_{buf_};
};
