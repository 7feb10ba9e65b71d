/*
 * Validates the subsets of a session and the raw labels of merged groupings without a database,
 * and raises a refusal at the first value that breaks a rule. CheckSubsetStatements checks each
 * subset's type and then its statement, while CheckMergedStatements sends raw labels through the
 * same statement check. Every statement failure ends in RaiseAtLine, which turns a place in the
 * text into a numbered key and the quoted line. CheckSubsetTypesForRun is a separate, stricter
 * pass that ties types to the session's kind. Nothing here changes a session; a normal return
 * means that no refusal was raised.
 */
#include "engine/session/session_statement_checks.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/search/qm_search_exception.h"
#include "library/search/qm_search_parser.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClass = "TSession";
constexpr const char* kStatement = "a selection statement";

// The subset types of each kind's dialogs, by kind (TSession::kRate ... TSession::kPrevalence).
std::vector<int32_t> DialogSubsetTypes(int32_t kind) {
  // A kind outside the six cases gets an empty list, so HoldsSubsetType then accepts just the
  // standard types that DatabaseSubsetTypes gives to every kind.
  switch (kind) {
    case TSession::kRate:
      return {TSubset::kAge, TSubset::kPrimary, TSubset::kSecondary};
    case TSession::kSurvival:
      return {TSubset::kSurvival, TSubset::kUnknownCod, TSubset::kPeriodYears};
    case TSession::kCaseListing:
      return {TSubset::kCaseList, TSubset::kPersonSpecific};
    case TSession::kFrequency:
      return {TSubset::kSecondary, TSubset::kPersonSpecific};
    case TSession::kMpSir:
      return {TSubset::kMpSir, TSubset::kSirExit};
    case TSession::kPrevalence:
      return {TSubset::kAge, TSubset::kPrimary, TSubset::kSecondary};
    default:
      return {};
  }
}

// The database's selections that the set-up from the database adds to a session of the kind.
std::vector<int32_t> DatabaseSubsetTypes(int32_t kind) {
  std::vector<int32_t> types = {TSubset::kStdPrimary, TSubset::kStdSecondary, TSubset::kStdAge};
  if (kind == TSession::kPrevalence) {
    types.push_back(TSubset::kPrevSurvival);
  }
  return types;
}

// "5 CaseList, 9 Person Specific, ..." for the kind.
std::string HeldTypesText(int32_t kind) {
  // The dialogs' types come first and the database's after them, and the refusal text lists them
  // in that order.
  std::vector<int32_t> types = DialogSubsetTypes(kind);
  const std::vector<int32_t> database = DatabaseSubsetTypes(kind);
  types.insert(types.end(), database.begin(), database.end());
  std::string text;
  for (const int32_t type : types) {
    text += (text.empty() ? "" : ", ") + session_text::CodedValue(type, session_text::kSubsetTypes);
  }
  return text;
}

// The index counts from 0 while the section number counts from 1. With types 5, 9, 5 the subset at
// index 2 is refused as section 3, and the message names section 1 as the holder.
void CheckType(const TSession& session, const char* prefix, int32_t index) {
  const int32_t type = session.GetSubset(TSubset::kAny, index)->GetType();
  const std::string section = session_text::NumberedSection(prefix, static_cast<size_t>(index));
  // The range is tested before CodedValue is used, because a code outside the list has no name to
  // show.
  if (type < 0 || type >= session_text::kSubsetTypes.codes) {
    TTextSection::RaiseInvalid(kClass, section, "Type", std::to_string(type),
                               "a code from 0 to " + std::to_string(session_text::kSubsetTypes.codes - 1));
  }
  const std::string value = session_text::CodedValue(type, session_text::kSubsetTypes);
  // Looking only at earlier subsets lets the first holder of a type pass and puts the refusal on
  // the later duplicate.
  for (int32_t earlier = 0; earlier < index; ++earlier) {
    if (session.GetSubset(TSubset::kAny, earlier)->GetType() == type) {
      TTextSection::RaiseInvalid(kClass, section, "Type", value,
                                 "a subset type of its own (section " +
                                     session_text::NumberedSection(prefix, static_cast<size_t>(earlier)) +
                                     " holds it)");
    }
  }
}

