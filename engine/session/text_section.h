// TTextSection: the typed values of one section of a session's text form, the forms of session_text_keys.h;
// TTextDocument: the sections of the document by name.
//
// Writing an empty text writes nothing, so an empty value reads back as a missing one. Reading a missing key gives
// an empty text, 0 or false, except a coded value, which must hold a blank with its code before it, the code one
// that its list allows. A value that is not of its form, an empty number or flag included, raises "Invalid File -
// ..." naming the key, its section, the value and the form; so does a key given twice in a section, and a section
// given twice in the document. Reading looks keys up in an index of the section made at the first use, and sections
// up in an index of the document, so that a document of many lines and sections reads in linear time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/session/session_text_keys.h"
#include "library/io/qm_ini_section.h"

class QmException;
class QmIniFile;

class TTextDocument {
 public:
  // A section name given twice raises.
  explicit TTextDocument(QmIniFile& document);

  // The first section of that name (letter case aside), or null.
  QmIniSection* Find(const std::string& name);

 private:
  QmIniFile& document_;
  std::unordered_map<std::string, int32_t> indexes_;
};

class TTextSection {
 public:
  // className is the raising class of what the section raises.
  TTextSection(QmIniSection& section, const char* className) : section_(section), className_(className) {}

  void SetText(const std::string& key, const std::string& value);
  void SetInteger(const std::string& key, int32_t value);
  void SetFlag(const std::string& key, bool value);
  // Six decimals.
  void SetReal(const std::string& key, double value);
  // A code that the list does not allow raises: reading would refuse it.
  void SetCoded(const std::string& key, int32_t code, const session_text::CodeList& list);
  // The lines as prefix + "1", prefix + "2" ...; empty lines are left out, since an empty value would end the lines
  // read back.
  void SetLines(const std::string& prefix, const std::vector<std::string>& lines);

  // The value; empty when missing.
  std::string Text(const std::string& key);
  // The key is present with a value that is not empty.
  bool Has(const std::string& key);
  // A whole number: a minus sign and decimal digits, or "0x" and hexadecimal digits (blanks around it aside), within
  // 32 bits; defaultValue when missing. A value of any other form, the empty one included, raises.
  int32_t Integer(const std::string& key, int32_t defaultValue = 0);
  // The same, within 16 bits.
  int16_t Short(const std::string& key);
  // "true", "yes" or 1, "false", "no" or 0 (letter case aside); false when missing. Any other value raises.
  bool Flag(const std::string& key);
  // A decimal number (digits with one ".", an exponent, a sign); 0 when missing. Any other value raises.
  double Real(const std::string& key);
  // The whole decimal number before the first blank.
  int32_t Coded(const std::string& key);
  // The same, one of the codes the list allows (0 to its count less 1).
  int32_t Coded(const std::string& key, const session_text::CodeList& list);
  // A whole number as Integer reads it, or a flag word as Flag reads it (1 or 0); 0 when missing.
  int32_t IntegerOrFlag(const std::string& key);
  // The whole decimal number before the first blank, or the whole value when it holds no blank; 0 when missing.
  int32_t Bits(const std::string& key);
  // The values of prefix + "1", prefix + "2" ... up to the first missing or empty one.
  std::vector<std::string> Lines(const std::string& prefix);
  // The text cut at each line end (CR LF or LF).
  static std::vector<std::string> SplitLines(const std::string& text);
  // The lines with CR LF between them.
  static std::string JoinLines(const std::vector<std::string>& lines);

  // number, a part of the value of key, as a whole decimal number; anything else raises RaiseInvalid with expected.
  int32_t WholeNumber(const std::string& key, const std::string& value, const std::string& number,
                      const char* expected) const;
  [[noreturn]] void RaiseInvalid(const std::string& key, const std::string& value, const char* expected) const;
  // The refusal of a value, in one sentence: "Invalid File - "<key>" in section [<section>] is not <expected>:
  // "<value>"" (the value quoted up to 80 characters). The checks of a session's values raise it too, for the
  // binary record as for the text form, naming each value by the text form's section and key.
  [[noreturn]] static void RaiseInvalid(const char* className, const std::string& section, const std::string& key,
                                        const std::string& value, const std::string& expected);
  // A failure's message as a refusal gives it for its reason: its first line, without a final period.
  static std::string Reason(const QmException& failure);
  // The sentence of RaiseInvalid.
  static std::string InvalidText(const std::string& section, const std::string& key, const std::string& value,
                                 const std::string& expected);
  // The section's name in brackets.
  std::string Name() const;

 private:
  // The value of the key's line, or null. Building the index raises for a key given twice.
  const std::string* Find(const std::string& key);

  QmIniSection& section_;
  const char* className_;
  // The values of the section's keys in lower case; made again after a change.
  std::optional<std::unordered_map<std::string, std::string>> values_;
};
