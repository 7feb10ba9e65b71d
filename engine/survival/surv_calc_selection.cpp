// The survival calculation's selections: the statement lines in report order (the session's own selections, the
// standard selections, the expected-rate exclusions, the internal exclusions), the vital-status statements, the
// subsetting of each case file with the cumulative count of every line, and the "Case Exclusion Counts" report.
#include <string>

#include "engine/calc/number_text.h"
#include "engine/session/session_parameters.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
// The width of a report line's label and the lines a user selection's label keeps.
constexpr size_t kLabelWidth = 60;
constexpr int32_t kUserLabelLines = 5;
constexpr const char* kLineEnd = "\r\n";

// One row ties a bit of a session parameter to the report line it adds: specialString and token go
// to GetSpecialSubset for the search statement, and label is the printed text. The order of the
// rows is the order in which the searches run and the report lists them.
struct StandardSelection {
  int32_t parameter;
  uint16_t bit;
  int32_t specialString;
  int32_t token;
  const char* label;
};

// After the primaries' line (later primaries, else multiple primaries, of
// survival_parameters::kSurvivalSelections).
constexpr StandardSelection kStandardSelections[] = {
    {survival_parameters::kSurvivalSelections, kReportingSourceBit, kReportSourceVar, 2,
     "Exclude death certificate or autopsy cases"},
    {survival_parameters::kSurvivalSelections, survival_selection::kMicroscopicBit, kMicroscopicConfirmationVar, 2,
     "Select only microscopically confirmed"},
    {survival_parameters::kSurvivalSelections, survival_selection::kActiveFollowBit, kActiveFollowUpVar, 2,
     "Select only actively followed"},
    {survival_parameters::kSurvivalSelections, kMalignantBit, kTumorBehaviorVar, 2, "Select only malignant cancers"},
    {session_parameters::kGeneralStandardSelections, kSexBit, kSexSelectionVar, 2, "Select only male or female"},
    {session_parameters::kGeneralStandardSelections, kKnownAgeBit, kAgeSelectionVar, 2, "Select only known age"},
    {session_parameters::kGeneralStandardSelections, kLimitedUseBit, kPublicCasesSelectionVar, 2,
     "Select only Cases in Limited-Use Database"},
};

// Gives the part of a special string before its first '~', so "X~1~2" gives "X". Without a '~',
// find returns npos and substr keeps the whole text.
std::string Variable(const TSession& session, int32_t index) {
  const std::string text = session.GetSpecialString(index);
  return text.substr(0, text.find('~'));
}

// Wraps a report label at 60 characters: a line break after the last blank or comma of the line's first 61
// characters (never at its first), else after the 61st; the blanks that would start the next line go. A user
// selection's label keeps five lines and then "...  (see Session Printout)".
std::string SplitExclStmt(std::string text, int32_t type) {
  // The closing line break is part of the result: WriteExclCounts drops the last two characters
  // unconditionally before it indents the label.
  if (text.size() < 2 || text.compare(text.size() - 2, 2, kLineEnd) != 0) {
    text += kLineEnd;
  }
  size_t start = 0;
  int32_t lines = 0;
  while (text.size() - start > kLabelWidth) {
    ++lines;
    const size_t next = text.find(kLineEnd, start);
    // A break already inside the width is kept and only starts the next line: with one at offset
    // 20, start moves to 22. It still counts as a line towards the user selection's limit.
    if (next != std::string::npos && next - start < kLabelWidth) {
      start = next + 2;
    } else {
      size_t cut = start + kLabelWidth;
      for (size_t i = start + kLabelWidth; i > start; --i) {
        if (text[i] == ' ' || text[i] == ',') {
          cut = i;
          break;
        }
      }
      text.insert(cut + 1, kLineEnd);
      // Skips the cut character and the two characters of the new break: a blank at 55 puts the
      // break at 56 and 57, and the next line starts at 58.
      start = cut + 3;
      text.erase(start, text.find_first_not_of(' ', start) == std::string::npos
                            ? std::string::npos
                            : text.find_first_not_of(' ', start) - start);
    }
    // Text after the fifth line is dropped and the notice becomes the sixth. The notice ends with
    // a line break of its own, since resize has removed the label's closing one.
    if (type == SurvStmtLine::kUserSelection && lines == kUserLabelLines) {
      text.resize(start);
      text += "...  (see Session Printout)\r\n";
      break;
    }
  }
  return text;
}

