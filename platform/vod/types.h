// Values shared by the player and the media downloader: error records, event
// codes, log levels and the media information a prepared source reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vod {

// An error as listeners receive it; the message is UTF-8 text for logs.
struct ErrorInfo {
  int code = 0;
  std::string message;
};

// Error codes of this layer.
enum ErrorCode : int {
  kErrorNone = 0,
  kErrorServiceNotInitialized = 0x100,  // InitPrivateService was not called or failed
  kErrorPlayAuthRejected = 0x101,       // the VOD service refused the play auth or the video id
  kErrorServiceReply = 0x102,           // the VOD service answered something unusable
  kErrorNetwork = 0x103,                // transport failure after the retries
  kErrorNotHls = 0x104,                 // the media is not an HLS playlist we can fetch
  kErrorSegment = 0x105,                // a segment or key could not be fetched completely
  kErrorWrite = 0x106,                  // the save folder could not be written
  kErrorFolder = 0x107,                 // the save folder could not be created
  kErrorNotPrepared = 0x108,            // start before a successful prepare
  kErrorInvalidArgument = 0x109,        // bad track index, empty source
  kErrorPlayback = 0x110,               // the media could not be opened or decoded
};

// Player event types (PlayerListener::OnEvent).
enum PlayerEvent : int {
  kEventPrepared = 0,
  kEventAutoPlayStart = 1,
  kEventFirstFrame = 2,
  kEventCompletion = 3,
  kEventBufferingStart = 4,
  kEventBufferingEnd = 5,
  kEventSeekEnd = 6,
};

// Codes of PlayerListener::OnEventWithText.
enum PlayerTextEvent : int {
  kTextEventPlaybackResumed = 108,  // playback continues after the cache ran dry
};

// Log levels, lower is more severe; a level lets through itself and everything below.
enum LogLevel : int {
  kLogNone = 0,
  kLogFatal = 8,
  kLogError = 16,
  kLogWarning = 24,
  kLogInfo = 32,
  kLogDebug = 48,
  kLogTrace = 56,
};

// Seek modes of Player::SeekTo.
enum SeekMode : int {
  kSeekInaccurate = 1,  // nearest key frame: fast
  kSeekAccurate = 16,   // exactly at the position
};

// Scaling modes of Player::SetScalingMode.
enum ScalingMode : int {
  kScaleToFill = 0,     // stretch over the whole window
  kScaleAspectFill = 1, // keep the aspect, fill the window, crop the overflow
  kScaleAspectFit = 2,  // keep the aspect, fit into the window with bars
};

struct TrackInfo {
  int index = 0;
  std::string format;      // "m3u8"
  std::string definition;  // "SD", "HD", ...
  std::int64_t size = 0;   // bytes of the whole rendition, 0 when unknown
  std::int64_t durationMs = 0;
  std::string url;
};

struct MediaInfo {
  std::string videoId;
  std::string title;
  std::int64_t durationMs = 0;
  std::vector<TrackInfo> tracks;
};

}  // namespace vod
