/*
 * Splits its own copy of a text at a delimiter in one go and hands out the stored tokens by cursor
 * or by index. The constructor, SetString and SetStringDelimiter all end in ParseStringIntoTokens,
 * which adds to tokens_ and tokenStarts_; textLength_ must match text_ and old tokens must be
 * dropped before it runs. nextToken_ is the cursor and also decides where SetStringDelimiter
 * resumes. The static GetToken and PutToken work through a temporary tokenizer.
 */
#include "library/core/qm_string_tokenizer.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* kClass = "QmStringTokenizer";

}  // namespace

QmStringTokenizer::QmStringTokenizer(const char* text, const char* delimiter, const char* groupBegin,
                                     bool keepGroupDelimiters, const char* groupEnd, bool keepSpaces) try
    : text_(text),
      delimiter_(delimiter),
      groupBegin_(groupBegin),
      groupEnd_(groupEnd),
      keepGroupDelimiters_(keepGroupDelimiters),
      keepSpaces_(keepSpaces) {
  if (groupBegin == nullptr && groupEnd != nullptr) {
    QmException::Throw("Group end delimeter specified without a group begin delimeter.", kClass);
  }
  if (delimiter_.IsEmpty()) {
    // An empty delimiter would be found at the same position again and again.
    QmException::Throw("Cannot tokenize with an empty delimiter.", kClass);
  }
  // Without an end mark the begin mark closes the group too, as with quotation marks.
  if (groupEnd_.IsEmpty()) {
    groupEnd_ = groupBegin_;
  }
  textLength_ = text_.GetLength();
  ParseStringIntoTokens(0);
}
QM_TRAIL("Constructor", kClass)

QmString& QmStringTokenizer::GetNextToken() try {
  QmString& token = *tokens_[nextToken_];
  ++nextToken_;
  return token;
}
QM_TRAIL("GetNextToken()", kClass)

QmString& QmStringTokenizer::GetToken(int32_t index) try {
  if (index < 0 || index >= GetTokenCount()) {
    QmException::ThrowFormatted("No token %d in \"%s\" with delimiter \"%s\"", kClass, index, text_.GetCString(),
                                delimiter_.GetCString());
  }
  return *tokens_[index];
}
QM_TRAIL("GetToken()", kClass)

void QmStringTokenizer::SetString(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("Cannot tokenize null string.", kClass);
  }
  // Copied before the old tokens are dropped, so text may come from one of them.
  text_ = text;
  nextToken_ = 0;
  DeleteTokens();
  textLength_ = text_.GetLength();
  ParseStringIntoTokens(0);
}
QM_TRAIL("SetString()", kClass)

void QmStringTokenizer::SetStringDelimiter(const char* delimiter) try {
  if (delimiter == nullptr || delimiter[0] == '\0') {
    QmException::Throw("Change of delimeter to nothing.", kClass);
  }
  delimiter_ = delimiter;
  // Every token returned: restart at the end of the text, which yields one empty token.
  const int32_t restart =
      nextToken_ < static_cast<int32_t>(tokenStarts_.size()) ? *(tokenStarts_.begin() + nextToken_) : textLength_;
  DeleteTokens();
  nextToken_ = 0;
  ParseStringIntoTokens(restart);
}
QM_TRAIL("SetStringDelimiter()", kClass)

QmString QmStringTokenizer::GetToken(const char* text, int32_t n, const char* delimiter) try {
  QmStringTokenizer tokenizer(text, delimiter);
  // A number past the end gives an empty string, while a negative one reaches the member GetToken
  // and throws.
  if (n >= tokenizer.GetTokenCount()) {
    return QmString();
  }
  return tokenizer.GetToken(n);
}
QM_TRAIL("static GetToken()", kClass)

