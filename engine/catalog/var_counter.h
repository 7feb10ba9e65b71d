// TVarCounter: the collector of the variables a session uses while they are checked against a database. Each entry
// holds texts by position (0 the name, 1 the name through which it is used, 2 the check mark "check", 3 where it is
// used, 4 what is wrong with it, from 5 on the lines of its dictionary section as key "^" value) and a valid bit; a
// clear bit marks a rejected variable. The report turns the rejected variables into one message whose heading and
// trailer are templates filled with singular or plural words.
//
// With the helpers of the same family: the test of a new variable name, the record-type prefixes of variable names
// and the text form of a set of record numbers. GUI thread only; a counter is a local object of the checking code.
#pragma once

#include <cstdint>

#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"

class QmIniSection;
class QmSet;
class TWindow;

class TVarCounter {
 public:
  // Positions of an entry's texts.
  static constexpr int32_t kName = 0;
  static constexpr int32_t kUsedIn = 1;
  static constexpr int32_t kCheck = 2;
  static constexpr int32_t kUsage = 3;
  static constexpr int32_t kProblem = 4;
  static constexpr int32_t kFirstDictionaryLine = 5;

  explicit TVarCounter(const char* context = nullptr);

  // The first entry named exactly name; otherwise a new valid entry of the name and four empty texts.
  int16_t AddVariable(const char* name);
  // Adds or updates the entry of a variable with its texts; a problem rejects it. See the .cpp.
  int16_t AddVariableInfo(const char* name, const char* alternativeName, const char* usage, const char* problem,
                          QmIniSection* section, bool check);
  // The first entry named name, or (with another name) whose alternative name is the other name or the name, or
  // which is named the other name; -1 when none. Exact comparisons.
  int16_t FindVariable(const char* name, const char* otherName) const;

  int16_t GetNumVariables() const noexcept { return static_cast<int16_t>(entries_.size()); }
  int16_t GetNumRejected() const noexcept;
  // True for an index outside the entries.
  bool IsValid(int16_t n) const noexcept;
  // Nothing for an index outside the entries.
  void SetRejected(int16_t n, bool rejected) noexcept;

  // The texts of entry n (n must be an entry).
  const QmString& GetVariableName(int16_t n) const { return Text(n, kName); }
  const QmString& GetUsedIn(int16_t n) const { return Text(n, kUsedIn); }
  const QmString& GetUsage(int16_t n) const { return Text(n, kUsage); }
  const QmString& GetProblem(int16_t n) const { return Text(n, kProblem); }
  const QmVector<QmString>& GetEntry(int16_t n) const { return entries_[n]; }
  // "used-in name [used in name]" or the name, then " <usage>" when there is one.
  QmString& GetDisplayText(QmString& text, int16_t n) const;
  // "name [used-in name]" or the name, then " <usage>" when there is one.
  QmString& GetListText(QmString& text, int16_t n) const;

  // Shows the rejected variables (every variable when none is rejected) by kind: 1 and 2 a Yes/No box (1 for Yes),
  // 3 to 6 the warning box with a do-not-show-again check, 7 and above the rejected-variable dialog, any other kind
  // an OK box (1). With no entries nothing is shown and the result is 1. A Yes (6) counts as 1.
  int16_t ReportRejected(TWindow* parent, const char* caption, int16_t kind, bool displayForm);
  // The text the report shows for a kind from 0 to 6: the heading, the rejected variables (every variable when none
  // is rejected; by display text or by list text), the trailer. Fills the heading's and trailer's markers in place,
  // as the report does.
  QmString ReportText(int16_t kind, bool displayForm);

  const QmString& GetContext() const noexcept { return context_; }
  // The usage text of the problems recorded from now on (a caller checking several statements names each).
  void SetContext(const char* context) { context_ = context; }
  bool HasDictionaryLines() const noexcept { return hasDictionaryLines_; }
  bool HasUsage() const noexcept { return hasUsage_; }
  // The message's parts, set by the code that fills the counter: templates whose markers "<x>" the report fills.
  QmString& Heading() noexcept { return heading_; }
  QmString& Trailer() noexcept { return trailer_; }
  QmString& HelpText() noexcept { return helpText_; }
  const QmString& GetHeading() const noexcept { return heading_; }
  const QmString& GetTrailer() const noexcept { return trailer_; }

 private:
  const QmString& Text(int16_t n, int32_t position) const { return entries_[n][position]; }
  int16_t Append(const char* name, bool valid);
  void AppendSectionLines(int16_t n, QmIniSection& section);
  // Fills the markers of a template; counts in lineCount the newlines examined outside markers.
  void FillTemplate(QmString& text, bool singular, bool& indent, int32_t& lineCount) const;
  // Fills the heading (with "ALERT:" and a blank line in front for the kinds below 3) and the trailer; answers the
  // newlines counted, and in indent whether the rows are indented.
  int32_t FillTemplates(int16_t kind, bool& indent);

  QmVector<QmVector<QmString>> entries_;
  QmVector<bool> valid_;
  QmString context_;
  bool hasDictionaryLines_ = false;
  bool hasUsage_ = false;
  QmString heading_;
  QmString trailer_;
  QmString helpText_;
};

// Short form (variable names): none of "'.=~[]" and at most 41 characters; long form (grouping names): none of
// "'=~[]" and at most 60 characters. An empty name passes.
bool IsValidVariableName(const char* name, bool longForm);

// An alert as a counter's problem text: without its "ALERT:\n\n", every line break one blank, every tab two.
QmString AlertProblemText(QmString alert);

// The record types that a prefix of a variable name stands for.
constexpr int32_t kIndexRecordType = 1;
constexpr int32_t kFirstEventRecordType = 3;

// With strip: "Index Record." in front of the name is removed and sets the record type to 1, else "First Event."
// is removed and sets it to 3. Without: record type 1 or 3 puts its prefix in front. Returns the name's text.
const char* ConvertVarPrefix(QmString& name, int32_t& recordType, bool strip);

// To text: appends to text the runs of records present in the set (records 1 to M), "a" or "a-b", separated by ","
// (with a "," in front when text was not empty); a text still empty is then "1-" and M. From text: empties the set
// and selects every record of the ","-separated items "a" or "a-b" that lies in 1 to M. Returns the text.
const char* ConvertSetText(QmSet& set, QmString& text, bool toText);