// The 10 matches the ten dashes over each number column in WriteExclCounts.
std::string Padded(int32_t value) {
  return FormatCount(value, 10, ' ', true).GetCString();
}

}  // namespace

// Starts a new list, so earlier lines and their counts are gone. The order of the AddStmt calls
// matters twice: SubsetCaseFile narrows the selection in that order, and WriteExclCounts takes
// each line's exclusions as the difference from the line before.
void SurvCalc::SetupCaseSelectionArray() try {
  stmts_ = std::make_unique<SurvStmts>();
  if (const TSubset* user = session_.GetSubset(TSubset::kSurvival, 0)) {
    stmts_->AddStmt(user->GetStatement(), user->GetDisplay(), SurvStmtLine::kUserSelection, -1);
  }
  // The period's years go in as a user selection, so they fall under the same report heading and
  // the same limit on label lines.
  if (IsPeriodMethod()) {
    if (const TSubset* period = session_.GetSubset(TSubset::kPeriodYears, 0)) {
      stmts_->AddStmt(period->GetStatement(), period->GetDisplay(), SurvStmtLine::kUserSelection, -1);
    }
  }
  const auto standard = [this](int32_t specialString, int32_t token, const char* label, int32_t type) {
    QmString statement;
    session_.GetSpecialSubset(specialString, statement, token);
    stmts_->AddStmt(statement.GetCString(), label, type, -1);
  };
  const auto std = static_cast<uint16_t>(IntParameter(survival_parameters::kSurvivalSelections));
  // The two choices exclude each other: with both bits set only the later-primaries line is added.
  // Both read the same special string and differ in the token, 2 or 3.
  if ((std & survival_selection::kLaterPrimariesBit) != 0) {
    standard(kRecordSequenceVar, 2, "Exclude second or later primaries", SurvStmtLine::kStandardSelection);
  } else if ((std & survival_selection::kMultiplePrimariesBit) != 0) {
    standard(kRecordSequenceVar, 3, "Exclude all cases with multiple primaries", SurvStmtLine::kStandardSelection);
  }
  for (const StandardSelection& selection : kStandardSelections) {
    // The rows draw on two different session parameters, so the parameter is read for each row
    // instead of reusing std.
    if ((static_cast<uint16_t>(IntParameter(selection.parameter)) & selection.bit) != 0) {
      standard(selection.specialString, selection.token, selection.label, SurvStmtLine::kStandardSelection);
    }
  }
  if ((std & survival_selection::kAgeNotFoundBit) != 0) {
    standard(kAgeVar, 2, "Exclude age values not in expected rate table", SurvStmtLine::kExpectedRateExclusion);
  }
  if ((std & (survival_selection::kOtherNotFoundBit | survival_selection::kOldOtherNotFoundBit)) != 0) {
    SetupOtherExpRateVarStmt();
  }
  // These two statements are built here from the variable's name and a fixed range: for a special
  // string starting "X~" the first is "{X}=1-250".
  if ((std & survival_selection::kInvalidYearBit) != 0) {
    stmts_->AddStmt(("{" + Variable(session_, kAgeCalcYearVar) + "}=1-250").c_str(), "Exclude Invalid Age Year",
                    SurvStmtLine::kExpectedRateExclusion, -1);
    stmts_->AddStmt(("{" + Variable(session_, kAgeCalcMonthVar) + "}=1-12").c_str(), "Exclude Invalid Age Month",
                    SurvStmtLine::kExpectedRateExclusion, -1);
  }
  // These lines must come last, because the report subtracts their counts from the number left by
  // the last searched line.
  SetupInternalExclusions();
}
QM_TRAIL("SetupCaseSelectionArray()", kClassName)

