// TSubset: one selection statement of a session with its subset type.
//
// Binary form (inside the session record): Statement and Display as counted texts, then the type (32-bit).
// Text form (one section of the session's text form): "Type" as a coded value, the statement's lines as "Line"1,
// "Line"2 ... and the display text's as "Display"1, "Display"2 ....
#pragma once

#include <cstdint>
#include <string>

class QmIniSection;
class QmInputStreamInterface;
class QmOutputStreamInterface;

class TSubset {
 public:
  // Subset type codes; kAny is used only by queries.
  enum Type : int32_t {
    kAny = 0,
    kPrimary = 1,
    kSecondary = 2,
    kAge = 3,
    kSurvival = 4,
    kCaseList = 5,
    kStdPrimary = 6,
    kStdSecondary = 7,
    kStdAge = 8,
    kPersonSpecific = 9,
    kUnknownCod = 10,
    kMpSir = 11,
    kSirExit = 12,
    kPrevSurvival = 13,
    // The diagnosis years of a survival session's period analysis.
    kPeriodYears = 14,
  };

  explicit TSubset(const char* statement = nullptr, const char* display = nullptr, int32_t type = kSurvival);

  // The statement, the display text and the type.
  void Copy(const TSubset& other) { *this = other; }
  // The selection statement, its lines separated by CR LF.
  const char* GetStatement() const noexcept { return statement_.c_str(); }
  void SetStatement(const char* text) { statement_ = text != nullptr ? text : ""; }
  // The text shown for it, lines likewise.
  const char* GetDisplay() const noexcept { return display_.c_str(); }
  void SetDisplay(const char* text) { display_ = text != nullptr ? text : ""; }
  int32_t GetType() const noexcept { return type_; }
  void SetType(int32_t type) noexcept { type_ = type; }

  void Read(QmInputStreamInterface& stream);
  void Write(QmOutputStreamInterface& stream) const;
  // Reading joins the lines with CR LF; the display text has a line for each statement line (empty when missing)
  // and any further ones present.
  void ReadText(QmIniSection& section);
  void WriteText(QmIniSection& section) const;

 private:
  std::string statement_;
  std::string display_;
  int32_t type_ = kSurvival;
};
