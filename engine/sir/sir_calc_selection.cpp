// Cohort selection of the MP-SIR calculation: the selection statements built from the session and the referent-rate
// session, the subsetting of every case file with its selection counts, and the record sets of the rate-table event
// selection and of the early-exit criteria that the record passes use.
#include <string>
#include <vector>

#include "engine/session/mpsir_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

using namespace sir_parameters;

namespace {

// The "~"-separated parts of a text, empty parts kept; an empty text has none.
std::vector<std::string> Tokens(const std::string& text) {
  // "a~~b" gives "a", "" and "b", and "a~" gives "a" and "". Callers that check the number of
  // parts rely on the empty ones being kept.
  std::vector<std::string> tokens;
  if (text.empty()) {
    return tokens;
  }
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('~', start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      return tokens;
    }
    start = end + 1;
  }
}

// Numbered("Subsetting case file ", 1, 3, "") gives "Subsetting case file 1 of 3".
std::string Numbered(const char* text, int32_t first, int32_t second, const char* close) {
  return text + std::to_string(first) + " of " + std::to_string(second) + close;
}

// The statement of the session's first subset of the type, empty when there is none.
std::string FirstStatement(const TSession& session, int32_t type) {
  return session.GetNumSubsets(type) > 0 ? session.GetSubset(type, 0)->GetStatement() : "";
}

}  // namespace

// Turns a "name~value" text into a condition: "Sex~1" is appended as "{main.Sex}=1". Parts after
// the second are ignored. The condition is added to the target without a connecting word, so the
// target should be empty.
void SIRCalc::ParseExclStmt(const char* statement, QmString& target) const try {
  const std::vector<std::string> tokens = Tokens(statement != nullptr ? statement : "");
  if (tokens.size() < 2 || tokens[1].empty()) {
    // A null or empty text ends here too, as it has no parts; an active selection without its
    // definition stops the calculation.
    QmException::Throw(
        (std::string("Invalid Exclusion Statement Found:  ") + (statement != nullptr ? statement : "")).c_str(),
        kClassName);
  }
  target += ("{main." + tokens[0] + "}=" + tokens[1]).c_str();
}
QM_TRAIL("ParseExclStmt(const char* sInStmt)", kClassName)

void SIRCalc::SetupCaseSelectionArray() try {
  // Emptied first because ParseExclStmt appends, and because an empty statement is how
  // SubsetCaseFile knows that a step is not in use.
  for (QmString& statement : statements_) {
    statement = "";
  }
  const int32_t rule = Parameter(mpsir_parameters::kIndexTumorRule);
  const int32_t selections = Parameter(session_parameters::kGeneralStandardSelections);
  // Only rules 0 and 2 have a statement for the index record. Rules 1, 3 and 4 take the first
  // match instead, in SubsetCaseFile.
  if (rule == 0) {
    ParseExclStmt(session_.GetSpecialString(special_strings::kRecordSequenceVar), statements_[kStandardIndexStatement]);
  }
  if (rule == 2) {
    ParseExclStmt(session_.GetSpecialString(special_strings::kFirstMalignantVar), statements_[kStandardIndexStatement]);
  }
  // Each row ties a session choice to the special string defining it and to the statement it
  // fills. A special string is parsed only when its choice is on, so a bad definition of an unused
  // one does no harm.
  const struct {
    bool used;
    int32_t special;
    Statement statement;
  } exclusions[] = {
      {Parameter(mpsir_parameters::kMalignantOnly) != 0, special_strings::kTumorBehaviorVar, kMalignantStatement},
      {Parameter(mpsir_parameters::kExcludeDeathCertificates) != 0, special_strings::kReportSourceVar,
       kDeathCertStatement},
      {(selections & kSexBit) != 0, special_strings::kSexSelectionVar, kSexStatement},
      {(selections & kKnownAgeBit) != 0, special_strings::kAgeSelectionVar, kKnownAgeStatement},
      {(selections & kLimitedUseBit) != 0, special_strings::kPublicCasesSelectionVar, kPublicStatement},
  };
  for (const auto& exclusion : exclusions) {
    if (exclusion.used) {
      ParseExclStmt(session_.GetSpecialString(exclusion.special), statements_[exclusion.statement]);
    }
  }
  // A cohort selection without a statement selects no index records of its own, as none does.
  if (const std::string cohort = FirstStatement(session_, TSubset::kMpSir); !cohort.empty()) {
    statements_[kUserIndexStatement] = (" (" + cohort + ") ").c_str();
  }
  const TSession& rateSession = rates_->GetRateSession();
  // Builds one statement from the rate session's age and primary subsets. With both, A and P, it
  // becomes "( A ) and ( P )" apart from spacing; the brackets keep an "or" inside one part from
  // binding across the "and".
  std::string rateStatement;
  if (rateSession.GetNumSubsets(TSubset::kAge) > 0) {
    rateStatement = " ( " + FirstStatement(rateSession, TSubset::kAge) + " ) ";
  }
  if (rateSession.GetNumSubsets(TSubset::kPrimary) > 0) {
    rateStatement +=
        (rateStatement.empty() ? "" : " and ") + (" ( " + FirstStatement(rateSession, TSubset::kPrimary) + " ) ");
  }
  statements_[kRateTableStatement] = rateStatement.c_str();
}
QM_TRAIL("SetupCaseSelectionArray()", kClassName)

