// CFile: the small file class the log writes through. Its open flags keep their
// Win32 layout and map onto POSIX open(2); no-sharing opens take an exclusive
// advisory lock so that a second opener fails the way a sharing violation does.
#pragma once

#include <cstdint>
#include <string>

class CFile {
 public:
  enum OpenFlags : unsigned {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    osNoBuffer = 0x10000,
    osWriteThrough = 0x20000,
    osRandomAccess = 0x40000,
    osSequentialScan = 0x80000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile() = default;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;
  virtual ~CFile();

  virtual uint64_t GetPosition() const;
  virtual bool Open(const std::string& path, unsigned nOpenFlags);
  virtual uint32_t Read(void* buffer, uint32_t count);
  virtual bool Write(const void* buffer, uint32_t count);
  virtual bool Flush();
  virtual void Close();
  virtual uint64_t Seek(int64_t offset, int nFrom);
  virtual bool SetLength(uint64_t length);
  virtual uint64_t GetLength() const;

  uint64_t SeekToEnd() { return Seek(0, end); }
  bool IsOpen() const { return m_hFile != kInvalid; }
  // errno of the last failed operation; a lock conflict reads as EWOULDBLOCK.
  int LastError() const { return last_error_; }

 private:
  static constexpr int kInvalid = -1;
  int m_hFile = kInvalid;
  int last_error_ = 0;
};