const char* QmStringTokenizer::PutToken(QmString& text, int32_t n, const char* delimiter, const char* value) try {
  QmStringTokenizer tokenizer(text, delimiter);
  if (n < 0) {
    QmException::ThrowFormatted("No token %d in \"%s\" with delimiter \"%s\"", kClass, n, text.GetCString(),
                                tokenizer.delimiter_.GetCString());
  }
  const int32_t count = tokenizer.GetTokenCount();
  if (n < count) {
    QmString rebuilt;
    for (int32_t i = 0; i < n; ++i) {
      rebuilt << tokenizer.GetToken(i) << delimiter;
    }
    rebuilt << value;
    for (int32_t i = n + 1; i < count; ++i) {
      rebuilt << delimiter << tokenizer.GetToken(i);
    }
    // Assigned last, so delimiter and value may point into text while rebuilt is put together.
    text = rebuilt;
  } else {
    // The padding is built first and appended once: a far token number must not cost one append per delimiter.
    const std::string_view separator(delimiter);
    // Token n needs n - count + 1 more delimiters in front of it. For "a,b" and n = 4 that is 4 -
    // 2 + 1 = 3, so the value "x" gives "a,b,,,x".
    const int64_t padded = (static_cast<int64_t>(n) - count + 1) * static_cast<int64_t>(separator.size());
    // Checked in 64 bits before the padding is allocated, so a far token number fails without
    // using memory.
    if (padded + text.GetLength() + static_cast<int64_t>(std::strlen(value != nullptr ? value : "")) >=
        std::numeric_limits<int32_t>::max()) {
      QmException::ThrowFormatted("No room for token %d in \"%s\" with delimiter \"%s\"", kClass, n, text.GetCString(),
                                  delimiter);
    }
    std::string padding;
    padding.reserve(static_cast<size_t>(padded));
    for (int64_t i = count; i <= n; ++i) {
      padding.append(separator);
    }
    text << padding.c_str() << value;
  }
  return text.GetCString();
}
QM_TRAIL("static PutToken()", kClass)

int32_t QmStringTokenizer::SkipSpaces(int32_t position) const noexcept {
  const char* text = text_.GetCString();
  while (position < textLength_ && text[position] == ' ') {
    ++position;
  }
  return position;
}

void QmStringTokenizer::DeleteTokens() noexcept {
  // Both lists are cleared together because they share one index. The cursor is left alone, so
  // callers reset nextToken_ themselves.
  tokens_.clear();
  tokenStarts_.clear();
}

// One pass from position to the end of the text. Each token runs up to the next delimiter; a token that opens with
// the group begin runs to the group end, delimiters inside it included, and text between the group end and the
// next delimiter belongs to no token. Consecutive delimiters give empty tokens, as does a delimiter at the end.
void QmStringTokenizer::ParseStringIntoTokens(int32_t position) try {
  const std::string_view text(text_.GetCString(), static_cast<size_t>(textLength_));
  const std::string_view delimiter(delimiter_.GetCString());
  const std::string_view groupBegin(groupBegin_.GetCString());
  const std::string_view groupEnd(groupEnd_.GetCString());
  const auto positionOf = [](size_t found) {
    return found == std::string_view::npos ? int32_t{-1} : static_cast<int32_t>(found);
  };
  position_ = position;
  while (position_ >= 0) {
    // Only spaces in front of a token are skipped, so "a , b" split at "," gives "a " and "b".
    // With a space as the delimiter, runs of it collapse: "a  b" gives two tokens, not three.
    if (!keepSpaces_) {
      position_ = SkipSpaces(position_);
    }
    const auto start = static_cast<size_t>(position_);
    tokenStarts_.push_back(position_);
    std::string_view token;
    if (groupBegin.empty() || !text.substr(start).starts_with(groupBegin)) {
      const size_t found = text.find(delimiter, start);
      token = text.substr(start, found == std::string_view::npos ? std::string_view::npos : found - start);
      position_ = positionOf(found);
    } else {
      // Searching behind the group begin keeps it from matching as its own end when both marks are
      // the same. For "[a,b],c" with "[" and "]", end is 4; the token is "a,b", or "[a,b]" when
      // the marks are kept.
      const size_t end = text.find(groupEnd, start + groupBegin.size());
      if (end == std::string_view::npos) {
        throw QmStringTokenizerException(
            "A group token has no end delimeter.\nCannot retrieve token as specified.\nPlease correct.\n\n", kClass);
      }
      size_t searchFrom = end;
      if (keepGroupDelimiters_) {
        token = text.substr(start, end + groupEnd.size() - start);
      } else {
        token = text.substr(start + groupBegin.size(), end - start - groupBegin.size());
        tokenStarts_.back() = static_cast<int32_t>(start + groupBegin.size());
        searchFrom = end + groupEnd.size();
      }
      position_ = positionOf(text.find(delimiter, searchFrom));
    }
    // A view has no terminator of its own, so it passes through std::string. owned still frees the
    // token if push_back throws, and lets go only once the pointer is stored.
    auto owned = std::make_unique<QmString>(std::string(token).c_str());
    tokens_.push_back(owned.get());
    owned.release();
    // Stepping over a delimiter at the very end makes position_ equal to the text length, which is
    // not negative, so "a," takes one more round and yields the empty last token.
    if (position_ >= 0) {
      const std::string_view rest = text.substr(static_cast<size_t>(position_));
      if (rest.starts_with(delimiter)) {
        position_ += static_cast<int32_t>(delimiter.size());
      } else if (rest.starts_with(groupEnd)) {
        position_ += static_cast<int32_t>(groupEnd.size());
      }
    }
  }
}
QM_TRAIL("ParseStringIntoTokens", kClass)
