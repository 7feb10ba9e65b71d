/*
 * Turns a session into labelled lines of text and appends them to a pages object. AddSessionInfo
 * prints the session type, citation and database, then hands over to a routine chosen by session
 * type. The other methods supply blocks for such reports: search statements, variable lists,
 * person selection, user definitions, events, titles and short phrases built from parameters. Text
 * reaches the pages through Blank, Heading, Item and Continued, so the order of calls is the order
 * of the printed lines. Wording depends on the session's parameters, on its version and on each
 * variable's origin.
 */
#include "client/printing/session_info_lines.h"

#include <algorithm>
#include <vector>

#include "engine/calc/number_text.h"
#include "engine/catalog/citation_texts.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_definitions.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_set.h"
#include "library/search/qm_search_statement.h"
#include "platform/ui/string_table.h"

namespace {

// Base id in the string table; StatisticName adds the session's statistic number to it, so the
// table order must match those numbers.
constexpr uint32_t kStatisticNames = 6000;
// The month number is added to this base, so month 1 loads string 6300.
constexpr uint32_t kMonthNames = 6299;
// Highest session version that gets the older treatment: user-made variables are marked as such,
// and the values of unmerged variables are replaced by a notice.
constexpr int16_t kLastOldVersion = 114;
constexpr const char* kEventSuffix = " (Event Variable)";
constexpr const char* kUserDefs = "User Defs.";

// Strips spaces but not tabs. Text made up wholly of spaces gives an empty string, which also
// keeps npos from reaching substr.
std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The size test must come first: the sizes are unsigned, so a text shorter than the ending would
// otherwise wrap to a huge start position.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Copies each part into its own std::string, so the result doesn't depend on the lifetime of the
// QmString parts.
std::vector<std::string> Parts(const char* text, char separator) {
  std::vector<std::string> parts;
  for (const QmString& part : SplitText(text, separator))
    parts.emplace_back(part.GetCString());
  return parts;
}

}  // namespace

TSessionInfoLines::TSessionInfoLines(TSessionInfoPages& pages, const TSession& session, std::string softwareCitation,
                                     bool printUserVarDefs)
    : pages_(pages),
      session_(session),
      softwareCitation_(std::move(softwareCitation)),
      printUserVarDefs_(printUserVarDefs) {}

// Describes another session with the owner's settings. It writes to the same pages object, so its
// lines follow whatever the owner has already added.
TSessionInfoLines::TSessionInfoLines(const TSessionInfoLines& owner, const TSession& session)
    : TSessionInfoLines(owner.pages_, session, owner.softwareCitation_, owner.printUserVarDefs_) {}

void TSessionInfoLines::AddSessionInfo() {
  AddHead();
  switch (session_.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      AddRateSessionInfo();
      break;
    case TSession::kSurvival:
      AddSurvivalSessionInfo();
      break;
    case TSession::kMpSir:
      AddSIRSessionInfo();
      break;
    case TSession::kPrevalence:
      AddPrevalenceSessionInfo();
      break;
    // Every session type not named above is described as a case listing.
    default:
      AddCaseListingSessionInfo();
      break;
  }
}

void TSessionInfoLines::AddHead() {
  QmString text;
  Item("Session Type:", session_.GetSessionTypeName(text).GetCString());
  Blank();
  Heading("Suggested Citation");
  Blank();
  Item("Software:", softwareCitation_);
  AddDataLines(session_);
}

// Takes the session as an argument instead of reading session_, so the citation and database of a
// different session can be printed with the same layout.
void TSessionInfoLines::AddDataLines(const TSession& session) {
  QmString citation;
  Item("Data:", BuildDatabaseCitation(session, citation).GetCString());
  Blank();
  Heading("Data");
  Blank();
  Item("Database:", session.GetDatabase());
  Blank();
}

void TSessionInfoLines::AddStandardFlags(std::string& list) const {
  AddSelectionFlag(list, 64, "Known Age");
  AddSelectionFlag(list, 1024, "Male or Female Sex");
  AddSelectionFlag(list, 2048, "Cases in Limited-Use Database");
}