void SurvCalc::SetupOtherExpRateVarStmt() try {
  for (int16_t i = 0; i < GetNumOtherExpRateVars(); ++i) {
    QmString statement;
    session_.GetSpecialSubset(kOtherRateVars[i], statement, 2);
    const std::string label = "Exclude " + Variable(session_, kOtherRateVars[i]) + " values not in expected rate table";
    stmts_->AddStmt(statement.GetCString(), label.c_str(), SurvStmtLine::kExpectedRateExclusion, -1);
  }
}
QM_TRAIL("SetupOtherExpRateVarStmt()", kClassName)

void SurvCalc::SetupInternalExclusions() try {
  // The statements are empty because no search runs for these lines; their counts are added by
  // position. The order must therefore agree with the exclusion constants, such as
  // kInvalidVitalStatus in SubsetCaseFile and kUnknownCause in WriteExclCounts.
  for (const char* label : {"Invalid vital status", "Calculation dates invalid", "Unknown/Missing Cause of Death",
                            "Alive with no survival time"}) {
    stmts_->AddStmt("", label, SurvStmtLine::kCalculationExclusion, -1);
  }
  // At most one of these lines is added, and either takes the fifth place among the calculation
  // exclusions.
  if (IntParameter(session_parameters::kStatistic) == kCauseSpecificSurvival) {
    stmts_->AddStmt("", "Dead due to Other Causes with no survival time", SurvStmtLine::kCalculationExclusion, -1);
  } else if (separateAgeDate_) {
    stmts_->AddStmt("", "Invalid age", SurvStmtLine::kCalculationExclusion, -1);
  }
}
QM_TRAIL("SetupInternalExclusions()", kClassName)

void SurvCalc::SetupVitalStatusSelection() try {
  const char* text = session_.GetSpecialString(kVitalStatusVar);
  QmStringTokenizer tokens(text, "~");
  // The string must hold exactly a variable, its alive value and its dead value: "V~1~4" gives
  // "{V}=1" for alive and "{V}=4" for dead, and the known-status statement accepts either.
  if (tokens.GetNumRemainingTokens() != 3) {
    QmException::Throw("Bad Alive/Dead values in Vital Status INI field.", kClassName);
  }
  const std::string variable = tokens.GetToken(0).GetCString();
  const std::string alive = "{" + variable + "}=" + tokens.GetToken(1).GetCString();
  const std::string dead = "{" + variable + "}=" + tokens.GetToken(2).GetCString();
  knownVitalStatusStmt_ = ("( " + alive + " ) Or ( " + dead + ")").c_str();
  const int32_t statistic = IntParameter(session_parameters::kStatistic);
  // Outside the cause-specific statistics every death counts, so the dead value alone defines the
  // line, and neither a cause of death variable nor its definition is required.
  if (statistic != kCauseSpecificSurvival && statistic != kCauseSpecificProbSurvival) {
    deadLine_ = std::make_unique<SurvStmtLine>(dead.c_str(), "Dead Cases", SurvStmtLine::kCalculationExclusion);
    return;
  }
  const TSessionVar* cause = session_.GetVariableOfType(TSessionVar::kCauseOfDeath);
  if (cause == nullptr) {
    QmException::Throw("Could not locate Cause of Death variable in session.", kClassName);
  }
  std::string unknown;
  if (const TSubset* subset = session_.GetSubset(TSubset::kUnknownCod, 0)) {
    unknown = subset->GetStatement();
  }
  // The definition of a death from the cause is the raw label of the variable's first format; with
  // no format the text stays empty and the setup fails below.
  std::string death = cause->GetNumFormats() > 0 ? cause->GetFormat(0)->GetRawLabel() : "";
  if (death.empty()) {
    QmException::Throw("Located Cause of Death variable, but had no death definition.", kClassName);
  }
  std::string prefix;
  // Decides where unknown causes go. With D for dead, C for the cause's definition and U for
  // unknown: censoring or excluding gives U a line of its own; including other causes makes the
  // other-cause line "U or (D and not C)"; otherwise the dead line becomes "C or U". Without a
  // statement for U, none of this changes the lines.
  if (session_.GetParameter(survival_parameters::kCensorUnknownCause) != 0 ||
      session_.GetParameter(survival_parameters::kExcludeUnknownCause) != 0) {
    if (!unknown.empty()) {
      unknownCODLine_ =
          std::make_unique<SurvStmtLine>((" ( " + unknown + " ) ").c_str(), "Locate Unknown/Missing Cause of Death",
                                         SurvStmtLine::kCalculationExclusion);
    }
  } else if (session_.GetParameter(survival_parameters::kIncludeOtherCause) != 0) {
    if (!unknown.empty()) {
      prefix = "( " + unknown + " ) OR ";
    }
  } else if (!unknown.empty()) {
    death = "( " + death + " ) OR ( " + unknown + " )";
  }
  // Built after the branches because death may have been widened by the unknown causes, and the
  // other-cause line must negate that same final text, or a case could match both lines.
  deadLine_ = std::make_unique<SurvStmtLine>(death.c_str(), "Dead Cases", SurvStmtLine::kCalculationExclusion);
  deadOtherLine_ = std::make_unique<SurvStmtLine>((prefix + " (( " + dead + " ) AND NOT ( " + death + " ))").c_str(),
                                                  "Dead Due to Other Causes", SurvStmtLine::kCalculationExclusion);
}
QM_TRAIL("SetupVitalStatusSelection()", kClassName)

