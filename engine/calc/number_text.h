// Number texts of messages, progress texts, footnotes and dialogs: a comma every three digits, counts padded to a
// width, and TParser, which splits a list of numbers or words at delimiter characters.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "library/core/qm_string.h"

// Inserts "," into a number text in place, counting positions from the end of the whole text, so that fraction
// digits count too (a decimal point blocks the first position): 1234567 gives 1,234,567, 1234.56 gives 1,234.56; a
// text with an exponent ("e") is left alone. Returns the text.
QmString& InsertThousandSep(QmString& text);
// Inserts "," every three characters from the end of an integer text, never after a leading minus sign.
void AddThousandSep(QmString& text);
// The value's decimal text with separators, stored in out and returned.
const char* FormatThousandSep(int32_t value, QmString& out);
// The value's decimal text with separators.
std::string ThousandsText(int32_t value);
// The value (with separators when asked), padded at its start with the pad character to the width unless the pad
// character is 0.
QmString FormatCount(int32_t value, int16_t width, char pad, bool separators);
// The number of decimal digits, 1 for 0; the sign is not counted.
int32_t CountDigits(int32_t value) noexcept;

class TParser {
 public:
  // Delimiters default to ",".
  explicit TParser(const char* text = nullptr, const char* delimiters = nullptr);
  virtual ~TParser() = default;

  void SetText(const char* text) { text_ = text != nullptr ? text : ""; }
  void SetDelimiters(const char* delimiters) { delimiters_ = delimiters != nullptr ? delimiters : ","; }
  // The text split at every delimiter character; runs of delimiters count as one, and leading and trailing ones
  // make no token. No delimiters: 0.
  int32_t GetNumTokens() const;
  // Every entry becomes the missing value -1, then the first tokens (at most the array's size) are read as decimal
  // integers (leading digits, 0 when there are none); returns how many were read.
  int32_t GetIntArray(std::span<int32_t> values) const;
  // The array becomes n empty texts, then receives the first tokens (at most n); returns how many it received.
  int32_t GetStringArray(std::vector<std::string>& texts, int32_t n) const;

 private:
  std::vector<std::string> Tokens() const;

  std::string text_;
  std::string delimiters_ = ",";
  int32_t missing_ = -1;
};