// The refusal at the statement's line (from 0; a line past the last one is the last that holds anything), whose key
// is lineKey and the line's number from 1.
[[noreturn]] void RaiseAtLine(const char* className, const std::string& section, const std::string& lineKey,
                              const std::string& statement, size_t line, const std::string& expected,
                              std::string reason) {
  const std::vector<std::string> lines = TTextSection::SplitLines(statement);
  line = std::min(line, lines.empty() ? 0 : lines.size() - 1);
  while (line > 0 && lines[line].find_first_not_of(" \t\r") == std::string::npos) {
    --line;
  }
  // The reason is placed inside brackets in the middle of a sentence, so one final period is
  // dropped.
  if (!reason.empty() && reason.back() == '.') {
    reason.pop_back();
  }
  TTextSection::RaiseInvalid(className, section, lineKey + std::to_string(line + 1), lines.empty() ? "" : lines[line],
                             expected + " (" + reason + ")");
}

// The line (from 0) that a place of the statement (a byte offset; its length for its end) lies on.
size_t LineAt(const std::string& statement, size_t position) {
  const size_t end = std::min(position, statement.size());
  return static_cast<size_t>(std::count(statement.begin(), statement.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// The statement as the statement editor reads its lines and the search parses it, refused at the line whose key is
// lineKey and its number; an empty one selects nothing and is never searched.
void CheckStatementText(const std::string& statement, const std::string& section, const std::string& lineKey) {
  try {
    // The object is built only for the exception its constructor may throw; an empty statement
    // passes through here as well.
    const QmSearchStatement lines(statement.c_str());
  } catch (const QmException& exception) {
    const auto* problem = dynamic_cast<const QmSearchException*>(&exception);
    const int32_t number = problem != nullptr ? problem->GetLineNumber() : 1;
    RaiseAtLine(kClass, section, lineKey, statement, static_cast<size_t>(std::max(number, 1) - 1), kStatement,
                exception.GetErrorMessage());
  }
  if (statement.empty()) {
    return;
  }
  // The grammar check returns its problem with a byte offset instead of throwing, so the offset
  // goes through LineAt first.
  if (const std::optional<QmSearchGrammarProblem> problem = QmSearchParser::CheckGrammar(statement.c_str())) {
    RaiseAtLine(kClass, section, lineKey, statement, LineAt(statement, problem->position), kStatement, problem->reason);
  }
}

void CheckStatement(const TSession& session, const char* prefix, int32_t index) {
  CheckStatementText(session.GetSubset(TSubset::kAny, index)->GetStatement(),
                     session_text::NumberedSection(prefix, static_cast<size_t>(index)), "Line");
}

}  // namespace

bool HoldsSubsetType(int32_t kind, int32_t type) {
  const std::vector<int32_t> dialog = DialogSubsetTypes(kind);
  const std::vector<int32_t> database = DatabaseSubsetTypes(kind);
  return std::find(dialog.begin(), dialog.end(), type) != dialog.end() ||
         std::find(database.begin(), database.end(), type) != database.end();
}

void CheckSubsetTypesForRun(const TSession& session) {
  const int32_t kind = session.GetSessionType();
  const char* prefix = session_text::SectionsOf(false).subset;
  // The sections are named as those of a main session, never with the nested session's prefix.
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    const int32_t type = session.GetSubset(TSubset::kAny, i)->GetType();
    if (!HoldsSubsetType(kind, type)) {
      QmString name;
      TTextSection::RaiseInvalid(kClass, session_text::NumberedSection(prefix, static_cast<size_t>(i)), "Type",
                                 session_text::CodedValue(type, session_text::kSubsetTypes),
                                 std::string("a subset type of ") + session.GetSessionTypeName(name).GetCString() +
                                     " sessions (" + HeldTypesText(kind) + ")");
    }
  }
}

void CheckSubsetStatements(const TSession& session, const char* prefix) {
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    // The type goes before the statement of the same subset, so the refusal raised is the first in
    // the order of the sections.
    CheckType(session, prefix, i);
    CheckStatement(session, prefix, i);
  }
}

void CheckMergedStatements(const TSessionVar& variable, const std::string& section) {
  for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
    // RaiseAtLine appends the line number to this key: grouping index 1 failing on its third line
    // gives "RawLabel2Line3".
    CheckStatementText(variable.GetFormat(g)->GetRawLabel(), section, "RawLabel" + std::to_string(g + 1) + "Line");
  }
}

void RaiseStatementRefusal(const char* className, const std::string& section, const std::string& lineKey,
                           const std::string& statement, size_t position, const std::string& expected,
                           std::string reason) {
  RaiseAtLine(className, section, lineKey, statement, LineAt(statement, position), expected, std::move(reason));
}
