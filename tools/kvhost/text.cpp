/*
 * Converts text between the plug-in's forms, the command line and kvhost's messages. The functions
 * keep no state between calls. Bad Unicode is replaced and conversion goes on, whereas the number
 * parsers refuse a text outright and leave the output untouched. closest() builds on
 * editDistance() to suggest a name for a mistyped one.
 */
#include "tools/kvhost/text.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>

namespace kvhost {

std::string utf8(const Steinberg_char16* text, size_t maxUnits) {
  std::string out;
  for (size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    uint32_t c = static_cast<uint16_t>(text[i]);
    // The bound is checked before the next unit is read, so a high surrogate in the last place
    // counts as unpaired.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < maxUnits && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint16_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // unpaired surrogate
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::u16string utf16(const std::string& text) {
  std::u16string out;
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    uint32_t c = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07;
    }
    if (len > 1) {
      bool ok = i + len <= text.size();
      for (size_t k = 1; ok && k < len; ++k) {
        const unsigned char t = static_cast<unsigned char>(text[i + k]);
        ok = (t & 0xC0) == 0x80;
        c = (c << 6) | (t & 0x3F);
      }
      // Only the first byte is skipped, so valid text right after a broken sequence is kept. A
      // cut-off E2 82 gives two U+FFFD, one for each byte.
      if (!ok) c = 0xFFFD, len = 1;
    }
    i += len;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower bits 0x200 make D83D DE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string narrow(const char* text, size_t maxBytes) {
  size_t n = 0;
  while (n < maxBytes && text[n] != 0) ++n;
  return std::string(text, n);
}

namespace {
// The four words of a TUID, undoing the platform's byte order.
void cidToWords(const Steinberg_TUID cid, uint32_t w[4]) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(cid);
  auto be = [&](int i) {
    return (uint32_t(b[i]) << 24) | (uint32_t(b[i + 1]) << 16) | (uint32_t(b[i + 2]) << 8) | uint32_t(b[i + 3]);
  };
#if defined(_WIN32)
  // On Windows a TUID is laid out as a GUID: a 32-bit and two 16-bit fields with their low bytes
  // first, then eight bytes in order. Word 1 therefore takes bytes 5, 4, 7, 6.
  w[0] = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  w[1] = (uint32_t(b[4]) << 16) | (uint32_t(b[5]) << 24) | uint32_t(b[6]) | (uint32_t(b[7]) << 8);
#else
  w[0] = be(0);
  w[1] = be(4);
#endif
  w[2] = be(8);
  w[3] = be(12);
}
}  // namespace

std::string cidHex(const Steinberg_TUID cid) {
  uint32_t w[4];
  cidToWords(cid, w);
  // 32 digits and the terminating zero.
  char text[33];
  snprintf(text, sizeof text, "%08X%08X%08X%08X", w[0], w[1], w[2], w[3]);
  return text;
}

std::string cidWords(const Steinberg_TUID cid) {
  uint32_t w[4];
  cidToWords(cid, w);
  char text[40];
  snprintf(text, sizeof text, "%08X %08X %08X %08X", w[0], w[1], w[2], w[3]);
  return text;
}

std::string secondsText(double s) {
  char text[32];
  snprintf(text, sizeof text, "%.3f", s);
  return text;
}

std::string numberText(double v) {
  if (!isfinite(v)) return "null";
  char text[40];
  // Tries more digits until the text reads back equal: 0.1 stops at one digit. 17 significant
  // digits are enough for every double, so the loop ends with an exact text.
  for (int digits = 1; digits <= 17; ++digits) {
    snprintf(text, sizeof text, "%.*g", digits, v);
    if (strtod(text, nullptr) == v) break;
  }
  return text;
}

bool parseDouble(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtod reports a range error only through errno and does not clear it on success, so an old
  // value would look like a failure.
  errno = 0;
  const double v = strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !isfinite(v)) return false;
  out = v;
  return true;
}

bool parseInt(const std::string& text, long long lo, long long hi, long long& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long v = strtoll(text.c_str(), &end, 10);
  // The end must be the end of the text, so "12x" fails; a number too big for long long fails
  // through errno.
  if (errno != 0 || end != text.c_str() + text.size() || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool isPlainDecimal(const std::string& text) {
  size_t i = 0, digits = 0;
  if (i < text.size() && text[i] == '-') ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t fraction = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++fraction;
    // A point needs a digit after it but none before: "-.5" passes, "5." does not.
    if (fraction == 0) return false;
    digits += fraction;
  }
  return digits > 0 && i == text.size();
}

// d[i][j] is the distance between the first i bytes of a and the first j of b, so the first row
// and column are pure insertions or deletions. The answer is the last cell.
size_t editDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Two swapped neighbours cost 1 instead of two substitutions: "form" and "from" are 1 apart.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

std::string closest(const std::string& typed, const std::vector<std::string>& names) {
  const size_t allowed = typed.size() <= 4 ? 1 : 2;
  std::string best;
  // One above the limit, so the strict comparison below lets in distances up to allowed.
  size_t bestDistance = allowed + 1;
  for (const std::string& n : names) {
    const size_t d = editDistance(typed, n);
    // An exact match is passed over, and of equally close names the first in the list wins.
    if (d > 0 && d < bestDistance) best = n, bestDistance = d;
  }
  return best;
}

}  // namespace kvhost