int32_t SurvCalc::RunStatement(QmFile& file, const char* statement, const std::string& title, QmFile* related) {
  return ObExecSimpleSearch(file, statement, progress_.get(), title.c_str(), related);
}

// Needs the statement list and the vital-status statement set up first. Each file's final
// selection is cloned under the file's index, since the record source then opens the next file; a
// file with no selected records leaves its entry untouched.
void SurvCalc::CreateSubsets() try {
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    SubsetCaseFile(i, files);
    CBFFile& file = *recordSource_->GetFile();
    if (IsRunning() && file.GetRecordsInSelection() > 0) {
      if (file.GotoFirstRecord() == 0) {
        QmException::Throw("Record details not available.", kClassName);
      }
      caseSubsets_[static_cast<size_t>(i)] = file.GetSystemSet().Clone();
      totalSelected_ += file.GetRecordsInSelection();
    }
  }
}
QM_TRAIL("CreateSubsets()", kClassName)

// Each search narrows the file's current selection, so every line's count is the records passing all statements up
// to and including it.
void SurvCalc::SubsetCaseFile(int16_t fileIndex, int16_t fileCount) try {
  const std::string text = "Subsetting case file " + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount);
  recordSource_->OpenFile(fileIndex);
  CBFFile& file = *recordSource_->GetFile();
  CheckIndexes(file);
  // Searches narrow the current selection, so it is reset to the whole file first.
  file.AllRecords();
  if (const TSubset* primary = session_.GetSubset(TSubset::kStdPrimary, 0)) {
    RunStatement(file, primary->GetStatement(), text + "\r\nPrimary selection", nullptr);
  }
  int32_t count = file.GetRecordsInSelection();
  // Taken after the primary selection, so the report's total of cases read leaves out records that
  // selection dropped.
  stmts_->AddToTotal(count);
  int32_t run = 0;
  int32_t selections = 0;
  for (int32_t i = 0; i < stmts_->GetNumLines(); ++i) {
    SurvStmtLine& line = stmts_->GetStmtLine(i);
    // Calculation exclusions have no statement to search with.
    if (line.GetType() < SurvStmtLine::kUserSelection || line.GetType() > SurvStmtLine::kExpectedRateExclusion) {
      continue;
    }
    ++selections;
    // Once a search leaves nothing, the file's later lines would add zero, so they are skipped;
    // the first search runs even when count is already 0.
    if (!IsRunning() || (run > 0 && count == 0)) {
      continue;
    }
    ++run;
    count = RunStatement(file, line.GetStatement(), text + "\r\nMain selection",
                         line.UsesLinkedFile() ? SearchLink() : nullptr);
    line.IncrCount(count);
  }
  // Moves the progress on by the searches skipped: with 3 selection lines and 2 run, by 1.
  progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + selections - run));
  if (count > 0 && IsRunning()) {
    // This search also narrows the selection that CreateSubsets clones. If 500 records fall to
    // 488, 12 are counted as invalid vital status.
    const int32_t after =
        RunStatement(file, knownVitalStatusStmt_.GetCString(), text + "\r\nExcluding unknown vital status", nullptr);
    stmts_->IncrExclusion(kInvalidVitalStatus, count - after);
  }
}
QM_TRAIL("SubsetCaseFile(short nFile, short nFiles)", kClassName)