// Prints the first subset of the given type, one output line per statement line, with the label on
// the first line alone. A missing rate session, a missing subset or an empty statement prints
// nothing, not even the blank line.
void TSessionInfoLines::AddSubsetLines(int subsetType, const std::string& label, bool first, bool fromRateSession) {
  const TSession* source = fromRateSession ? session_.GetRateSession() : &session_;
  const TSubset* subset = source != nullptr ? source->GetSubset(subsetType, 0) : nullptr;
  if (subset == nullptr || subset->GetStatement()[0] == '\0')
    return;
  QmString text(subset->GetStatement());
  // Works on the local copy in text, so the session's own statement is unchanged. A field written
  // as "{main.X" is shown as "{X".
  if (subsetType == TSubset::kPrevSurvival)
    text.Replace("{main.", "{", true);
  QmSearchStatement statement(text.GetCString());
  for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
    const std::string line = statement.GetLine(i).GetSearchLine();
    if (i == 0) {
      // Here, first asks for a separating blank line; callers that continue an existing block pass
      // false.
      if (first)
        Blank();
      Item(label, line);
    } else {
      Item("", line);
    }
  }
}

// Lists the variables of one dimension in level order, each with a bracketed note on its origin if
// it is user defined. recordSelector matters for the special case-listing dimension alone. Passing
// false for first sends every line through Continued, with no blank line ahead.
void TSessionInfoLines::AddVariableLines(int dimension, const std::string& label, bool recordSelector, bool first) {
  const bool survival = session_.GetSessionType() == TSession::kSurvival;
  bool firstListed = first;
  std::vector<const TSessionVar*> variables;
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetDimension() == dimension)
      variables.push_back(variable.get());
  }
  // The sort is stable so that variables on the same level keep their order in the session.
  std::stable_sort(variables.begin(), variables.end(), [](const TSessionVar* a, const TSessionVar* b) {
    return a->GetDimensionLevel() < b->GetDimensionLevel();
  });
  for (const TSessionVar* variable : variables) {
    const int32_t type = variable->GetType();
    const int32_t recordType = variable->GetRecordType();
    bool listed = type != TSessionVar::kPrevalenceDisplayTime;
    // The special dimension is split in two by record type: above 0 for the record selector call,
    // exactly 0 for the other. This test replaces the display-time check above it.
    if (dimension == TSessionVar::kCaseListingSpecial) {
      listed = recordSelector ? recordType > 0 : recordType == 0;
    } else if (dimension == TSessionVar::kNotApplicable) {
      listed = type == TSessionVar::kTrend || type == TSessionVar::kCohort || survival;
    }
    if (!listed)
      continue;
    std::string text = variable->GetName();
    if (variable->IsUserDefined()) {
      const int32_t origin = variable->GetOrigin();
      // The order of these branches matters. In a survival case listing a calculated variable is
      // marked system-generated even if it is named "Selected Events"; that name is tested next,
      // before the general calculated note.
      if (survival && dimension == TSessionVar::kCaseListing && origin == TSessionVar::kCalculated) {
        text += " [*system-generated*]";
      } else if (origin == TSessionVar::kCalculated && text == "Selected Events") {
        text += " [*user selected*]";
      } else if (origin == TSessionVar::kCalculated) {
        text += " [*calculated*]";
      } else if (origin == TSessionVar::kCalculatedAge) {
        text += std::string(" [*calculated* : ") + GetVariableFieldsText(*variable, "; ").GetCString() + "]";
      } else {
        text += std::string(" [") + GetVariableFieldsText(*variable, "; ").GetCString() + "]";
      }
    }
    // Decided inside the loop, after filtering, so the label goes on the first variable really
    // printed and a dimension with none listed leaves no stray label or blank line.
    if (firstListed) {
      if (dimension != TSessionVar::kNotApplicable)
        Blank();
      Item(label, text);
      firstListed = false;
    } else {
      Continued(label, text);
    }
  }
}

