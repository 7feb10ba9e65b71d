// QmStringTokenizer: splits a text into tokens at a delimiter string, optionally taking the text between a
// group-begin and a group-end delimiter as one token (a quoted value that contains the delimiter). The whole text
// is tokenized when it is set.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"

class QmStringTokenizer {
 public:
  // A null group begin means no groups; a group end defaults to the group begin. Without keepSpaces, spaces at
  // the start of each token are skipped. The delimiter must not be null or empty.
  QmStringTokenizer(const char* text, const char* delimiter, const char* groupBegin = nullptr,
                    bool keepGroupDelimiters = false, const char* groupEnd = nullptr, bool keepSpaces = false);
  QmStringTokenizer(const QmStringTokenizer&) = delete;
  QmStringTokenizer& operator=(const QmStringTokenizer&) = delete;
  ~QmStringTokenizer() = default;

  // The next token (the tokenizer's own string); past the last token raises the vector's index error.
  QmString& GetNextToken();
  bool HasMoreTokens() const noexcept { return nextToken_ < GetTokenCount(); }
  int32_t GetNumRemainingTokens() const noexcept { return GetTokenCount() - nextToken_; }
  // Token index (from 0), independent of GetNextToken.
  QmString& GetToken(int32_t index);

  // Tokenizes a new text from its start.
  void SetString(const char* text);
  // Re-tokenizes with a new delimiter from the start of the token GetNextToken would return next (from the end of
  // the text when every token has been returned); the tokens before it are gone.
  void SetStringDelimiter(const char* delimiter);

  // Token n of text split at delimiter (no groups, spaces skipped), or the empty string when there are not more
  // than n tokens.
  static QmString GetToken(const char* text, int32_t n, const char* delimiter);
  // Replaces token n of text in place, padding with delimiters when the text has fewer tokens; returns the text.
  // A rebuilt text loses the spaces at the start of its tokens.
  static const char* PutToken(QmString& text, int32_t n, const char* delimiter, const char* value);

 private:
  int32_t GetTokenCount() const noexcept { return static_cast<int32_t>(tokens_.size()); }
  void ParseStringIntoTokens(int32_t position);
  int32_t SkipSpaces(int32_t position) const noexcept;
  void DeleteTokens() noexcept;

  QmString text_;
  QmString delimiter_;
  QmString groupBegin_;
  QmString groupEnd_;
  bool keepGroupDelimiters_ = false;
  bool keepSpaces_ = false;
  int32_t position_ = 0;
  QmPointerVector<QmString> tokens_;
  QmVector<int32_t> tokenStarts_;
  int32_t nextToken_ = 0;
  int32_t textLength_ = 0;
};
