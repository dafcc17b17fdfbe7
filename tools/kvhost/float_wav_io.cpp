/*
 * Keeps two views of one file in step: libsndfile's, in which everything follows the first 36
 * bytes directly, and the disk's, in which two zero bytes lie between. The constructor writes
 * those two bytes, and the callbacks in io then turn each logical position into a physical one.
 * They share pos_, the logical position; the descriptor's own offset plays no part, since the
 * transfers are pread and pwrite.
 */
#include "tools/kvhost/float_wav_io.h"

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace kvhost {

namespace {

constexpr sf_count_t kFmtEnd = 36;  // "RIFF" size "WAVE", "fmt " 16, its 16 bytes

FmtWithCbSize& self(void* user) { return *static_cast<FmtWithCbSize*>(user); }
// Logical 35 stays at 35, while logical 36 lands at 38.
sf_count_t physical(sf_count_t at) { return at < kFmtEnd ? at : at + 2; }

// The cast to uint8_t keeps a byte of 0x80 or more from being sign-extended into the higher bytes.
uint32_t littleEndian(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

void addToLittleEndian(char* p, uint32_t add) {
  const uint32_t v = littleEndian(p) + add;
  for (int i = 0; i < 4; ++i) p[i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

FmtWithCbSize::FmtWithCbSize(int fd) : fd_(fd) {
  static const char cbSize[2] = {0, 0};
  if (pwrite(fd_, cbSize, 2, kFmtEnd) != 2) error = errno;
}

SF_VIRTUAL_IO FmtWithCbSize::io = {length, seek, read, write, tell};

sf_count_t FmtWithCbSize::length(void* user) {
  struct stat st;
  if (fstat(self(user).fd_, &st) != 0) return -1;
  // A file of 38 bytes, the constructor's work alone, has length 36; one of 37 also counts as 36.
  return st.st_size >= kFmtEnd + 2 ? st.st_size - 2 : std::min<sf_count_t>(st.st_size, kFmtEnd);
}

sf_count_t FmtWithCbSize::seek(sf_count_t offset, int whence, void* user) {
  FmtWithCbSize& f = self(user);
  const sf_count_t base = whence == SEEK_CUR ? f.pos_ : whence == SEEK_END ? length(user) : 0;
  // A refused seek leaves pos_ as it was.
  if (base + offset < 0) return -1;
  return f.pos_ = base + offset;
}

sf_count_t FmtWithCbSize::tell(void* user) { return self(user).pos_; }

sf_count_t FmtWithCbSize::read(void* ptr, sf_count_t count, void* user) {
  FmtWithCbSize& f = self(user);
  char* to = static_cast<char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    const sf_count_t at = f.pos_ + done;
    // One pread cannot jump the gap, so 100 bytes at position 30 become 6 at 30 and 94 at 38.
    const sf_count_t n = at < kFmtEnd ? std::min(count - done, kFmtEnd - at) : count - done;
    const ssize_t got = pread(f.fd_, to + done, static_cast<size_t>(n), physical(at));
    if (got <= 0) break;
    done += got;
  }
  f.pos_ += done;
  return done;
}

sf_count_t FmtWithCbSize::write(const void* ptr, sf_count_t count, void* user) {
  FmtWithCbSize& f = self(user);
  const char* from = static_cast<const char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    const sf_count_t at = f.pos_ + done;
    sf_count_t n = count - done;
    const char* bytes = from + done;
    char header[kFmtEnd];
    if (at < kFmtEnd) {
      n = std::min(n, kFmtEnd - at);
      // The buffer is indexed by file position, and the caller's const bytes stay unchanged.
      memcpy(header + at, bytes, static_cast<size_t>(n));
      if (at <= 4 && at + n >= 8) addToLittleEndian(header + 4, 2);     // RIFF size
      if (at <= 16 && at + n >= 20 && littleEndian(header + 16) == 16)  // fmt size
        addToLittleEndian(header + 16, 2);
      bytes = header + at;
    }
    const ssize_t put = pwrite(f.fd_, bytes, static_cast<size_t>(n), physical(at));
    if (put <= 0) {
      // A pwrite that returns 0 sets no errno, so EIO stands for it.
      if (f.error == 0) f.error = put < 0 ? errno : EIO;
      break;
    }
    done += put;
  }
  f.pos_ += done;
  return done;
}

}  // namespace kvhost
