// Every request of the school's API: URL and body built, sent through HttpClient,
// reply text returned (empty when the transfer failed). They run on the caller's thread.
#pragma once

#include <string>

#include "api/user_info.h"

std::string LoginRequest(const std::string& account, const std::string& password);
std::string SendCaptchaRequest(const std::string& mobile);
std::string SmsLoginRequest(const std::string& mobile, const std::string& code);
std::string VoiceCodeRequest(const std::string& mobile);
std::string MyCourseRequest();
std::string MyClassRequest(const std::string& classId);
std::string MyInfoRequest();
std::string UpdateInfoRequest(const UserInfo& user);
std::string ChangeAvatarRequest(const std::string& path);
std::string PlayUriRequest(const std::string& vid);
std::string PlayAuthRequest(const std::string& vid);
std::string LearnProgressRequest(const std::string& seconds, const std::string& lessonId);

// The value of "mobile=" in the captcha request: AES-128-ECB under key, Base64, then
// percent-encoded twice. Empty when the key is unusable.
std::string EncryptMobile(const std::string& mobile, const std::string& key);
