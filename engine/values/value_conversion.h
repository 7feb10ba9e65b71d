// Conversions between the codes a user types or sees and the numbers a database stores, by a field's conversion:
//   type 0       none;
//   type 98      "Base11": a four-character code of three digits and a digit or "_"; stored = the three digits as a
//                number x 11 + (fourth digit + 1), or + 0 for "_";
//   type 99      "Base26_11": a capital letter "A" to "Z", two digits and a digit or "_"; stored = letter index
//                ("A" = 0) x 1100 + the two digits x 11 + (fourth digit + 1, or 0 for "_");
//   type 1       min, max and offset: stored = shown + offset, a shown number lying within min to max.
// Direction 0 turns what a user typed into the stored form, direction 1 the stored form into what is shown. Every
// malformed value raises xConvertInvalidValue, which carries no data; callers show their own message.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"

class QmField;

class xConvertInvalidValue {};

// The conversion types.
constexpr int16_t kConversionNone = 0;
constexpr int16_t kConversionOffset = 1;
constexpr int16_t kConversionBase11 = 98;
constexpr int16_t kConversionBase26_11 = 99;

// The conversion a field's user-defined text names (ASCII case ignored): empty 0, "Base11" 98, "Base26_11" 99,
// anything else 1. Only a text of exactly three whole numbers separated by commas (each fitting 16 bits, blanks
// around them allowed) sets min, max and the offset, which is answered; otherwise all three are 0. Never raises.
int16_t ParseFieldConversion(const char* text, int16_t& type, int16_t& min, int16_t& max);
int16_t ParseFieldConversion(const QmField& field, int16_t& type, int16_t& min, int16_t& max);

// Rewrites the text in place by direction; any other direction leaves it.
QmString& ConvertBase11(QmString& text, int16_t direction);
QmString& ConvertBase26_11(QmString& text, int16_t direction);
// Exactly four characters: a digit (type 98) or a capital letter (type 99), two digits, a digit or "_".
bool IsValidCodeText(const char* text, int16_t type);
// With a type other than 0, 98 and 99 and an offset other than 0: direction 1 gives value - offset; direction 0
// refuses a value outside min to max and gives value + offset. Otherwise the value itself.
int32_t ConvertOffsetValue(int32_t value, int16_t direction, int16_t type, int16_t offset, int16_t min, int16_t max);
// Rewrites a comma-separated list of values and "a-b" ranges item by item; the text changes only on success.
QmString& ConvertValueList(QmString& text, int16_t direction, int16_t type, int16_t offset, int16_t min, int16_t max);
