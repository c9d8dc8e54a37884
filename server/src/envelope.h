// The school's reply envelope {"code":..,"msg":..,"data":..} and the codes the demo
// school answers with.
#pragma once

#include <httplib.h>

#include <string>

constexpr int kCodeOk = 200;
constexpr int kCodeBadRequest = 400;
constexpr int kCodeTokenExpired = 401;
constexpr int kCodeForbidden = 403;
constexpr int kCodeNotFound = 404;
constexpr int kCodeTooManyAttempts = 429;
constexpr int kCodeEmpty = 500;
inline constexpr const char* kMsgTokenExpired = "登录已过期，请重新登录";

// JSON string literal of text (quotes included), escaping what JSON requires.
std::string JsonQuote(const std::string& text);
// Writes the envelope; dataJson is raw JSON ("" leaves "data" out). HTTP status 200.
void SetEnvelope(httplib::Response& res, int code, const std::string& msg, const std::string& dataJson = "");