// The bit may come from the general selections or, in survival sessions, from the survival
// selections as well. Set in both, it still adds its text once.
void TSessionInfoLines::AddSelectionFlag(std::string& list, int bit, const char* text) const {
  const bool set =
      (Int(session_parameters::kGeneralStandardSelections) & bit) != 0 ||
      (session_.GetSessionType() == TSession::kSurvival && (Int(survival_parameters::kSurvivalSelections) & bit) != 0);
  if (!set)
    return;
  if (!list.empty())
    list += ", ";
  list += text;
}

// Describes how people are chosen, in three steps: the index record, the count condition, then
// which records are kept. A secondary subset takes precedence over a case-list subset as the
// source of the index record; with neither, the person's first record is named.
void TSessionInfoLines::AddPersonSelection() {
  if (session_.GetNumSubsets(TSubset::kSecondary) > 0) {
    AddSubsetLines(TSubset::kSecondary, "Index Record:", true, false);
  } else if (session_.GetNumSubsets(TSubset::kCaseList) > 0) {
    AddSubsetLines(TSubset::kCaseList, "Index Record:", true, false);
  } else {
    Blank();
    Item("Index Record:", "Person's First Record");
  }
  Blank();
  std::string text = "All people with an index record";
  // Operator 3 means no count condition. Otherwise the pieces join into one phrase: operator 2,
  // count 1 and option 1 give "All people with an index record and at least 1 prior record(s)".
  if (Int(session_parameters::kSelectionOperator) != 3) {
    text += " and ";
    text += Int(session_parameters::kSelectionOperator) == 2   ? "at least "
            : Int(session_parameters::kSelectionOperator) == 0 ? "at most "
                                                               : "exactly ";
    text += std::to_string(Int(session_parameters::kMatchCount));
    text += Int(session_parameters::kSelectionOption) == 0   ? " additional"
            : Int(session_parameters::kSelectionOption) == 1 ? " prior"
                                                             : " subsequent";
    text += " record(s)";
  }
  if (session_.GetNumSubsets(TSubset::kPersonSpecific) > 0) {
    Item("Person Selection:", text + " matching the following:");
    // The empty label and false for first keep the statement directly beneath the "matching the
    // following:" line.
    AddSubsetLines(TSubset::kPersonSpecific, "", false, false);
  } else {
    Item("Person Selection:", text);
  }
  Blank();
  switch (Int(session_parameters::kPersonSelectionType)) {
    case 1:
      Item("Record Selection:", "Only the index record");
      break;
    case 2:
      Item("Record Selection:", "All records except the index record");
      break;
    case 3:
      Item("Record Selection:", "All records");
      break;
    default:
      break;
  }
}

void TSessionInfoLines::AddUserDefinitions() {
  if (!printUserVarDefs_)
    return;
  TDefinedVariables defined(session_);
  TVarCounter listed;
  bool any = false;
  for (const auto& variable : session_.GetVariables()) {
    // Definitions are printed once per name, though a variable may appear several times in the
    // session. Event variables aren't recorded in listed, so printing one doesn't hide a later
    // variable of the same name.
    if (!defined.IsDefined(*variable) || listed.FindVariable(variable->GetName(), nullptr) >= 0)
      continue;
    if (variable->GetType() != TSessionVar::kMpSirEvent)
      listed.AddVariable(variable->GetName());
    // The heading waits for the first definition, so a session without any prints no empty
    // section.
    if (!any) {
      Blank();
      Heading("User Definitions");
      any = true;
    }
    AddUserDefinition(*variable);
  }
}