void SIRCalc::SetupStatusSelection() try {
  const std::vector<std::string> vital = Tokens(session_.GetSpecialString(special_strings::kVitalStatusVar));
  // Exactly three parts are required, though only the first two go into the alive statement:
  // "Vital~1~4" gives "{main.Vital}=1".
  if (vital.size() != 3) {
    QmException::Throw("Bad Alive/Dead values in Vital Status INI field.", kClassName);
  }
  aliveStatement_ = ("{main." + vital[0] + "}=" + vital[1]).c_str();
  // The reporting source is optional, and without it the statement stays empty. When it is given,
  // it must have exactly two parts.
  reportSourceStatement_ = "";
  const std::string source = session_.GetSpecialString(special_strings::kReportSourceVar);
  if (!source.empty()) {
    const std::vector<std::string> tokens = Tokens(source);
    if (tokens.size() != 2) {
      QmException::Throw("Bad values in Reporting Source INI field.", kClassName);
    }
    // Unlike the other conditions this one uses "!=", so it selects the records whose source is
    // not the given value.
    reportSourceStatement_ = ("{main." + tokens[0] + "}!=" + tokens[1]).c_str();
  }
}
QM_TRAIL("SetupStatusSelection()", kClassName)

void SIRCalc::CreateSubsets() try {
  // Leaves one entry for each file handled, in file order, so an entry's position is the file's
  // index. A cancelled run ends the loop early, leaving fewer entries than files.
  const int16_t files = recordSource_->GetNumFiles();
  caseFileSubsets_.clear();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    SubsetCaseFile(i, files);
    // The entry is added before the outcome is known; it stays null when the file has no selected
    // records.
    caseFileSubsets_.emplace_back();
    CBFFile& file = *recordSource_->GetFile();
    const int32_t selected = file.GetRecordsInSelection();
    if (IsRunning() && selected > 0) {
      if (file.GotoFirstRecord() == 0) {
        QmException::Throw("Record details not available.", kClassName);
      }
      // A copy is kept because the file's own selection changes with later searches and the record
      // source goes on to open the next file.
      caseFileSubsets_.back() = file.GetSystemSet().Clone();
      selectionCounts_[10] += selected;
    }
  }
}
QM_TRAIL("CreateSubsets()", kClassName)

void SIRCalc::SubsetCaseFile(int16_t fileIndex, int16_t files) try {
  // Runs the selection steps in a fixed order on the file's current selection and adds what is
  // left after each to its counter. The counters add up over all files. Moving a step changes both
  // the counts and, where a first match is taken, which records are chosen.
  recordSource_->OpenFile(fileIndex);
  CBFFile& file = *recordSource_->GetFile();
  CheckIndexes(file);
  // Starts from the whole file, so that no earlier selection carries over.
  file.AllRecords();
  int32_t count = file.GetRecordsInSelection();
  QmFile* related = SearchLink();
  const std::string title = Numbered("Subsetting case file ", fileIndex + 1, files, "");
  const auto search = [&](const QmString& statement, QmFile* link) {
    return ObExecSimpleSearch(file, statement.GetCString(), progress_.get(), title.c_str(), link);
  };
  // Takes the current count along, so count must be up to date with the selection before each use.
  const auto takeFirst = [&]() {
    ObExecTakeFirstMatch(file, count, title.c_str());
    return file.GetRecordsInSelection();
  };
  if (session_.GetNumSubsets(TSubset::kStdPrimary) > 0) {
    count = ObExecSimpleSearch(file, FirstStatement(session_, TSubset::kStdPrimary).c_str(), progress_.get(),
                               Numbered("Database selection file (", fileIndex + 1, files, ")").c_str(), nullptr);
  }
  selectionCounts_[0] += file.GetRecordsInSelection();
  const int32_t rule = Parameter(mpsir_parameters::kIndexTumorRule);
  const QmString& malignant = statements_[kMalignantStatement];
  // Rule 3 applies the malignant statement before the first match is taken, so that the match
  // comes from those records; rule 1 takes it from the selection as it stands.
  if (rule == 3) {
    count = search(malignant, nullptr);
  }
  if (rule == 1 || rule == 3) {
    count = takeFirst();
    selectionCounts_[1] += count;
  } else if (rule == 0 || rule == 2) {
    count = search(statements_[kStandardIndexStatement], related);
    selectionCounts_[1] += count;
  }
  // Rule 1 skips this step, so its first matches are not narrowed by it. Under rule 3 the
  // statement has been applied already, and this pass fills counter 2.
  if (!malignant.IsEmpty() && rule != 1) {
    count = search(malignant, related);
    selectionCounts_[2] += count;
  }
  // The number beside each statement is its place in selectionCounts_. A step with an empty
  // statement is skipped and adds nothing to its counter.
  const std::pair<Statement, int32_t> steps[] = {{kDeathCertStatement, 3},
                                                 {kSexStatement, 4},
                                                 {kKnownAgeStatement, 5},
                                                 {kPublicStatement, 6},
                                                 {kUserIndexStatement, 7}};
  for (const auto& [statement, counter] : steps) {
    if (!statements_[statement].IsEmpty()) {
      count = search(statements_[statement], related);
      selectionCounts_[static_cast<size_t>(counter)] += count;
    }
  }
  // Rule 4 takes the first match only after the exclusions and the user's cohort statement, so it
  // comes from records that passed them. It fills counter 1 late, which is why that counter can be
  // smaller than counters 2 to 7.
  if (rule == 4) {
    count = takeFirst();
    selectionCounts_[1] += count;
  }
  if (!statements_[kRateTableStatement].IsEmpty()) {
    count = search(statements_[kRateTableStatement], related);
    selectionCounts_[9] += count;
  }
  // Counter 8 takes the count left by the last step that ran, the rate table's included, although
  // counter 9 is filled before it.
  selectionCounts_[8] += count;
}
QM_TRAIL("SubsetCaseFile(...)", kClassName)

