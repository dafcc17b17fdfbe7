// Text conversions the host needs: the plug-in's UTF-16 strings, class IDs as
// hex digits, numbers as text and typed on the command line.
#pragma once

#include <string>
#include <vector>

#include "abi/vst3.h"

namespace kvhost {

// UTF-8 of a zero-terminated UTF-16 text of at most maxUnits units (a fixed
// array the plug-in filled; reading stops at the first zero unit or the end).
std::string utf8(const Steinberg_char16* text, size_t maxUnits);

// UTF-16 of UTF-8 text (invalid bytes become U+FFFD), without terminator.
std::u16string utf16(const std::string& text);

// A narrow text of at most maxBytes bytes, cut at the first zero byte.
std::string narrow(const char* text, size_t maxBytes);

// A class ID as 32 upper-case hex digits: its four 32-bit words in order,
// whatever the platform's byte order of the TUID.
std::string cidHex(const Steinberg_TUID cid);

// The same four words, separated by spaces.
std::string cidWords(const Steinberg_TUID cid);

// Seconds with three decimals ("1.500"), as the host's messages give times.
std::string secondsText(double s);

// A double as the shortest text that reads back as the same value;
// non-finite values as null.
std::string numberText(double v);

// Whole-text number parsing for command-line values; false when the text is
// not entirely a finite number (or a whole number in range, for the integer
// form).
bool parseDouble(const std::string& text, double& out);
bool parseInt(const std::string& text, long long lo, long long hi, long long& out);

// A plain decimal number: optional minus, digits, optional point and digits
// (at least one digit overall). This is all the plug-in's value text reader
// takes in whole, so the host hands it nothing else.
bool isPlainDecimal(const std::string& text);

// The edit distance of a and b: insertions, deletions, substitutions and
// swaps of two neighbours.
size_t editDistance(const std::string& a, const std::string& b);

// The name of names closest to typed, when it is close enough to be what was
// meant (one slip in a short name, two in a longer one); else "".
std::string closest(const std::string& typed, const std::vector<std::string>& names);

}  // namespace kvhost
