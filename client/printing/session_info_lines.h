// TSessionInfoLines: a session's settings turned into the labelled lines of the session-information pages. The head
// (session type, suggested citations, database) comes first, then one list per session kind: rate and frequency
// (also the referent-rate session of an MP-SIR session, on a page of its own), survival, MP-SIR, limited-duration
// prevalence and case listing, built from shared pieces: selection statements, table variables, selection flags,
// person selection, the definitions of user-defined variables and the MP-SIR events. Every line goes through the
// page builder, so page breaks, wrapping and the " (cont'd)" labels apply throughout.
//
// Statistic names are the strings 6000 + statistic code, month abbreviations 6299 + month (6300 "Jan"); library
// exceptions of the session, the statement parser and the event set are not caught here.
#pragma once

#include <string>

#include "client/printing/session_info_pages.h"
#include "library/core/qm_string.h"

class TSession;
class TSessionVar;
class TVarCounter;

class TSessionInfoLines {
 public:
  // softwareCitation: the program's citation; printUserVarDefs: the preference that lets the definitions of the
  // user-defined variables be printed.
  TSessionInfoLines(TSessionInfoPages& pages, const TSession& session, std::string softwareCitation,
                    bool printUserVarDefs);

  // The head, then the lines of the session's kind.
  void AddSessionInfo();

  void AddCaseListingSessionInfo();
  void AddRateSessionInfo();
  void AddSurvivalSessionInfo();
  void AddSIRSessionInfo();
  void AddPrevalenceSessionInfo();

 private:
  // The lines of another session (the referent-rate session of an MP-SIR session) on the same pages.
  TSessionInfoLines(const TSessionInfoLines& owner, const TSession& session);

  void AddHead();
  // The database citation and the database of a session.
  void AddDataLines(const TSession& session);
  // The selection statement of the first subset of a type, one labelled line per statement line.
  void AddSubsetLines(int subsetType, const std::string& label, bool first, bool fromRateSession);
  // The variables of one dimension in level order; recordSelector picks the record types of dimension 5.
  void AddVariableLines(int dimension, const std::string& label, bool recordSelector, bool first);
  // Appends text to list (after ", ") when the selection-flag bit is set.
  void AddSelectionFlag(std::string& list, int bit, const char* text) const;
  // The flags 64 "Known Age", 1024 "Male or Female Sex" and 2048 "Cases in Limited-Use Database".
  void AddStandardFlags(std::string& list) const;
  void AddPersonSelection();
  void AddUserDefinitions();
  void AddUserDefinition(const TSessionVar& variable);
  void AddDefinitionValues(const TSessionVar& variable);
  void AddEventLines();

  // The rate lines' parts.
  void AddRateStatistic();
  void AddRateSelection();
  void AddRateOutput();
  // The survival lines' parts.
  void AddSurvivalSelection();
  void AddSurvivalTable();
  void AddSurvivalParameters();
  std::string SurvivalDisplayText() const;
  void AddSurvivalOutput();
  // The MP-SIR lines' parts.
  void AddSirRates();
  void AddSirSelection();
  void AddSirParameters();
  void AddSirEvents();
  void AddSirStatistics();
  void AddSirTable();
  void AddSirOutput();
  void AddRateSessionPage();
  // The prevalence lines' parts.
  void AddPrevalenceStatistic();
  void AddPrevalenceOutput();

  // Shared line forms.
  void Blank();
  void Heading(const std::string& text);
  void Item(const std::string& label, const std::string& value);
  // A further line of an item: its label shows, with " (cont'd)", only when the line opens a page.
  void Continued(const std::string& label, const std::string& value, char valueCode = kValueCode);
  void AddTitles();
  // A blank line, the heading, then "Page:", "Row:", "Column:" for the three dimensions given.
  void AddTableDimensions(const char* heading, int page, int row, int column);
  bool AnyVariables(int page, int row, int column) const;
  // A label "first~second~more..." as "first:  second", each further part on its own line after four spaces, list
  // entries under the continued label.
  void AddSplitLabel(const std::string& label, const char* text);
  // The title lines less a last empty one.
  int PrintedTitleLines() const;
  // "<n> decimal place (default)" or "... places (default)".
  std::string PrecisionText(int parameter) const;
  // The name of the statistic (string 6000 + code).
  std::string StatisticName() const;
  // "Mon year" from a month and a year parameter.
  std::string MonthYear(int monthParameter, int yearParameter) const;
  // "fewer than n <what>" and "a population of less than m", joined by " or ", for the set flags.
  std::string SuppressionText(int countFlag, int count, const char* what, int populationFlag, int population) const;
  std::string SpecialString(int index) const;
  std::string SpecialVariable(int index) const;
  bool IsSet(int parameter) const;
  int Int(int parameter) const;
  bool HasVariables(int dimension) const;
  const TSessionVar* FirstVariableOfType(int type) const;

  TSessionInfoPages& pages_;
  const TSession& session_;
  std::string softwareCitation_;
  bool printUserVarDefs_;
};