void TSessionInfoLines::AddUserDefinition(const TSessionVar& variable) {
  pages_.AddTextLine(" ", kValueCode, kUserDefs, kHeadingLabelCode, false);
  std::string name = variable.GetName();
  if (variable.GetType() == TSessionVar::kMpSirEvent && !EndsWith(name, kEventSuffix))
    name += kEventSuffix;
  const int32_t origin = variable.GetOrigin();
  // Tested first, so an older user-made variable gets this marker in place of its field list;
  // other origins keep their usual notes.
  if (origin == TSessionVar::kUser && session_.GetVersion() <= kLastOldVersion) {
    name += "    ** saved with an older session **";
  } else if (origin == TSessionVar::kCalculated) {
    name += " [*calculated*]";
  } else if (origin == TSessionVar::kCalculatedAge) {
    name += std::string(" [*calculated* : ") + GetVariableFieldsText(variable, "; ").GetCString() + "]";
  } else {
    name += std::string(" [") + GetVariableFieldsText(variable, "; ").GetCString() + "]";
  }
  Continued(kUserDefs, name, kBoldValueCode);
  std::string description = variable.GetUserDescription();
  if (!description.empty()) {
    // Drops one enclosing pair of brackets: "[Age groups]" becomes "Age groups". The size test
    // stops a lone "[" or "]" from being cut with a negative length.
    if (description.size() >= 2 && description.front() == '[' && description.back() == ']') {
      description = description.substr(1, description.size() - 2);
    }
    Continued(kUserDefs, "Description: " + description, kListValueCode);
  }
  AddDefinitionValues(variable);
  if (origin == TSessionVar::kMerged && variable.GetAddOther()) {
    Continued(kUserDefs, "Includes \"Other\" Grouping", kListValueCode);
  }
}

// Prints one entry per grouping, in a form set by the variable's origin and, for two calculated
// survival variables, by name. Other calculated variables show the stored value as it is, while
// the remaining unmerged ones have it translated through labels.
void TSessionInfoLines::AddDefinitionValues(const TSessionVar& variable) {
  const int32_t origin = variable.GetOrigin();
  // Merged variables are exempt because their lines are built from grouping labels and need no
  // stored values.
  if (origin != TSessionVar::kMerged && session_.GetVersion() <= kLastOldVersion) {
    Continued(kUserDefs, "**To print values, first view the session**", kListValueCode);
    return;
  }
  const std::string name = variable.GetName();
  const TValueLabels labels(session_, variable);
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    const TVariableFormat& grouping = *variable.GetFormat(i);
    if (origin == TSessionVar::kMerged) {
      AddSplitLabel(kUserDefs, grouping.GetLabel());
    } else if (origin == TSessionVar::kCalculated && name == survival_parameters::kContributingYearsName) {
      // These groupings are numbered by position instead of using their labels; index 0 prints as
      // "Interval1".
      Continued(kUserDefs, "Interval" + std::to_string(i + 1) + " = " + ShownValueList(variable, grouping.GetValue()),
                kListValueCode);
    } else if (origin == TSessionVar::kCalculated && name == survival_parameters::kPeriodEstimateName) {
      Continued(kUserDefs, std::string(grouping.GetLabel()) + " = " + ShownValueList(variable, grouping.GetValue()),
                kListValueCode);
    } else if (origin == TSessionVar::kCalculated) {
      Continued(kUserDefs, std::string(grouping.GetLabel()) + " = " + grouping.GetValue(), kListValueCode);
    } else {
      Continued(kUserDefs, WithoutLeadingBlanks(grouping.GetLabel()) + " = " + labels.Of(grouping.GetValue()),
                kListValueCode);
    }
  }
}

void TSessionInfoLines::AddEventLines() {
  const TSessionVar* variable = session_.GetVariable(SpecialVariable(special_strings::kMpSirEventVar).c_str());
  if (variable == nullptr)
    return;
  std::string name = variable->GetName();
  if (!EndsWith(name, kEventSuffix))
    name += kEventSuffix;
  Item("Selected Events:", name);
  // Without an event set, the report stops after the name line.
  QmSet* events = variable->GetEvents();
  if (events == nullptr)
    return;
  const bool merged = variable->GetOrigin() == TSessionVar::kMerged;
  for (int32_t i = 0; i < variable->GetNumFormats(); ++i) {
    // Set members count from 1 and formats from 0, so format 0 is selected by member 1.
    if (!events->GetIsInSet(i + 1))
      continue;
    const char* label = variable->GetFormat(i)->GetLabel();
    Continued("Events", WithoutLeadingBlanks(merged ? FirstTildeToken(label).GetCString() : label), kListValueCode);
  }
}

void TSessionInfoLines::Blank() {
  pages_.AddTextLine("", kValueCode);
}

void TSessionInfoLines::Heading(const std::string& text) {
  pages_.AddTextLine(" ", kValueCode, text, kHeadingLabelCode);
}

