// Parsing is iterative rather than recursive, so a deeply nested reply cannot exhaust
// the stack; the accepted grammar is the same strict JSON.
#include "reply_reader.h"

#include <cstring>

#include "shell/log.h"

bool ParseReply(std::string& reply, rapidjson::Document& doc, std::string_view logName) {
  // A NUL inside the text would end an in-place parse early and let trailing bytes pass.
  const bool hasNul = std::memchr(reply.data(), '\0', reply.size()) != nullptr;
  if (hasNul || doc.ParseInsitu<rapidjson::kParseIterativeFlag>(reply.data()).HasParseError() || !doc.IsObject()) {
    LogError(std::string(logName) + " ParseInsitu false");
    return false;
  }
  return true;
}

ReplyEnvelope ReadEnvelope(const rapidjson::Value& root, int defaultCode, bool nestedMsg) {
  ReplyEnvelope env;
  env.code = defaultCode;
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

const rapidjson::Value* Member(const rapidjson::Value& obj, const char* key) {
  if (!obj.IsObject()) return nullptr;
  const auto it = obj.FindMember(key);
  return it == obj.MemberEnd() ? nullptr : &it->value;
}

void ReadString(const rapidjson::Value& obj, const char* key, std::string& target) {
  if (const auto* v = Member(obj, key); v != nullptr && v->IsString()) target.assign(v->GetString(), v->GetStringLength());
}

bool ObjectsOnly(const rapidjson::Value* value) {
  if (value == nullptr || !value->IsArray()) return true;
  for (const auto& e : value->GetArray()) {
    if (!e.IsObject()) return false;
  }
  return true;
}
