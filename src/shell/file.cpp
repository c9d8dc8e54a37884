// CFile on POSIX descriptors.
#include "shell/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>

CFile::~CFile() { Close(); }

// Returns 0 both when the file is closed and when lseek fails, so 0 is indistinguishable from the
// start of the file.
uint64_t CFile::GetPosition() const {
  if (!IsOpen()) return 0;
  off_t pos = lseek(m_hFile, 0, SEEK_CUR);
  return pos < 0 ? 0 : static_cast<uint64_t>(pos);
}

// The object must be closed on entry. Bit 0x8000 is cleared first. Access is the low two bits (0
// read, 1 write, 2 both) and sharing is bits 4 to 6. For example, modeWrite | modeNoTruncate
// (0x2001) gives O_WRONLY | O_CREAT with shareCompat, hence LOCK_EX.
bool CFile::Open(const std::string& path, unsigned nOpenFlags) {
  assert(m_hFile == kInvalid && "m_hFile == INVALID_HANDLE_VALUE");
  nOpenFlags &= ~0x8000u;
  const unsigned access = nOpenFlags & 0x3;
  assert(access != 3);
  const unsigned share = nOpenFlags & 0x70;
  assert(share <= 0x40);
  assert((nOpenFlags & (osRandomAccess | osSequentialScan)) != (osRandomAccess | osSequentialScan) &&
         "(nOpenFlags&(osRandomAccess | osSequentialScan)) != (osRandomAccess | osSequentialScan)");

  int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
  if (nOpenFlags & modeNoInherit) flags |= O_CLOEXEC;
  // Here both flags only create a missing file; modeCreate's truncation waits until the lock is
  // held.
  if (nOpenFlags & modeCreate)
    flags |= O_CREAT;  // truncated below, once the lock is held
  else if (nOpenFlags & modeNoTruncate)
    flags |= O_CREAT;
  if (nOpenFlags & osWriteThrough) flags |= O_DSYNC;

  // Files the program creates hold the user's data (logs name accounts and courses):
  // readable by the user only.
  int fd = -1;
  if (nOpenFlags & osNoBuffer) {
    fd = ::open(path.c_str(), flags | O_DIRECT, 0600);
    // Only EINVAL triggers the retry without O_DIRECT; other errors fail the open.
    if (fd < 0 && errno == EINVAL) fd = ::open(path.c_str(), flags, 0600);  // file system without O_DIRECT
  } else {
    fd = ::open(path.c_str(), flags, 0600);
  }
  if (fd < 0) {
    last_error_ = errno;
    return false;
  }
  // Exclusive for no sharing; shared otherwise, so that a later exclusive opener fails too.
  const int lock = (share == shareCompat || share == shareExclusive) ? LOCK_EX : LOCK_SH;
  // LOCK_NB makes a conflicting lock fail at once with EWOULDBLOCK instead of waiting. The lock is
  // advisory, so processes that never call flock are unaffected.
  if (flock(fd, lock | LOCK_NB) != 0) {
    last_error_ = errno;
    ::close(fd);
    return false;
  }
  // A truncating open must not destroy a file someone else holds: truncate after locking.
  if ((nOpenFlags & modeCreate) && access != 0 && ftruncate(fd, 0) != 0) {
    last_error_ = errno;
    ::close(fd);
    return false;
  }
  // These are hints only, and their results are ignored.
  if (nOpenFlags & osRandomAccess) posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
  if (nOpenFlags & osSequentialScan) posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  m_hFile = fd;
  return true;
}

// Retries on EINTR. A read may return fewer bytes than asked, and 0 means end of file, a closed
// file or failure. last_error_ is set only on failure and never cleared.
uint32_t CFile::Read(void* buffer, uint32_t count) {
  if (!IsOpen() || buffer == nullptr || count == 0) return 0;
  ssize_t n;
  do {
    n = ::read(m_hFile, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    last_error_ = errno;
    return 0;
  }
  return static_cast<uint32_t>(n);
}

// Continues after short writes until every byte is written. A zero count or a closed file returns
// false.
bool CFile::Write(const void* buffer, uint32_t count) {
  if (!IsOpen() || buffer == nullptr || count == 0) return false;
  const char* p = static_cast<const char*>(buffer);
  uint32_t left = count;
  while (left > 0) {
    ssize_t n = ::write(m_hFile, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      last_error_ = errno;
      return false;
    }
    p += n;
    left -= static_cast<uint32_t>(n);
  }
  return true;
}

// Nothing is buffered in this class, so fsync alone carries the data to disk.
bool CFile::Flush() { return IsOpen() && ::fsync(m_hFile) == 0; }

void CFile::Close() {
  if (IsOpen()) {
    ::close(m_hFile);
    m_hFile = kInvalid;
  }
}

// Returns the new absolute offset, or 0 on failure, which looks the same as a seek to the start.
uint64_t CFile::Seek(int64_t offset, int nFrom) {
  assert((nFrom == begin || nFrom == end || nFrom == current) &&
         "nFrom == FILE_BEGIN || nFrom == FILE_END || nFrom == FILE_CURRENT");
  if (!IsOpen()) return 0;
  const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
  off_t pos = lseek(m_hFile, offset, whence);
  if (pos < 0) {
    last_error_ = errno;
    return 0;
  }
  return static_cast<uint64_t>(pos);
}

bool CFile::SetLength(uint64_t length) {
  if (!IsOpen()) return false;
  // This leaves the position at the new length; the Seek result is not checked.
  Seek(static_cast<int64_t>(length), begin);
  if (ftruncate(m_hFile, static_cast<off_t>(length)) != 0) {
    last_error_ = errno;
    return false;
  }
  return true;
}

// The size comes from fstat and is 0 when the file is closed or fstat fails.
uint64_t CFile::GetLength() const {
  struct stat st;
  if (!IsOpen() || fstat(m_hFile, &st) != 0) return 0;
  return static_cast<uint64_t>(st.st_size);
}
