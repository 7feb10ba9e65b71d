// TObSubset: one selection statement of a session page, in the two forms a session keeps.
//
// The entered statement names variables as the dictionary shows them ({category.variable}) and values by their
// labels or as typed numbers and ranges; the converted statement names the stored field ({main.field} or
// {link.field}) and the stored values compressed into ranges, and is what the search runs. Line i of the converted
// statement converts line i of the entered one. The conversion is tied to one opened database: after it the subset
// remembers that database's ID, and a check against another database converts every line again.
//
// The conversion and the check (ob_subset.cpp, ob_subset_convert.cpp, ob_subset_verify.cpp) use no window: the
// program's pages and the engine's checks of merged variables and special cohorts (ValidateStatement below) share
// them. The page's read-only display box and the statement editor are the client's (TObSubsetUI), which reaches the
// box through the display callback.
//
// Conversion failures never throw: they return false and leave their text in GetMessage, in the full form for
// dialogs ("ALERT:\n\n..." or "ERROR:\n\n...") or, quiet, in the short forms "Error: ..." and "<v> value invalid".
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "library/core/qm_string.h"
#include "library/search/qm_search_statement.h"

class QmField;
class QmFormat;
class QmSearchLine;
class TObDatabase;
class TSession;
class TVarCounter;

class TObSubset {
 public:
  // The subset types in use (the numbers under which sessions store their subsets).
  static constexpr uint32_t kStandAlone = 0;
  static constexpr uint32_t kPopCaseSelection = 1;
  static constexpr uint32_t kCaseSelection = 2;
  static constexpr uint32_t kAgeSelection = 3;
  static constexpr uint32_t kSurvivalSelection = 4;
  static constexpr uint32_t kListingSelection = 5;
  static constexpr uint32_t kPersonSelection = 9;
  static constexpr uint32_t kSirSelection = 11;
  static constexpr uint32_t kSirEarlyExit = 12;

  TObSubset();
  TObSubset(const TObSubset&) = delete;
  TObSubset& operator=(const TObSubset&) = delete;
  ~TObSubset();

  // Stores database, type and flag, empties the message, parses both texts (one line per text line), forgets the
  // last conversion and shows the entered text.
  void SetStatements(TObDatabase* database, uint32_t type, const char* entered, const char* converted,
                     bool causeOfDeath);
  // Removes every line of both statements and blanks the display (the conversion's database ID stays).
  void Clear();
  // The editor's store: converts statement afresh; on success keeps a copy of it and its conversion, converted for
  // the database. The message (empty on success) is copied out in every case.
  bool StoreStatement(const QmSearchStatement& statement, QmString& message);
  // Sets up a stand-alone subset (type 0) and converts quietly; the message is copied out.
  bool ValidateStatement(TObDatabase* database, const char* entered, const char* converted, QmString& message);
  // Rewrites every line on a user-defined variable onto its base field, with the base variable's labels; true
  // when a line was rewritten, and the text is then the rewritten statement.
  bool ConvertUserVariables(TObDatabase* database, QmString& statement, QmString& message);
  // Checks every line against the database (reconverting unless converted for it) and records rejected variables
  // in the counter; true when the whole statement is valid. A failure leaves both statements unchanged.
  bool Verify(TObDatabase* database, TSession* session, TVarCounter* counter, bool named);
  // A variable the database does not know, accepted when the session defines it.
  bool AddVariableFromSession(const char* name, TVarCounter* counter, const char* usage);

  bool ConvertStatement(QmSearchStatement& entered, QmSearchStatement& converted);
  bool ConvertLine(QmSearchLine& entered, QmSearchLine& converted);
  bool ConvertLineToBinary(QmSearchLine& entered, QmSearchLine& converted, QmField& field, const QmFormat& format);
  bool ConvertLineFromBinary(QmSearchLine& entered, QmSearchLine& old, QmField& field, const QmFormat& format);
  bool IsConvertedFor() const noexcept;

  // The word that names the selection in messages ("Case", "Pop/Case", ...).
  const char* GetSelectionWord() const noexcept;

  QmSearchStatement& GetStatement() noexcept { return *entered_; }
  QmSearchStatement& GetConvertedStatement() noexcept { return *converted_; }
  TObDatabase* GetDatabase() const noexcept { return database_; }
  TSession* GetSession() const noexcept { return session_; }
  uint32_t GetType() const noexcept { return type_; }
  int32_t GetConvertedForId() const noexcept { return convertedFor_; }
  const QmString& GetMessage() const noexcept { return message_; }
  const QmString& GetTitle() const noexcept { return title_; }
  void SetTitle(const char* title) { title_ = title; }
  bool AllowNotEqual() const noexcept { return allowNotEqual_; }
  bool AllowEmpty() const noexcept { return allowEmpty_; }
  bool AllowHidden() const noexcept { return allowHidden_; }
  bool AllowSeveralLines() const noexcept { return allowSeveralLines_; }
  bool IsCauseOfDeath() const noexcept { return causeOfDeath_; }
  void SetAllowHidden(bool allow) noexcept { allowHidden_ = allow; }
  void SetFlags(bool allowNotEqual, bool allowEmpty, bool allowSeveralLines) noexcept;
  // What shows the entered text on the page (the page's read-only box); none: nothing is shown.
  void SetDisplay(std::function<void(const char*)> display) { display_ = std::move(display); }

 protected:
  // Shows the entered statement through the display.
  void ShowEntered();

 private:
  // Gives the converted statement one line per entered line: the missing ones as copies without values, and none
  // beyond the entered ones.
  static void PairStatements(QmSearchStatement& entered, QmSearchStatement& converted);
  // The statement's own syntax check (QmSearchStatement::Verify; an empty statement passes): raises the search's
  // exception.
  static void CheckSyntax(const QmSearchStatement& statement);
  // The typed-value rule: a typed value or range of the field, converted to stored numbers; false with the message.
  bool CheckTypedValue(const char* value, const QmFormat& format, int16_t conversion, int16_t offset, int16_t low,
                       int16_t high, QmString& stored);
  // Records a line that failed to convert in the counter.
  void RecordFailure(TVarCounter* counter, const char* name, const char* usage) const;

  uint32_t type_ = kStandAlone;
  std::unique_ptr<QmSearchStatement> entered_;
  std::unique_ptr<QmSearchStatement> converted_;
  TObDatabase* database_ = nullptr;
  TSession* session_ = nullptr;
  std::function<void(const char*)> display_;
  int32_t convertedFor_ = 0;
  bool quiet_ = false;
  QmString message_;
  QmString title_;
  bool allowNotEqual_ = true;
  bool allowEmpty_ = true;
  bool allowHidden_ = false;
  bool allowSeveralLines_ = true;
  bool causeOfDeath_ = false;
};

// A selection statement as a stand-alone subset validates it for a database.
struct TValidatedStatement {
  // Set when the statement had to be rebuilt from underlying values (the check still succeeded), or why it failed.
  QmString message;
  // The statement as entered, then its converted form; lines joined by CR LF, each line ended by CR LF.
  QmString statement;
  QmString converted;
};

// Sets a stand-alone subset up from the entered and converted texts and converts it quietly for the database;
// allowHidden lets the conversion use hidden fields. False when the statement cannot be used (texts that do not
// parse give "Error: " and the parser's message).
bool ValidateStatement(TObDatabase& database, const char* entered, const char* converted, bool allowHidden,
                       TValidatedStatement& result);
