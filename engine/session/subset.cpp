/*
 * Carries a selection statement, its display text and its type code between memory and two stored
 * forms, the binary session record and a section of the text form. The binary pair must keep one
 * field order and the text pair one set of keys. Both readers assign the members last, so input
 * that fails to read leaves the object as it was.
 */
#include "engine/session/subset.h"

#include "engine/matrix/counted_text.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_stream.h"

namespace {

constexpr const char* kClass = "TSubset";

}  // namespace

TSubset::TSubset(const char* statement, const char* display, int32_t type)
    : statement_(statement != nullptr ? statement : ""), display_(display != nullptr ? display : ""), type_(type) {}

void TSubset::Read(QmInputStreamInterface& stream) try {
  std::string statement = ReadCountedText(stream);
  std::string display = ReadCountedText(stream);
  type_ = stream.ReadLong();
  statement_ = std::move(statement);
  display_ = std::move(display);
}
QM_TRAIL_STD("Read(QmIO *pIO)", kClass)

void TSubset::Write(QmOutputStreamInterface& stream) const try {
  WriteCountedText(stream, statement_);
  WriteCountedText(stream, display_);
  stream.WriteLong(type_);
}
QM_TRAIL("Write(QmIO *pIO)", kClass)

void TSubset::ReadText(QmIniSection& section) try {
  TTextSection text(section, kClass);
  const int32_t type = text.Coded("Type", session_text::kSubsetTypes);
  const std::vector<std::string> lines = text.Lines("Line");
  std::vector<std::string> display;
  // Display1 and Display3 beside three statement lines give three entries, the second empty. A gap
  // within the statement's length does not end the reading; past that length the first missing or
  // empty key does.
  while (display.size() < lines.size() || text.Has("Display" + std::to_string(display.size() + 1))) {
    display.push_back(text.Text("Display" + std::to_string(display.size() + 1)));
  }
  type_ = type;
  statement_ = TTextSection::JoinLines(lines);
  display_ = TTextSection::JoinLines(display);
}
QM_TRAIL_STD("ReadText()", kClass)

void TSubset::WriteText(QmIniSection& section) const try {
  TTextSection text(section, kClass);
  text.SetCoded("Type", type_, session_text::kSubsetTypes);
  text.SetLines("Line", TTextSection::SplitLines(statement_));
  text.SetLines("Display", TTextSection::SplitLines(display_));
}
QM_TRAIL_STD("WriteText()", kClass)