std::unique_ptr<QmSet> SIRCalc::SearchAllRecords(CBFFile& file, const std::string& statement, const char* title,
                                                 bool throughLink) {
  // Searches the whole file without disturbing the cohort selection: the current set is saved,
  // every record is selected, and the saved set is put back after the search. The caller owns the
  // set returned. With an empty statement no search runs and the set holds every record.
  const std::unique_ptr<QmSet> kept = file.GetSystemSet().Clone();
  file.AllRecords();
  if (!statement.empty()) {
    ObExecSimpleSearch(file, statement.c_str(), progress_.get(), title, throughLink ? SearchLink() : nullptr);
  }
  std::unique_ptr<QmSet> found = file.GetSystemSet().Clone();
  file.GetSystemSet().Copy(*kept);
  // Called after the set has been replaced directly, not through a search.
  file.CheckSystemSet();
  return found;
}

// Returns the records that count as events under the rate session's own selection, or null when it
// has none. AddPersonRecord takes null as no restriction, which differs from an empty set, where
// no record would be an event.
std::unique_ptr<QmSet> SIRCalc::ProcessRateTableEventExclusion(CBFFile& file) try {
  if (rates_ == nullptr) {
    return nullptr;
  }
  const TSession& rateSession = rates_->GetRateSession();
  std::string statement = FirstStatement(rateSession, TSubset::kSecondary);
  if (!statement.empty()) {
    statement = "(" + statement + " )";
  }
  std::string behavior = rateSession.GetSpecialString(special_strings::kTumorBehaviorVar);
  // The search starts at the second character, so a text without a name before the "~" is not
  // split there.
  const size_t tilde = behavior.find('~', 1);
  if (rateSession.IntParameter(rate_parameters::kStdSelectionMalignant) != 0 && !behavior.empty() &&
      tilde != std::string::npos) {
    // Replacing the "~" closes the brace opened on the next line: "Behavior~3" becomes
    // "{main.Behavior} = 3". With a secondary statement S the whole reads "(S ) And
    // ({main.Behavior} = 3)", with a line break before the last bracket.
    behavior.replace(tilde, 1, "} = ");
    statement += (statement.empty() ? "" : " And ") + ("({main." + behavior + "\r\n)");
  }
  if (statement.empty()) {
    return nullptr;
  }
  return SearchAllRecords(file, statement, "Rate Table Event Selection");
}
QM_TRAIL("ProcessRateTableEventExclusion()", kClassName)

std::unique_ptr<QmSet> SIRCalc::ProcessSOAdditionalCriteria(CBFFile& file) try {
  QmString malignant;
  // The malignant condition is parsed only when it is asked for; otherwise the clause stays empty.
  if (Parameter(mpsir_parameters::kStopAtMalignantTumor) != 0) {
    ParseExclStmt(session_.GetSpecialString(special_strings::kTumorBehaviorVar), malignant);
  }
  const std::string clause = malignant.GetCString();
  // A record ends the person's time by either criterion, hence the "Or": S and C give "(S) Or
  // (C)". An empty exit statement stays empty even when there is a clause, and the search then
  // returns every record.
  if (Parameter(mpsir_parameters::kStopAtMatchingRecord) != 0) {
    std::string statement = FirstStatement(session_, TSubset::kSirExit);
    if (!statement.empty() && !clause.empty()) {
      statement = "(" + statement + ") Or (" + clause + ")";
    }
    return SearchAllRecords(file, statement, "Early Exit Criteria Search");
  }
  // With neither criterion the result is null, and InspectPerson then leaves the early-exit search
  // off.
  if (clause.empty()) {
    return nullptr;
  }
  return SearchAllRecords(file, clause, "Early Exit Criteria Search");
}
QM_TRAIL("ProcessSOAdditionalCriteria(CBFFile *)", kClassName)