void TSessionInfoLines::Item(const std::string& label, const std::string& value) {
  pages_.AddWrappedText(value, kValueCode, label, kLabelCode, true);
}

// Differs from Item in passing false as the last argument and in letting the caller choose the
// value code.
void TSessionInfoLines::Continued(const std::string& label, const std::string& value, char valueCode) {
  pages_.AddWrappedText(value, valueCode, label, kLabelCode, false);
}

// Leaves out a single empty line at the end: three title lines with the last one empty give 2.
// Empty lines further up still count. The lines > 0 test keeps the index from becoming -1.
int TSessionInfoLines::PrintedTitleLines() const {
  int32_t lines = session_.GetNumTitleLines();
  if (lines > 0 && session_.GetTitleLine(lines - 1)[0] == '\0')
    --lines;
  return lines;
}

void TSessionInfoLines::AddTitles() {
  const int lines = PrintedTitleLines();
  for (int i = 0; i < lines; ++i)
    Item(i == 0 ? "Title:" : "", session_.GetTitleLine(i));
}

void TSessionInfoLines::AddTableDimensions(const char* heading, int page, int row, int column) {
  Blank();
  Heading(heading);
  AddVariableLines(page, "Page:", false, true);
  AddVariableLines(row, "Row:", false, true);
  AddVariableLines(column, "Column:", false, true);
}

std::string TSessionInfoLines::PrecisionText(int parameter) const {
  return std::to_string(Int(parameter)) +
         (Int(parameter) == 1 ? " decimal place (default)" : " decimal places (default)");
}

std::string TSessionInfoLines::StatisticName() const {
  return LoadString(kStatisticNames + session_.GetStatistic());
}

std::string TSessionInfoLines::MonthYear(int monthParameter, int yearParameter) const {
  return LoadString(kMonthNames + Int(monthParameter)) + " " + std::to_string(Int(yearParameter));
}

// The arguments are parameter indexes, not amounts. The text in what follows the number directly,
// so it must bring its own leading space. With both flags set the phrases are joined by " or ";
// with neither, the result is empty.
std::string TSessionInfoLines::SuppressionText(int countFlag, int count, const char* what, int populationFlag,
                                               int population) const {
  const auto number = [this](int parameter) { return ThousandsText(Int(parameter)); };
  std::string text;
  if (IsSet(countFlag))
    text += "fewer than " + number(count) + what;
  if (IsSet(countFlag) && IsSet(populationFlag))
    text += " or ";
  if (IsSet(populationFlag))
    text += "a population of less than " + number(population);
  return text;
}

std::string TSessionInfoLines::SpecialString(int index) const {
  return session_.GetSpecialString(index);
}

std::string TSessionInfoLines::SpecialVariable(int index) const {
  QmString text;
  session_.GetSpecialVariable(index, text);
  return text.GetCString();
}

bool TSessionInfoLines::IsSet(int parameter) const {
  return session_.GetParameter(parameter) != 0;
}

int TSessionInfoLines::Int(int parameter) const {
  return session_.IntParameter(parameter);
}

bool TSessionInfoLines::AnyVariables(int page, int row, int column) const {
  return HasVariables(page) || HasVariables(row) || HasVariables(column);
}

// Splits a label at tildes: "A~B~C" prints "A:  B" and then an indented "C". Without a tilde,
// nothing follows the colon. Relies on Parts returning at least one element.
void TSessionInfoLines::AddSplitLabel(const std::string& label, const char* text) {
  const std::vector<std::string> parts = Parts(text, '~');
  Continued(label, parts.front() + ":  " + (parts.size() > 1 ? parts[1] : std::string()), kListValueCode);
  for (size_t part = 2; part < parts.size(); ++part)
    Continued(label, "    " + parts[part], kListValueCode);
}

bool TSessionInfoLines::HasVariables(int dimension) const {
  return session_.GetNumVariablesInDimension(dimension) > 0;
}

// Returns the first match in session order, or null if there is none. The session keeps ownership
// of the variable.
const TSessionVar* TSessionInfoLines::FirstVariableOfType(int type) const {
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetType() == type)
      return variable.get();
  }
  return nullptr;
}
