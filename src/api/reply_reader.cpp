// Parsing is iterative rather than recursive, so a deeply nested reply cannot exhaust
// the stack; the accepted grammar is the same strict JSON.
#include "reply_reader.h"

#include "shell/log.h"

// The in-place parse rewrites reply's buffer, so the string is unusable as text afterwards and doc
// points into it.
bool ParseReply(std::string& reply, rapidjson::Document& doc, std::string_view logName) {
  rapidjson::InsituStringStream stream(reply.data());
  doc.ParseStream<rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag>(stream);
  // The parse ends at the first NUL; one inside the reply would let trailing bytes pass.
  const bool wholeReply = stream.Tell() == reply.size();
  if (doc.HasParseError() || !wholeReply || !doc.IsObject()) {
    LogError(std::string(logName) + " ParseInsitu false");
    return false;
  }
  return true;
}

ReplyEnvelope ReadEnvelope(const rapidjson::Value& root, int defaultCode, bool nestedMsg) {
  ReplyEnvelope env;
  env.code = defaultCode;
  // A code that is missing, non-integer or outside 32 bits keeps defaultCode.
  if (const auto* code = Member(root, "code"); code != nullptr && code->IsInt()) env.code = code->GetInt();
  if (const auto* msg = Member(root, "msg"); msg != nullptr) {
    if (nestedMsg) {
      if (msg->IsObject()) ReadString(*msg, "msg", env.msg);
    } else if (msg->IsString()) {
      env.msg.assign(msg->GetString(), msg->GetStringLength());
    }
  }
  if (const auto* data = Member(root, "data"); data != nullptr && data->IsObject()) env.data = data;
  return env;
}

void LogReplyFailure(std::string_view logName, const ReplyEnvelope& envelope) {
  LogError(std::string(logName) + " false msg:" + envelope.msg + " code:" + std::to_string(envelope.code));
}

// A linear scan that returns the first member with that name, matching ReadStrings' rule for
// repeated keys.
const rapidjson::Value* Member(const rapidjson::Value& obj, std::string_view key) {
  if (!obj.IsObject()) return nullptr;
  for (const auto& m : obj.GetObject()) {
    if (std::string_view(m.name.GetString(), m.name.GetStringLength()) == key) return &m.value;
  }
  return nullptr;
}

void ReadString(const rapidjson::Value& obj, const char* key, std::string& target) {
  if (const auto* v = Member(obj, key); v != nullptr && v->IsString()) target.assign(v->GetString(), v->GetStringLength());
}

// A null or non-array value counts as fine; only a non-object element inside an array fails.
bool ObjectsOnly(const rapidjson::Value* value) {
  if (value == nullptr || !value->IsArray()) return true;
  for (const auto& e : value->GetArray()) {
    if (!e.IsObject()) return false;
  }
  return true;
}
