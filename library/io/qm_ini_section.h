// One section of an ini document: an ordered list of key/value lines (QmIniLine) with the comment lines that stood
// before each of them, under a name written with its brackets ("[FileInfo]").
//
// The text form. A line ends at LF or CR LF, the last one also at a lone CR (some editors end a text so) or at the
// end of the file; a CR that another byte follows raises. Every line is trimmed of the bytes 1 to 32 at both ends
// before it is looked at; a line that
// begins with "[" ends a section's body; empty lines are dropped; a line that begins with ";" is a comment (the ";"
// removed, the rest kept as it is); any other line is "key=value", split at the first "=" with both sides trimmed,
// and a value of two or more characters that begins and ends with a double quote loses those two quotes. Written,
// every line ends in CR LF, a key or value that the reading rules would change is put between double quotes, and
// one empty line follows each section; a section without lines is not written at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/io/qm_io_interface.h"

class QmIniLine {
 public:
  // With a text, SetLine(text); without one, neither key nor value.
  explicit QmIniLine(const char* text = nullptr);
  QmIniLine(const char* key, const char* value);
  QmIniLine(const QmIniLine& other);
  QmIniLine& operator=(const QmIniLine& other);
  virtual ~QmIniLine() = default;

  virtual std::unique_ptr<QmIniLine> Clone() const;
  void Copy(const QmIniLine& other);

  // A missing key or value reads as an empty text.
  const char* GetKey() const noexcept { return key_ ? key_->c_str() : ""; }
  const char* GetValue() const noexcept { return value_ ? value_->c_str() : ""; }
  // Stores the key trimmed (a null text gives an empty key).
  void SetKey(const char* text);
  // Stores the value as it is.
  void SetValue(const char* text);
  // "key=value": the key trimmed, the value untrimmed; without "=" the whole text is the key and the value stays.
  void SetLine(const char* text);

  // Key and value as counted texts (a missing one is the null text).
  void ReadBinary(QmInputStreamInterface& stream);
  void WriteBinary(QmOutputStreamInterface& stream) const;

 private:
  std::optional<std::string> key_;
  std::optional<std::string> value_;
};

class QmIniSection {
 public:
  // An empty section; with a name, SetName(name). It starts unmodified and not loaded.
  explicit QmIniSection(const char* name = nullptr);
  QmIniSection(const QmIniSection& other);
  QmIniSection& operator=(const QmIniSection& other);
  virtual ~QmIniSection() = default;

  virtual std::unique_ptr<QmIniSection> Clone() const;

  // The name with its brackets, or null for a section without a name.
  const char* GetName() const noexcept { return name_ ? name_->c_str() : nullptr; }
  // A name that begins with "[" is kept as it is, any other gets brackets.
  void SetName(const char* text);

  int32_t GetNumLines() const noexcept { return static_cast<int32_t>(lines_.size()); }
  QmIniLine& GetLine(int32_t index);
  // The index of the first line whose key equals key ignoring ASCII case, or -1.
  int32_t FindKey(const char* key) const;

  // The first matching line's value, or defaultValue (null counts as empty); an empty stored value is returned as
  // it is. The text lives in the section and is overwritten by the next lookup.
  const char* GetString(const char* key, const char* defaultValue);
  // The same text copied into buffer: at most size - 1 bytes, the rest zero-filled. Returns buffer.
  char* GetString(const char* key, const char* defaultValue, char* buffer, int32_t size);
  // An empty value gives defaultValue. A trimmed value of minus signs and digits only gives its leading number (0
  // when it has none); "0x" followed by hexadecimal digits gives that number; anything else gives defaultValue. A
  // number outside 32 bits raises.
  int32_t GetInt(const char* key, int32_t defaultValue);
  // An empty value gives defaultValue; "true" or "yes" in any case, or a leading number equal to 1 ("1", "01",
  // "+1", "1x"), is true; anything else false.
  bool GetBool(const char* key, bool defaultValue);
  // Clears size bytes of buffer, then fills them from pairs of the hexadecimal digits 0-9 and A-F, or, when the
  // value is absent or empty, fills size - 1 bytes with fill.
  void GetBinaryString(const char* key, void* buffer, uint16_t size, char fill);

  // An absent key gets a new line when the value is not empty; a present one (the first) gets the value, or loses
  // its line when the value is empty (its comments then stand before the next line). Null key or value: nothing.
  void SetString(const char* key, const char* value);
  void SetInt(const char* key, int32_t value);
  void SetBool(const char* key, bool value);
  // Each byte as two upper-case hexadecimal digits; a count of 0 deletes the key.
  void SetBinaryString(const char* key, const void* bytes, uint16_t count);

  // Appends a line made by QmIniLine(text); a null or empty text does nothing.
  void AddLine(const char* text);
  void AddLine(const char* key, const char* value);
  // Takes the line and inserts it before line lineNumber (0 to the number of lines).
  void InsertIniLine(int32_t lineNumber, std::unique_ptr<QmIniLine> line);
  // Deletes every line and every comment.
  void ClearSection();

  // Reads the body that follows the file's current position, up to the next line that begins with "[" (the file is
  // left at that line) or the end of the file.
  void LoadSection(QmIOInterface& file);
  // Reads the line of the text form that begins at the file's position into text, without its line end. Returns the
  // number of bytes taken, the line end included; 0 at the end of the file. A return character that no newline
  // follows raises "Return character not followed by newline; unknown end of line type" after where the line stands:
  // its key and the section given, or the line as far as it was read ("the line "[Data"").
  static uint32_t ReadTextLine(QmIOInterface& file, QmString& text, const char* section = nullptr);
  // The text form; a line the reading rules could not give back (a line break in a key or value, a key that begins
  // with "[" or ";" or holds "=", a name that is not a header) raises before anything of the section is written.
  void Write(QmOutputStreamInterface& stream);
  // The stream form: name, line count, lines; comments are not part of it.
  void ReadBinary(QmInputStreamInterface& stream);
  void WriteBinary(QmOutputStreamInterface& stream) const;

  bool GetIsLoaded() const noexcept { return loaded_; }
  void SetIsLoaded(bool loaded) noexcept { loaded_ = loaded; }
  // Set by every change, cleared by loading and writing; only informational.
  bool GetIsModified() const noexcept { return modified_; }

 private:
  const char* LookUp(const char* key, const char* defaultValue);
  void DeleteLine(int32_t index);
  void CheckWritable() const;

  QmPointerVector<QmIniLine> lines_;
  // Group i holds the comments before line i; the last group those after the last line.
  QmVector<QmVector<QmString>> comments_;
  std::optional<std::string> name_;
  std::string valueBuffer_;
  bool modified_ = false;
  bool loaded_ = false;
};
