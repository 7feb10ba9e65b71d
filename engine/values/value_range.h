// Reading a low-high range that a user typed, and testing whether a value format's first line covers a range.
#pragma once

#include <cstdint>
#include <string_view>

class QmFormat;

// The number at the start of a text: leading blanks, an optional sign and digits; 0 when it has none. A number of
// more than 18 digits is held at +-999999999999999999.
int64_t ReadLeadingNumber(std::string_view text);

// Reads "low-high": low is the number before the first "-" (the whole text when there is none), high the number
// after it up to the end of the line, or low again when the text holds no "-". Each number is read as leading
// blanks, an optional sign and digits (no digits give 0; a number beyond 32 bits is held at the nearest bound).
// "3-7" gives 3 and 7, "5" 5 and 5, "7-" 7 and 0. Never raises.
void ParseRange(const char* text, int32_t& low, int32_t& high);

// b below 0 means b = a. True when the format's first line is labelled with an asterisk and a blank ("* ...") and
// one of that line's ranges, its bounds read as 32-bit whole numbers, holds both a and b. False for a format
// without lines. Never raises.
bool FormatCoversRange(const QmFormat& format, int32_t a, int32_t b);
