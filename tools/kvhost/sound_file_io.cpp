/*
 * Gives libsndfile its file callbacks over a plain descriptor, collecting consecutive writes in
 * one buffer. The callbacks share pos_, which counts bytes as libsndfile sees them; physical()
 * turns that into the place on disk, past the inserted cbSize. Whatever needs the real file, such
 * as reading or asking its length, flushes the buffer first. The last piece stays in the buffer
 * until flush() is called, so the owner must call it after libsndfile has written everything.
 */
#include "tools/kvhost/sound_file_io.h"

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
constexpr size_t kPiece = 64 * 1024;

SoundFileIo& self(void* user) { return *static_cast<SoundFileIo*>(user); }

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

SoundFileIo::SoundFileIo(int fd, bool fmtCbSize, bool stream) : fd_(fd), stream_(stream), headerEnd_(fmtCbSize ? kFmtEnd : 0) {
  pending_.reserve(kPiece);
  static const char cbSize[2] = {0, 0};
  // Later writes step over these two bytes, so they are stored once, here.
  if (fmtCbSize && pwrite(fd_, cbSize, 2, kFmtEnd) != 2) error = errno;
}

SF_VIRTUAL_IO SoundFileIo::io = {length, seek, read, write, tell};

// With cbSize, offset 35 stays 35 and offset 36 goes to 38.
sf_count_t SoundFileIo::physical(sf_count_t at) const { return at < headerEnd_ || headerEnd_ == 0 ? at : at + 2; }

// The place is worked out from the start of a run, so a run must not cross offset 36; write()
// splits there. Short writes continue with the rest, and a write of 0 bytes counts as EIO, so the
// loop cannot spin.
bool SoundFileIo::put(const char* bytes, sf_count_t n, sf_count_t at) {
  while (n > 0) {
    const ssize_t put =
        stream_ ? ::write(fd_, bytes, static_cast<size_t>(n)) : pwrite(fd_, bytes, static_cast<size_t>(n), physical(at));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (error == 0) error = put < 0 ? errno : EIO;
      return false;
    }
    bytes += put;
    at += put;
    n -= put;
  }
  return true;
}

bool SoundFileIo::flush() {
  const bool ok = put(pending_.data(), static_cast<sf_count_t>(pending_.size()), pendingAt_);
  // The bytes are dropped even after a failure; error stays set, so later flushes report false
  // too.
  pending_.clear();
  return ok && error == 0;
}

sf_count_t SoundFileIo::length(void* user) {
  SoundFileIo& f = self(user);
  if (f.stream_) return f.pos_;
  f.flush();
  struct stat st;
  if (fstat(f.fd_, &st) != 0) return -1;
  if (f.headerEnd_ == 0) return st.st_size;
  // Takes the 2 extra bytes off again: 1000 bytes on disk are 998 to libsndfile.
  return st.st_size >= kFmtEnd + 2 ? st.st_size - 2 : std::min<sf_count_t>(st.st_size, kFmtEnd);
}

sf_count_t SoundFileIo::seek(sf_count_t offset, int whence, void* user) {
  SoundFileIo& f = self(user);
  const sf_count_t base = whence == SEEK_CUR ? f.pos_ : whence == SEEK_END ? length(user) : 0;
  // A stream accepts only a seek to where it already is.
  if (base + offset < 0 || (f.stream_ && base + offset != f.pos_)) return -1;
  return f.pos_ = base + offset;
}

sf_count_t SoundFileIo::tell(void* user) { return self(user).pos_; }

sf_count_t SoundFileIo::read(void* ptr, sf_count_t count, void* user) {
  SoundFileIo& f = self(user);
  if (f.stream_ || !f.flush()) return 0;
  char* to = static_cast<char*>(ptr);
  sf_count_t done = 0;
  while (done < count) {
    const sf_count_t at = f.pos_ + done;
    // Stops at the gap: 10 bytes from offset 30 are read as 6, then 4 from disk offset 38.
    const sf_count_t n = at < f.headerEnd_ ? std::min(count - done, f.headerEnd_ - at) : count - done;
    const ssize_t got = pread(f.fd_, to + done, static_cast<size_t>(n), f.physical(at));
    if (got <= 0) break;
    done += got;
  }
  f.pos_ += done;
  return done;
}

sf_count_t SoundFileIo::write(const void* ptr, sf_count_t count, void* user) {
  SoundFileIo& f = self(user);
  const char* from = static_cast<const char*>(ptr);
  sf_count_t done = 0;
  if (f.pos_ < f.headerEnd_) {
    // The header's first 36 bytes, with the two sizes 2 more.
    if (!f.flush()) return 0;
    char header[kFmtEnd];
    const sf_count_t n = std::min(count, kFmtEnd - f.pos_);
    const sf_count_t at = f.pos_;
    memcpy(header + at, from, static_cast<size_t>(n));
    // A size is changed only when all four of its bytes are in this write, and in a copy, as
    // libsndfile's buffer is const.
    if (at <= 4 && at + n >= 8) addToLittleEndian(header + 4, 2);                                        // RIFF size
    if (at <= 16 && at + n >= 20 && littleEndian(header + 16) == 16) addToLittleEndian(header + 16, 2);  // fmt size
    if (!f.put(header + at, n, at)) return 0;
    done = n;
    f.pos_ += n;
  }
  if (done == count) return done;
  // pending_ holds one unbroken run, so a write elsewhere sends the old run out first.
  if (!f.pending_.empty() && f.pos_ != f.pendingAt_ + static_cast<sf_count_t>(f.pending_.size()) && !f.flush()) return done;
  if (f.pending_.empty()) f.pendingAt_ = f.pos_;
  f.pending_.insert(f.pending_.end(), from + done, from + count);
  f.pos_ += count - done;
  if (f.pending_.size() >= kPiece && !f.flush()) return 0;
  return count;
}

}  // namespace kvhost
