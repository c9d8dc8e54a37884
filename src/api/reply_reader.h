// The common reading of the school's replies: in-place JSON parse, the envelope
// (code, msg, data) and the two log lines every parse operation writes.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <string_view>

struct ReplyEnvelope {
  int code = 0;
  std::string msg;
  // The "data" member when it is an object, else null. Points into the document.
  const rapidjson::Value* data = nullptr;
};

// Parses reply in place. A reply that is not one JSON object (empty, HTML, truncated,
// an array at the root) writes "<logName> ParseInsitu false" and gives false.
bool ParseReply(std::string& reply, rapidjson::Document& doc, std::string_view logName);
// code: a 32-bit integer "code", else defaultCode. msg: the string "msg", or with
// nestedMsg the string "msg" inside an object "msg".
ReplyEnvelope ReadEnvelope(const rapidjson::Value& root, int defaultCode, bool nestedMsg = false);
// "<logName> false msg:<msg> code:<code>" at error level.
void LogReplyFailure(std::string_view logName, const ReplyEnvelope& envelope);

// Copies obj[key] into target when it is a string; leaves target otherwise.
void ReadString(const rapidjson::Value& obj, const char* key, std::string& target);
// One string field of a record and the key that fills it.
template <typename Record>
struct StringField {
  std::string_view key;
  std::string Record::*member;
};

// ReadString for a table of fields in one pass over obj's members (a repeated key
// keeps its first value, as a lookup by name would). At most 32 fields. Returns the
// first member named extraKey, if any, found on the same pass.
template <typename Record, size_t N>
const rapidjson::Value* ReadStrings(const rapidjson::Value& obj, const StringField<Record> (&fields)[N],
                                    Record& record, std::string_view extraKey = {}) {
  static_assert(N <= 32);
  const rapidjson::Value* extra = nullptr;
  uint32_t seen = 0;
  size_t next = 0;  // replies list their keys in table order, so try the next field first
  for (const auto& m : obj.GetObject()) {
    const std::string_view key(m.name.GetString(), m.name.GetStringLength());
    bool known = false;
    for (size_t n = 0; n < N && !known; ++n) {
      const size_t i = (next + n) % N;
      const std::string_view want = fields[i].key;
      if (want.size() != key.size() || want[0] != key[0] || want.compare(key) != 0) continue;
      known = true;
      next = i + 1;
      if ((seen & (1u << i)) != 0) continue;
      seen |= 1u << i;
      if (m.value.IsString()) (record.*fields[i].member).assign(m.value.GetString(), m.value.GetStringLength());
    }
    if (!known && extra == nullptr && !extraKey.empty() && key == extraKey) extra = &m.value;
  }
  return extra;
}

// obj[key] if obj has that member, else null.
const rapidjson::Value* Member(const rapidjson::Value& obj, std::string_view key);
// True unless value is an array holding something other than objects.
bool ObjectsOnly(const rapidjson::Value* value);
