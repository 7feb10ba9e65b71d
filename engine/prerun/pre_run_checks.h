// The checks a session passes on the program's Execute road after its pages stored it and before its job starts, in
// one home that the session dialogs and run-session both call: the kind's own checks (what its calculation cannot
// compute, or would give misleading figures for) and the database's rules of the variables a session must or must
// not use. A check refuses, asks or tells through the answers it is given; a question's Yes mends the session as the
// question says, and so does a notice that says what it changed.
//
// The session dialogs show each box as their kind does (its caption, form and tab); run-session refuses in one line
// that names where the session holds what the box is about, answers every question Yes and states the questions and
// notices on its standard error, so that a saved session runs, or is refused, alike in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/session/session_refusal.h"

class TObDatabase;
class TSession;

// Where a session's text form holds what a box is about: a bracketed section ("[Var2]", "[Flags]") and a key
// ("Dimension"). A rule of the database names its own section of database.ini ("[DB1000] of database.ini").
struct TSessionPlace {
  std::string section;
  std::string key;

  bool operator==(const TSessionPlace&) const = default;
};

// What a check changed in the session that a page of the dialog also shows, so that the page shows it too.
enum class TPreRunMend : uint8_t {
  kNone,
  kPercentagesOff,  // the statistic's percentages turned off
  kEstimateYears,   // the period estimate years (special string 62) rewritten
  kRateRatiosOff,   // the rate ratios turned off
};

// One box of the checks, as the session dialogs show it.
struct TPreRunBox {
  enum class TForm : uint8_t {
    kAlert,           // OK, with the exclamation icon
    kStop,            // OK, with the stop icon
    kQuestion,        // Yes and No, with the exclamation icon; Yes goes on
    kReportQuestion,  // Yes and No, with the question icon (a list of variables that asks); Yes goes on
    kWarning,         // the warning box without its do-not-show-again check; OK goes on
    kRepeatWarning,   // the warning box with the check, which switches it off under warningName; OK goes on
  };

  TForm form = TForm::kAlert;
  std::string caption = "Execute";
  std::string text;
  // The warning boxes' link to a help topic, the name a repeat warning is switched off under, and whether they offer
  // Cancel.
  std::string helpTopic;
  std::string warningName;
  bool cancel = false;
  // The tab the dialog selects, before the box is shown or, with settingAfterBox, after it.
  TRefusedSetting setting = TRefusedSetting::kNone;
  bool settingAfterBox = false;
  // Where the session holds what the box is about, in the order the box names them.
  std::vector<TSessionPlace> places;
  // A refusal of one value that the session readers state in their own sentence (naming section, key and value):
  // what a run states instead of the box's words.
  std::string sentence;
  TPreRunMend mend = TPreRunMend::kNone;
};

// What shows the boxes and answers them.
class TPreRunAnswers {
 public:
  virtual ~TPreRunAnswers() = default;

  // A refusal: the checks answer false once it is shown.
  virtual void Refuse(const TPreRunBox& box) = 0;
  // A question (Yes and No) or a warning (OK, and Cancel when it offers it): true goes on.
  virtual bool Ask(const TPreRunBox& box) = 0;
  // A notice that asks nothing; the checks go on.
  virtual void Tell(const TPreRunBox& box) = 0;
};

// The answers of a run that nobody watches: a refusal is raised as the library's exception in its line (PreRunLine),
// every question is answered Yes and every notice taken.
class TUnwatchedAnswers : public TPreRunAnswers {
 public:
  void Refuse(const TPreRunBox& box) override;
  bool Ask(const TPreRunBox&) override { return true; }
  void Tell(const TPreRunBox&) override {}
};

// The kind's pre-run checks of the session in the kind's order, up to the first refusal or No; the session is mended
// as each Yes and each notice says. False when the run may not go on. Library exceptions pass through.
bool CheckKindBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);

// The database's rules of the variables a session uses: the variables whose dictionary text warns, those the
// database requires (all of one list, at least one of another) and those a case listing may not use.
bool CheckDatabaseRequirements(const TSession& session, TObDatabase& database, TPreRunAnswers& answers);

// Both, in the order of the Execute road.
bool CheckSessionBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers);

// A box in one line, as run-session states it: the readers' sentence when the box has one; otherwise the box's words
// (without a leading header line such as "ALERT:", "ERROR" or "WARNING!", every line break and tab one blank) followed
// by the places in parentheses ("... ("Dimension" in section [Var2])"; several joined by "; ").
std::string PreRunLine(const TPreRunBox& box);
