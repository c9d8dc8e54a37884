// The account operations: send the request, read the reply, return what the login and
// profile windows need. Each runs on its caller's thread.
#pragma once

#include <string>

#include "api/user_info.h"

// msg of the reply ("登录成功" on success; UserToken then holds the new token), empty
// when the reply did not parse.
std::string ParseLoginUsrName(const std::string& account, const std::string& password);
std::string ParseSendSmsCode(const std::string& mobile);
std::string ParseLoginSmsCode(const std::string& mobile, const std::string& code, std::string& username);
// True for code 200; msg receives the reply's message.
bool ParseSendSmsVoiceCode(const std::string& mobile, std::string& msg);
void ParseGetPersonInfo(UserInfo& user);
void PraseUpPersonInfo(const UserInfo& user);
bool ParseModifyPersonHead(const std::string& path);

// The reply halves of the operations above, for replies already received.
namespace replies {
std::string LoginUsrName(std::string reply);
std::string SendSmsCode(std::string reply);
std::string LoginSmsCode(std::string reply, std::string& username);
bool SendSmsVoiceCode(std::string reply, std::string& msg);
void GetPersonInfo(std::string reply, UserInfo& user);
void UpPersonInfo(std::string reply);
bool ModifyPersonHead(std::string reply);
}  // namespace replies