void SurvCalc::WriteExclCounts(QmString& text) const try {
  std::string report = "Total number of cases read:  ";
  QmString total;
  report += FormatThousandSep(stmts_->GetTotal(), total);
  report += "\r\n\r\nCase Exclusion Counts\r\n\r\n";
  report += "    Number        Number\r\n";
  report += "    Selected      Excluded      Statement\r\n";
  report += "   ----------    ----------    " + std::string(42, '-') + "\r\n";
  int32_t selected = stmts_->GetTotal();
  int32_t previous = selected;
  int32_t exclusion = 0;
  bool headed[5] = {};
  const char* headings[5] = {nullptr, "User-defined Exclusions/Selections:", nullptr,
                             "Expected Rate Table Exclusions:", "Survival Calculation Exclusions:"};
  for (int32_t i = 0; i < stmts_->GetNumLines(); ++i) {
    const SurvStmtLine& line = stmts_->GetStmtLine(i);
    const int32_t type = line.GetType();
    std::string label = SplitExclStmt(line.GetLabel(), type);
    label.resize(label.size() - 2);
    // Continuation lines are indented to the statement column: 3 blanks, 10 for a number, 4
    // blanks, 10 and 4 make 31. The last break was removed above so that no indent follows it.
    for (size_t at = 0; (at = label.find(kLineEnd, at)) != std::string::npos; at += 2 + 31) {
      label.insert(at + 2, std::string(31, ' '));
    }
    label += kLineEnd;
    bool shown = true;
    int32_t excluded = 0;
    if (type == SurvStmtLine::kCalculationExclusion) {
      // The unknown-cause line appears only when such cases are searched for and not censored.
      // When hidden, its count is not subtracted, and the position still advances so that later
      // lines keep theirs.
      shown = exclusion != kUnknownCause ||
              (unknownCODLine_ != nullptr && session_.GetParameter(survival_parameters::kCensorUnknownCause) == 0);
      ++exclusion;
      if (shown) {
        excluded = line.GetCount();
        selected -= line.GetCount();
      }
    } else {
      // A searched line holds the records left, a calculation line the records removed. From a
      // total of 1000, a searched line of 900 shows 900 and 100; a calculation line of 12 next
      // shows 888 and 12.
      excluded = previous - line.GetCount();
      selected = line.GetCount();
    }
    if (type >= 1 && type <= 4 && headings[type] != nullptr && !headed[type]) {
      report += std::string(headings[type]) + kLineEnd;
      headed[type] = true;
    }
    if (shown) {
      report += "   " + Padded(selected) + "    " + Padded(excluded) + "    " + label;
      previous = selected;
    }
  }
  if (!IsCaseListingRun()) {
    QmString count;
    report += "\r\n\r\nNumber of records for which a cohort table could not be located:  ";
    report += FormatThousandSep(recordsWithoutCell_, count);
  }
  text << report.c_str();
}
QM_TRAIL("WriteExclCounts(QmString *pOutString)", kClassName)
