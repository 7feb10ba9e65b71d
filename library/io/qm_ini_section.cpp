/*
 * Holds one ini section as key and value lines with the comments around them, and converts it to
 * and from text and a binary stream. comments_ has one list more than lines_: list i stands before
 * line i, and the last list follows the last line. Each change to lines_ must keep that, since
 * loading, deleting and writing index by it. The typed getters go through LookUp, which finds the
 * first matching key and copies its value into a shared buffer; the typed setters go through
 * SetString. Reading text undoes the quoting that writing adds.
 */
#include "library/io/qm_ini_section.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"

namespace {

constexpr const char* kLineClass = "QmIniLine";
constexpr const char* kSectionClass = "QmIniSection";

bool IsBlank(char c) noexcept {
  // The cast keeps bytes from 128 up, as in UTF-8 text, from turning negative where char is
  // signed. A zero byte is not blank.
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

// The text without the bytes 1 to 32 at either end.
std::string Trimmed(const char* text) {
  std::string trimmed(text != nullptr ? text : "");
  const auto first = std::find_if_not(trimmed.begin(), trimmed.end(), IsBlank);
  trimmed.erase(trimmed.begin(), first);
  // The reverse search gives the last character to keep, and base() points just past it. Text that
  // is all blank is already empty here, and the second erase removes nothing.
  const auto last = std::find_if_not(trimmed.rbegin(), trimmed.rend(), IsBlank);
  trimmed.erase(last.base(), trimmed.end());
  return trimmed;
}

bool IsDigit(char c) noexcept {
  return c >= '0' && c <= '9';
}

bool HasLineBreak(const std::string& text) noexcept {
  return text.find_first_of("\r\n") != std::string::npos;
}

// Reading trims a value and takes one pair of outer double quotes off; a value that would lose anything that way
// is written between double quotes.
bool NeedsQuotes(const std::string& value) noexcept {
  if (value.empty()) {
    return false;
  }
  // The value "a" with its own quotes is written as ""a"", and SplitLine takes one pair off again.
  // A lone quote character needs none, because SplitLine strips only values of two or more
  // characters.
  return IsBlank(value.front()) || IsBlank(value.back()) ||
         (value.size() >= 2 && value.front() == '"' && value.back() == '"');
}

// A line of the text form: the key up to the first "=" and the value after it, each trimmed; a value of two or
// more characters between double quotes loses them.
void SplitLine(const std::string& text, std::string& key, std::string& value) {
  // Only the first "=" separates: "a = b = c" gives the key "a" and the value "b = c". Text
  // without "=" becomes a key with an empty value.
  const size_t equals = text.find('=');
  if (equals == std::string::npos) {
    key = Trimmed(text.c_str());
    value.clear();
    return;
  }
  key = Trimmed(text.substr(0, equals).c_str());
  // Trimming comes before the quotes are taken off, so blanks inside the quotes survive: k = " v "
  // gives a value with both its blanks.
  value = Trimmed(text.substr(equals + 1).c_str());
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
  }
}

int HexDigitValue(char c) noexcept {
  if (IsDigit(c)) {
    return c - '0';
  }
  // Only capital letters count as digits, which matches what SetBinaryString writes; a small
  // letter gives -1 like other characters that are no digit.
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// Each comment as ";" followed by its text.
void WriteComments(QmOutputStreamInterface& stream, const QmVector<QmString>& comments) {
  for (const QmString& comment : comments) {
    // LoadSection drops the ";" when it stores a comment, so it is put back here.
    std::string text(";");
    text += comment.GetCString();
    stream.WriteLine(text.c_str());
  }
}

// A counted text read into a string; the stored null text reads as an empty text.
std::string ReadText(QmInputStreamInterface& stream) {
  char* text = nullptr;
  stream.ReadCString(text);
  // The text read from the stream is released with QmFree, also when building the string raises.
  const std::unique_ptr<char, void (*)(void*)> owned(text, &QmFree);
  return std::string(text != nullptr ? text : "");
}

}  // namespace

QmIniLine::QmIniLine(const char* text) try {
  if (text != nullptr) {
    SetLine(text);
  }
}
QM_TRAIL("Constructor", kLineClass)

QmIniLine::QmIniLine(const char* key, const char* value) try {
  SetKey(key);
  SetValue(value);
}
QM_TRAIL("Constructor", kLineClass)

QmIniLine::QmIniLine(const QmIniLine& other) try { Copy(other); }
QM_TRAIL("Copy constructor", kLineClass)

QmIniLine& QmIniLine::operator=(const QmIniLine& other) try {
  if (&other != this) {
    Copy(other);
  }
  return *this;
}
QM_TRAIL("operator=", kLineClass)

std::unique_ptr<QmIniLine> QmIniLine::Clone() const {
  return std::make_unique<QmIniLine>(*this);
}

void QmIniLine::Copy(const QmIniLine& other) try {
  // An unset key stays unset instead of turning into an empty one, because WriteBinary stores the
  // two differently.
  key_ = other.key_ ? std::optional<std::string>(Trimmed(other.key_->c_str())) : std::nullopt;
  value_ = other.value_;
}
QM_TRAIL("Copy()", kLineClass)

void QmIniLine::SetKey(const char* text) try { key_ = Trimmed(text); }
QM_TRAIL("SetKey()", kLineClass)

void QmIniLine::SetValue(const char* text) try { value_ = std::string(text != nullptr ? text : ""); }
QM_TRAIL("SetValue()", kLineClass)

void QmIniLine::SetLine(const char* text) try {
  if (text == nullptr) {
    return;
  }
  const char* equals = std::strchr(text, '=');
  // Without "=" only the key changes, and a value set earlier stays. With it, the value is kept
  // untrimmed and with its quotes, unlike in SplitLine: "a = b" gives the key "a" and the value "
  // b".
  if (equals == nullptr) {
    SetKey(text);
    return;
  }
  SetKey(std::string(text, equals).c_str());
  SetValue(equals + 1);
}
QM_TRAIL("SetLine()", kLineClass)

void QmIniLine::ReadBinary(QmInputStreamInterface& stream) try {
  // Both texts are read before either is set, so a stream that fails between them leaves the line
  // as it was.
  const std::string key = ReadText(stream);
  const std::string value = ReadText(stream);
  SetKey(key.c_str());
  SetValue(value.c_str());
}
QM_TRAIL("ReadBinary()", kLineClass)

void QmIniLine::WriteBinary(QmOutputStreamInterface& stream) const try {
  stream.WriteCString(key_ ? key_->c_str() : nullptr);
  stream.WriteCString(value_ ? value_->c_str() : nullptr);
}
QM_TRAIL("WriteBinary()", kLineClass)

QmIniSection::QmIniSection(const char* name) try {
  // The single list for comments after the last line exists from the start, so comments_.back() is
  // valid in a section without lines.
  comments_.emplace_back();
  if (name != nullptr) {
    SetName(name);
  }
  // SetName marks the section as modified, which a section that has only just been named is not.
  modified_ = false;
}
QM_TRAIL("Constructor", kSectionClass)

QmIniSection::QmIniSection(const QmIniSection& other) try
    : comments_(other.comments_), name_(other.name_), modified_(other.modified_), loaded_(other.loaded_) {
  lines_.Copy(other.lines_);
}
QM_TRAIL("Copy constructor", kSectionClass)

QmIniSection& QmIniSection::operator=(const QmIniSection& other) try {
  if (&other != this) {
    // The copy is made first, so a failure leaves this section unchanged. After the swaps the old
    // lines go with the copy.
    QmIniSection copy(other);
    std::swap(lines_, copy.lines_);
    std::swap(comments_, copy.comments_);
    std::swap(name_, copy.name_);
    modified_ = other.modified_;
    loaded_ = other.loaded_;
  }
  return *this;
}
QM_TRAIL("operator=", kSectionClass)

std::unique_ptr<QmIniSection> QmIniSection::Clone() const {
  return std::make_unique<QmIniSection>(*this);
}

void QmIniSection::SetName(const char* text) try {
  // The comparison is with the stored name, brackets included, and a match leaves modified_ alone.
  if (text == nullptr || (name_ && text == name_->c_str())) {
    return;
  }
  modified_ = true;
  std::string name;
  // "net" is stored as "[net]", while text that begins with "[" is taken as it stands. "[net"
  // therefore keeps its missing "]", and CheckWritable refuses it later.
  if (text[0] != '[') {
    name += '[';
  }
  name += text;
  if (text[0] != '[') {
    name += ']';
  }
  name_ = std::move(name);
}
QM_TRAIL("SetName()", kSectionClass)

QmIniLine& QmIniSection::GetLine(int32_t index) try { return *lines_[index]; }
QM_TRAIL("GetLine()", kSectionClass)

int32_t QmIniSection::FindKey(const char* key) const {
  if (key == nullptr) {
    return -1;
  }
  // Returns the first match without regard to case, so a later line with the same key is hidden.
  // The given key is not trimmed, though stored keys are.
  for (size_t i = 0; i < lines_.size(); ++i) {
    const QmIniLine* line = *(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    if (EqualsNoCase(line->GetKey(), key)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

const char* QmIniSection::LookUp(const char* key, const char* defaultValue) {
  const int32_t index = FindKey(key);
  // The returned pointer leads into valueBuffer_, which the next lookup overwrites, whichever
  // getter makes it. Callers that need the text longer must copy it.
  valueBuffer_ = index >= 0 ? lines_[index]->GetValue() : (defaultValue != nullptr ? defaultValue : "");
  return valueBuffer_.c_str();
}

const char* QmIniSection::GetString(const char* key, const char* defaultValue) try { return LookUp(key, defaultValue); }
QM_TRAIL("GetString(char *sKeyName, char *sDefault)", kSectionClass)

char* QmIniSection::GetString(const char* key, const char* defaultValue, char* buffer, int32_t size) try {
  if (buffer == nullptr || size < 1) {
    QmException::ThrowFormatted("Buffer of %d bytes is too small for a value", kSectionClass, size);
  }
  const char* value = LookUp(key, defaultValue);
  // One byte is kept for the terminating zero: "hello" with a size of 4 gives "hel". The rest of
  // the buffer is cleared.
  const size_t count = std::min(std::strlen(value), static_cast<size_t>(size - 1));
  std::memset(buffer, 0, static_cast<size_t>(size));
  std::memcpy(buffer, value, count);
  return buffer;
}
QM_TRAIL("GetString(char *sKeyName, char *sDefault, char *sReturn, int iSize)", kSectionClass)

int32_t QmIniSection::GetInt(const char* key, int32_t defaultValue) try {
  const char* raw = LookUp(key, "");
  // The default stands for an absent key or an empty value, and below for text that is no number,
  // such as "1.5" or "+5".
  if (*raw == '\0') {
    return defaultValue;
  }
  const std::string text = Trimmed(raw);
  int64_t value = 0;
  // Both loops stop once the value passes this limit, so the 64-bit total cannot overflow however
  // many digits follow. The digits left unread do not matter, because the number is already out of
  // range.
  const int64_t limit = static_cast<int64_t>(std::numeric_limits<uint32_t>::max());
  if (text.find_first_not_of("-0123456789") == std::string::npos) {
    // The leading decimal number: an optional minus sign and digits (none gives 0).
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative ? 1 : 0;
    // Reading stops at the first character that is no digit, so "12-3" gives 12.
    for (; i < text.size() && IsDigit(text[i]) && value <= limit; ++i) {
      value = value * 10 + (text[i] - '0');
    }
    value = negative ? -value : value;
  } else if (text.size() > 2 && text[0] == '0' && text[1] == 'x') {
    size_t i = 2;
    for (; i < text.size() && value <= limit; ++i) {
      const char c = text[i];
      const int digit =
          IsDigit(c) ? c - '0' : (AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f' ? AsciiLower(c) - 'a' + 10 : -1);
      if (digit < 0) {
        break;
      }
      value = value * 16 + digit;
    }
    if (i == 2) {
      return defaultValue;  // nothing converts
    }
    // "0xFFFFFFFF" fits in 32 bits and gives -1, while the decimal 4294967295 is refused below.
    // "0x100000000" passes the limit and goes on to the range check, which raises.
    if (value <= limit) {
      return static_cast<int32_t>(static_cast<uint32_t>(value));  // the bits of an unsigned 32-bit number
    }
  } else {
    return defaultValue;
  }
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    QmException::ThrowFormatted("The value \"%s\" of key \"%s\" does not fit in 32 bits", kSectionClass, raw, key);
  }
  return static_cast<int32_t>(value);
}
QM_TRAIL("GetInt()", kSectionClass)

bool QmIniSection::GetBool(const char* key, bool defaultValue) try {
  const char* raw = LookUp(key, "");
  if (*raw == '\0') {
    return defaultValue;
  }
  const std::string text = Trimmed(raw);
  // Text that is not recognised gives false, not the default; the default is only for an absent
  // key or an empty value.
  if (EqualsNoCase(text, "true") || EqualsNoCase(text, "yes")) {
    return true;
  }
  // The leading decimal number equals 1: an optional "+", any zeros, one "1", then no further digit.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') {
      return false;
    }
    ++i;
  }
  while (i < text.size() && text[i] == '0') {
    ++i;
  }
  // "1", "+01" and "1x" are true, while "10" is false because a digit follows the one.
  return i < text.size() && text[i] == '1' && (i + 1 == text.size() || !IsDigit(text[i + 1]));
}
QM_TRAIL("GetBool()", kSectionClass)

void QmIniSection::GetBinaryString(const char* key, void* buffer, uint16_t size, char fill) try {
  if (buffer == nullptr) {
    QmException::Throw("sReturn string not big enough", kSectionClass);
  }
  auto* bytes = static_cast<unsigned char*>(buffer);
  // The buffer is cleared before the value is checked, so its old contents are gone even when the
  // call raises afterwards.
  std::memset(bytes, 0, size);
  const std::string value = LookUp(key, "");
  if (value.empty()) {
    if (size > 0) {
      // The fill leaves the last byte at zero, so the buffer still ends as a string.
      std::memset(bytes, static_cast<unsigned char>(fill), size - 1U);
    }
    return;
  }
  // Two digits make one byte, and one more byte is kept for the closing zero: "0AFF" needs a size
  // of at least 3. Zero is tested first because size - 1U would wrap to a huge number. A single
  // digit left over at the end is ignored.
  if (size == 0 || size - 1U < value.size() / 2) {
    QmException::Throw("sReturn string not big enough", kSectionClass);
  }
  for (size_t i = 0; i < value.size() / 2; ++i) {
    const int high = HexDigitValue(value[2 * i]);
    const int low = HexDigitValue(value[2 * i + 1]);
    if (high < 0 || low < 0) {
      QmException::Throw("Invalid binary string", kSectionClass);
    }
    bytes[i] = static_cast<unsigned char>(high * 16 + low);
  }
}
QM_TRAIL("GetBinaryString()", kSectionClass)

void QmIniSection::SetString(const char* key, const char* value) try {
  if (key == nullptr || value == nullptr) {
    return;
  }
  const int32_t index = FindKey(key);
  if (index < 0) {
    // An empty value means no line at all: it deletes the first line with the key, and for an
    // absent key it changes nothing.
    if (*value != '\0') {
      AddLine(key, value);
      modified_ = true;
    }
    return;
  }
  if (*value != '\0') {
    lines_[index]->SetValue(value);
  } else {
    DeleteLine(index);
  }
  modified_ = true;
}
QM_TRAIL("SetString()", kSectionClass)

void QmIniSection::SetInt(const char* key, int32_t value) try {
  SetString(key, std::to_string(value).c_str());
  modified_ = true;
}
QM_TRAIL("SetInt()", kSectionClass)

void QmIniSection::SetBool(const char* key, bool value) try {
  SetString(key, value ? "true" : "false");
  modified_ = true;
}
QM_TRAIL("SetBool()", kSectionClass)

void QmIniSection::SetBinaryString(const char* key, const void* bytes, uint16_t count) try {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (uint16_t i = 0; i < count; ++i) {
    // High half first, as GetBinaryString expects: the byte 0xAB becomes "AB". A count of 0 gives
    // empty text, so SetString removes the key.
    text += kDigits[in[i] >> 4];
    text += kDigits[in[i] & 0x0F];
  }
  SetString(key, text.c_str());
  modified_ = true;
}
QM_TRAIL("SetBinaryString()", kSectionClass)

void QmIniSection::AddLine(const char* text) try {
  if (text == nullptr || *text == '\0') {
    return;
  }
  modified_ = true;
  auto line = std::make_unique<QmIniLine>(text);
  // The list that was last now stands before the new line, and the new empty one follows it. This
  // is how comments gathered by LoadSection attach to the line after them. Keys are not checked
  // for duplicates.
  comments_.emplace_back();
  lines_.push_back(line.get());
  line.release();
}
QM_TRAIL("AddLine(char *sLine)", kSectionClass)

void QmIniSection::AddLine(const char* key, const char* value) try {
  modified_ = true;
  auto line = std::make_unique<QmIniLine>(key, value);
  comments_.emplace_back();
  lines_.push_back(line.get());
  line.release();
}
QM_TRAIL("AddLine(char *sKeyName, char *sEntry)", kSectionClass)

void QmIniSection::InsertIniLine(int32_t lineNumber, std::unique_ptr<QmIniLine> line) try {
  if (line == nullptr) {
    QmException::Throw("NULL pointer: pLineToInsert", kSectionClass);
  }
  // The number of lines itself is allowed and appends.
  if (lineNumber < 0 || lineNumber > GetNumLines()) {
    QmException::ThrowFormatted("%d is not a valid line number; must be between zero and %d", kSectionClass, lineNumber,
                                GetNumLines());
  }
  // The empty list goes to the new line, and the comments already at this place move on with the
  // line they stood before. When appending, trailing comments therefore stay behind the new line,
  // whereas AddLine leaves them in front of it.
  comments_.emplace(comments_.begin() + lineNumber);
  lines_.insert(lines_.begin() + lineNumber, line.get());
  line.release();
  modified_ = true;
}
QM_TRAIL("InsertIniLine()", kSectionClass)

void QmIniSection::DeleteLine(int32_t index) {
  // The comments that stood before the deleted line now stand before the line that follows it.
  QmVector<QmString>& before = comments_[index];
  // This list exists even for the last line, since there is one list more than there are lines.
  // Deleting the first of two lines with the comment lists {x}, {y}, {} leaves {x, y}, {}.
  QmVector<QmString>& after = comments_[index + 1];
  after.insert(after.begin(), before.begin(), before.end());
  comments_.erase(comments_.begin() + index);
  lines_.erase(lines_.begin() + index);
}

void QmIniSection::ClearSection() try {
  lines_.clear();
  comments_.clear();
  // Puts back the one list that a section without lines must have; the name and the loaded state
  // stay.
  comments_.emplace_back();
  modified_ = true;
}
QM_TRAIL("ClearSection()", kSectionClass)

namespace {

// Where in the text form a line begins whose first bytes are those given: the key it begins with, and the section
// it belongs to when one is given; or the section header or line it begins.
std::string LinePlace(const std::string& begun, const char* section) {
  const std::string trimmed = Trimmed(begun.c_str());
  // Used for error messages: "a=1" in section [s] gives key "a" of section [s], while a header or
  // comment is quoted whole.
  if (trimmed.starts_with('[') || trimmed.starts_with(';')) {
    return "the line \"" + trimmed + "\"";
  }
  std::string key;
  std::string value;
  SplitLine(trimmed, key, value);
  return "key \"" + key + "\"" + (section != nullptr ? std::string(" of section ") + section : std::string());
}

}  // namespace

uint32_t QmIniSection::ReadTextLine(QmIOInterface& file, QmString& text, const char* section) {
  std::string line;
  uint32_t taken = 0;
  char byte = 0;
  // Reading byte by byte leaves the file exactly at the start of the next line, which callers rely
  // on when they note a position and seek back to it. The count includes the line end, so only the
  // end of the file gives 0.
  while (file.Read(&byte, 1, false) == 1) {
    ++taken;
    if (byte == '\n') {
      break;
    }
    if (byte == '\r') {
      // A return character as the very last byte of the file also ends the line; followed by
      // anything but a newline it raises.
      if (file.Read(&byte, 1, false) == 1) {
        if (byte != '\n') {
          QmException::ThrowFormatted("%s: Return character not followed by newline; unknown end of line type",
                                      kSectionClass, LinePlace(line, section).c_str());
        }
        ++taken;
      }
      break;
    }
    line += byte;
  }
  text = line.c_str();
  return taken;
}

void QmIniSection::LoadSection(QmIOInterface& file) try {
  QmString text;
  for (;;) {
    // Remembered so that the line with "[" which ends the body can be handed back; the search for
    // the next header must see it again. Lines are added to those the section already holds, so
    // loading it twice would double them.
    const nativeint position = file.Tell64();
    if (ReadTextLine(file, text, GetName()) == 0) {
      break;
    }
    text.Deblank();
    if (text.BeginsWith("[")) {
      file.Seek64Absolute(position);
      break;
    }
    if (text.IsEmpty()) {
      continue;
    }
    if (text.BeginsWith(";")) {
      // Comments wait in the last list until AddLine places a line after them; those after the
      // final line stay there.
      comments_.back().push_back(QmString(text.GetCString() + 1));
      continue;
    }
    std::string key;
    std::string value;
    SplitLine(text.GetCString(), key, value);
    AddLine(key.c_str(), value.c_str());
  }
  loaded_ = true;
  // AddLine has set the flag for each line read, but a section fresh from the file has no changes.
  modified_ = false;
}
QM_TRAIL("LoadSection()", kSectionClass)

void QmIniSection::CheckWritable() const {
  const std::string& name = *name_;
  // The size is tested first because front() and back() need a character, and because a lone "["
  // is no header.
  if (name.size() < 2 || name.front() != '[' || name.back() != ']' || HasLineBreak(name)) {
    QmException::ThrowFormatted("Cannot write section \"%s\": its name is not a section header.", kSectionClass,
                                name.c_str());
  }
  for (const QmIniLine* line : lines_) {
    const std::string key(line->GetKey());
    // Such a key would read back as something else: "a=b" would split at its "=", "[x" would end
    // the section and ";x" would become a comment. An empty key is allowed.
    if (HasLineBreak(key) || key.find('=') != std::string::npos || (!key.empty() && (key[0] == '[' || key[0] == ';'))) {
      QmException::ThrowFormatted(
          "Cannot write key \"%s\" in section %s: a key must not begin with \"[\" or \";\" nor hold \"=\" or a line "
          "break.",
          kSectionClass, key.c_str(), name.c_str());
    }
    if (HasLineBreak(line->GetValue())) {
      QmException::ThrowFormatted("Cannot write the value of key \"%s\" in section %s: it holds a line break.",
                                  kSectionClass, key.c_str(), name.c_str());
    }
  }
}

void QmIniSection::Write(QmOutputStreamInterface& stream) try {
  if (!name_) {
    QmException::Throw("Cannot write a section which does not have a name.", kSectionClass);
  }
  // A section without lines writes nothing, neither its header nor its comments.
  if (lines_.empty()) {
    return;
  }
  // Checked before the first line goes out, so a refused section leaves nothing half written in
  // the stream.
  CheckWritable();
  stream.WriteLine(name_->c_str());
  for (size_t i = 0; i < lines_.size(); ++i) {
    WriteComments(stream, comments_[static_cast<int32_t>(i)]);
    // Keys are stored trimmed, so only values can need quotes.
    const QmIniLine& line = **(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    const std::string value(line.GetValue());
    std::string text(line.GetKey());
    text += '=';
    if (NeedsQuotes(value)) {
      text += '"';
      text += value;
      text += '"';
    } else {
      text += value;
    }
    stream.WriteLine(text.c_str());
  }
  WriteComments(stream, comments_.back());
  // The blank line sets the section apart from the next one; LoadSection skips it.
  stream.WriteLine("");
  modified_ = false;
}
QM_TRAIL("Write()", kSectionClass)

void QmIniSection::ReadBinary(QmInputStreamInterface& stream) try {
  lines_.clear();
  comments_.clear();
  comments_.emplace_back();
  // The name is stored exactly as read, without the brackets SetName would add. The old lines are
  // gone by now, so a failure later on leaves a partly read section.
  name_ = ReadText(stream);
  const int32_t count = stream.ReadLong();
  if (count < 0) {
    QmException::ThrowFormatted("Invalid number of lines (%d) in section %s", kSectionClass, count, name_->c_str());
  }
  for (int32_t i = 0; i < count; ++i) {
    auto line = std::make_unique<QmIniLine>();
    line->ReadBinary(stream);
    // InsertIniLine keeps the comment lists in step while the lines arrive, and gives each an
    // empty one.
    InsertIniLine(GetNumLines(), std::move(line));
  }
  loaded_ = true;
  modified_ = false;
}
QM_TRAIL("ReadBinary()", kSectionClass)

void QmIniSection::WriteBinary(QmOutputStreamInterface& stream) const try {
  // ReadBinary takes the parts in this same order: the name, the number of lines, then the key and
  // value of each line.
  stream.WriteCString(GetName());
  stream.WriteLong(GetNumLines());
  for (const QmIniLine* line : lines_) {
    line->WriteBinary(stream);
  }
}
QM_TRAIL("WriteBinary()", kSectionClass)
