// The page operations that turn the names a user picked into session variables completed from the opened database,
// keep the file-link type in step with the fields used, and check lists of names against the database.
#include <fstream>
#include <memory>
#include <string>

#include "client/sessionui/common/ungrouped_values.h"
#include "client/sessionui/common/vell_dialog.h"
#include "client/sessionui/common/vell_page.h"
#include "client/shell/qel_app.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/special_variable_kinds.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/calculated_listing_variable.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/subset/database_variable.h"
#include "engine/subset/merged_variable_checks.h"
#include "engine/subset/session_database_setup.h"
#include "engine/values/value_conversion.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format.h"
#include "library/formats/qm_format_range.h"
#include "platform/ui/list_box.h"

namespace {

constexpr const char* kClass = "TVELLPage";

std::string MissingFormatText(const char* name) {
  return std::string("ERROR:\n\nUnable to locate format '") + name + "'. \n\nIt will not be included in session.";
}

// The label of a value that no age group covers, as the field's conversion shows it.
QmString UngroupedLabel(int32_t value, int16_t kind, int16_t offset) {
  // The two base 11 kinds convert the raw value and ignore the offset. Otherwise the offset is
  // taken off: value 7 with offset 2 is labelled 5.
  QmString label;
  if (kind == kConversionBase11 || kind == kConversionBase26_11) {
    label << value;
    return kind == kConversionBase11 ? ConvertBase11(label, 1) : ConvertBase26_11(label, 1);
  }
  label << (value - offset);
  return label;
}

}  // namespace

bool TVELLPage::SessionHasVariable(const char* name) const {
  return GetSession()->GetVariable(name) != nullptr;
}

// Fills in what the caller leaves out: a null originalName is looked up from the name, and a null
// format is fetched from the database. If there is still no format, the user is told and nothing
// is added.
bool TVELLPage::AddVariable(const char* name, const char* originalName, const QmFormat* format, int32_t type,
                            bool skipClassify) try {
  TObDatabase& database = *GetDatabase();
  QmString original;
  if (originalName != nullptr) {
    original = originalName;
  } else {
    GetOriginalFieldName(name, original);
  }
  // Holds the fetched format until the method returns, because format is only a raw pointer into
  // it.
  std::shared_ptr<QmFormat> found;
  if (format == nullptr) {
    found = database.GetFormat(name);
    format = found.get();
  }
  if (format == nullptr) {
    MessageBox(MissingFormatText(name), "Save Variable", MB_OK | MB_ICONSTOP);
    return false;
  }
  QmField& field = *database.GetFieldByName(name, false, true);
  TSessionVar variable(original.GetCString(), TSessionVar::kNotApplicable, 0);
  variable.SetName(name);
  bool classify = false;
  // An unspecified type is stored as kNotSpecial and may be classified, except in frequency
  // sessions or when the caller skips it. A type given by the caller is kept and is not
  // classified.
  if (type == TSessionVar::kNotSpecified) {
    variable.SetType(TSessionVar::kNotSpecial);
    classify = GetSession()->GetStatistic() != statistic_codes::kFrequency && !skipClassify;
  } else {
    variable.SetType(type);
  }
  return AddSessionVariable(variable, *format, field, true, classify);
}
QM_TRAIL("AddVariable()", kClass)

bool TVELLPage::AddDimensionVariable(const char* name, int32_t dimension, int32_t type, bool checkSummary,
                                     bool classify, bool hasPrefix) try {
  TObDatabase& database = *GetDatabase();
  QmString lookup(name);
  int32_t recordType = TSessionVar::kAnyRecord;
  // The conversion rewrites lookup and sets recordType. Database lookups below use the rewritten
  // name, while the variable itself keeps the name as the caller passed it.
  if (hasPrefix) {
    ConvertVarPrefix(lookup, recordType, true);
  }
  const std::shared_ptr<QmFormat> format = database.GetFormat(lookup);
  if (format == nullptr) {
    MessageBox(MissingFormatText(lookup), "Table", MB_OK | MB_ICONSTOP);
    return false;
  }
  QmField& field = *database.GetFieldByName(lookup, false, true);
  QmString original;
  GetOriginalFieldName(lookup, original);
  TSessionVar variable(original.GetCString(), dimension, 0, type);
  variable.SetName(name);
  variable.SetRecordType(recordType);
  return AddSessionVariable(variable, *format, field, checkSummary, classify);
}
QM_TRAIL("AddDimensionVariable()", kClass)

bool TVELLPage::AddSessionVariable(TSessionVar& variable, const QmFormat& format, QmField& field, bool checkSummary,
                                   bool classify) try {
  // With QuietStore set the owner window is null.
  const bool result = AddFieldVariable(*GetDatabase(), *GetSession(), variable, format, field, checkSummary, classify,
                                       QuietStore ? nullptr : this);
  const int32_t origin = variable.GetOrigin();
  // These two origins build on a base variable, so the session must hold that as well. It comes in
  // through AddVariable, and thus through this method again, unclassified. The result tells only
  // about the variable asked for, not about its base.
  if ((origin == TSessionVar::kUser || origin == TSessionVar::kCalculatedAge) &&
      !SessionHasVariable(variable.GetBaseName())) {
    AddVariable(variable.GetBaseName(), nullptr, nullptr, TSessionVar::kNotSpecified, true);
  }
  return result;
}
QM_TRAIL("AddSessionVariable()", kClass)

bool TVELLPage::AddAgeVariable(const char* name) try {
  TObDatabase& database = *GetDatabase();
  bool added = false;
  // A null or empty name skips the lookup and ends in the same message as an unknown one.
  const std::shared_ptr<QmFormat> format =
      name != nullptr && *name != '\0' ? database.GetFormat(name) : std::shared_ptr<QmFormat>();
  if (format != nullptr) {
    QmString original;
    GetOriginalFieldName(name, original);
    // The age goes in twice: first with its own format as kOriginalAge, then as kPopulation with
    // the ungrouped values added. Only when both succeed is the result true; if the second fails,
    // the first is not taken out again.
    if (AddVariable(name, original, format.get(), TSessionVar::kOriginalAge, false)) {
      // A copy, because the lines added next must not reach the format that the database shares
      // with others.
      QmFormat population(*format);
      // The database's age override, if it has one, replaces the original field as the source of
      // possible values.
      const QmString& source = database.GetAgeOverride().IsEmpty() ? original : database.GetAgeOverride();
      AddUngroupedValues(population, name, source);
      added = AddVariable(name, original, &population, TSessionVar::kPopulation, false);
    }
  }
  if (!added) {
    MessageBox("ERROR:\n\nUnable to find the age variable.", "Data", MB_OK | MB_ICONSTOP);
  }
  return added;
}
QM_TRAIL("AddAgeVariable()", kClass)

void TVELLPage::AddUngroupedValues(QmFormat& format, const char* name, const char* source) try {
  TObDatabase& database = *GetDatabase();
  const std::shared_ptr<QmFormat> groups = database.GetFormat(name);
  const std::shared_ptr<QmFormat> sources = database.GetFormat(source);
  // Without both formats there is nothing to compare, and the caller's format stays unchanged.
  if (groups == nullptr || sources == nullptr) {
    return;
  }
  int16_t kind = 0;
  int16_t low = 0;
  int16_t high = 0;
  // Only the conversion kind and the offset are used afterwards, for the labels; low and high are
  // just taken along for the call.
  const int16_t offset = ParseFieldConversion(*database.GetFieldByName(name, false, true), kind, low, high);
  // Flattens all lines of a format into one list of ranges. A single value becomes a range whose
  // two ends are equal, whatever its high end reads.
  const auto rangesOf = [](const QmFormat& of) {
    std::vector<TValueRange> ranges;
    for (int32_t i = 0; i < of.GetNumLines(); ++i) {
      const QmFormatLine& line = of.GetLine(i);
      for (int32_t r = 0; r < line.GetNumRanges(); ++r) {
        int32_t from = 0;
        int32_t to = 0;
        line.GetRange(r).GetLow(&from, 'I');
        line.GetRange(r).GetHigh(&to, 'I');
        ranges.emplace_back(from, line.GetRange(r).GetRangeType() == QmFormatRange::kSingleValue ? from : to);
      }
    }
    return ranges;
  };
  const std::vector<TValueRange> covering = rangesOf(*groups);
  for (const TValueRange& range : rangesOf(*sources)) {
    // Each value left uncovered gets a line of its own. With a source of 0 to 10 and groups 0 to 4
    // and 6 to 10, only 5 is added.
    for (const auto& [from, to] : UncoveredValues(range, covering)) {
      // The 64-bit counter lets a range that ends at the largest 32-bit value finish; a 32-bit
      // counter would overflow on the last step.
      for (int64_t value = from; value <= to; ++value) {
        const auto single = static_cast<int32_t>(value);
        format.AddLine(QmString() << single, UngroupedLabel(single, kind, offset));
      }
    }
  }
}
QM_TRAIL("AddUngroupedValues()", kClass)

bool TVELLPage::AddSpecialVariables(int32_t index, int32_t dimension, bool matchDimension, bool isList) try {
  TSession& session = *GetSession();
  std::vector<std::string> names;
  // For a list the index names several variables, otherwise exactly one; both then take the same
  // loop.
  if (isList) {
    names = session.GetSpecialStringNames(index);
  } else {
    QmString single;
    names.emplace_back(session.GetSpecialVariable(index, single));
  }
  for (const std::string& name : names) {
    bool present = false;
    for (const auto& variable : session.GetVariables()) {
      // With matchDimension a variable counts as present only in the wanted dimension, so one that
      // stands as a row is still added for a case listing.
      present = present || (variable->GetName() == name && (!matchDimension || variable->GetDimension() == dimension));
    }
    // The first name that cannot be added ends the loop. Names added before it stay in the
    // session.
    if (!present && !AddDimensionVariable(name.c_str(), dimension, TSessionVar::kNotSpecial, false, false, false)) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("AddSpecialVariables()", kClass)

bool TVELLPage::AddListingVariable(int32_t index, const char* name) try {
  TSession& session = *GetSession();
  // An explicit name takes precedence; index matters only when name is null.
  QmString wanted(name != nullptr ? name : "");
  if (name == nullptr) {
    session.GetSpecialVariable(index, wanted);
  }
  for (const auto& variable : session.GetVariables()) {
    const int32_t dimension = variable->GetDimension();
    // A variable already on a table axis serves the listing too, so it is not added again. One
    // already in the case listing counts here only when the name came from the index.
    const bool onTable = dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn ||
                         dimension == TSessionVar::kPage || (name == nullptr && dimension == TSessionVar::kCaseListing);
    const int32_t origin = variable->GetOrigin();
    // Merged and calculated variables do not count even when their base name matches, since they
    // show something other than the plain field.
    if (onTable && wanted == variable->GetBaseName() && origin != TSessionVar::kMerged &&
        origin != TSessionVar::kCalculated) {
      return true;
    }
  }
  if (name == nullptr) {
    return AddSpecialVariables(index, TSessionVar::kCaseListing, true, false);
  }
  return AddDimensionVariable(name, TSessionVar::kCaseListing, TSessionVar::kNotSpecial, false, false, false);
}
QM_TRAIL("AddListingVariable()", kClass)

void TVELLPage::AddCalculatedListingVariable(int32_t index, const char* name, bool giveMaximum,
                                             const QmFormat* format) {
  ::AddCalculatedListingVariable(*GetSession(), index, name, giveMaximum, format);
}

// Derives the link type from the variables in use and, only if it changed, refreshes the related
// files and the link variables. A session whose type is 3 is left alone.
void TVELLPage::UpdateFileLinkType() try {
  TSession& session = *GetSession();
  TObDatabase& database = *GetDatabase();
  if (session.GetFileLinkType() == 3) {
    return;
  }
  bool changed = SetFileLinkTypeFrom(database, session, session);
  if (session.GetSessionType() == TSession::kMpSir && database.GetRatebase() != nullptr &&
      session.GetRateSession() != nullptr) {
    // The call stands left of the || so that the rate session is examined even when the first call
    // has already reported a change. Both calls write to the main session.
    changed = SetFileLinkTypeFrom(database, *session.GetRateSession(), session) || changed;
  }
  if (changed) {
    TObDataLocation* location = database.GetDataLocation();
    database.SetRelatedFiles(session, location != nullptr ? location->GetPath().GetCString() : nullptr);
    // Variables the session already has are skipped, so repeated changes of type do not pile up
    // duplicates.
    AddSpecialVariables(special_strings::kLinkVars, TSessionVar::kNotApplicable, false, true);
  }
}
QM_TRAIL("UpdateFileLinkType()", kClass)

bool TVELLPage::AddDictionaryVariable(const char* name, TVarCounter& counter, const char* usage) try {
  TSession& session = *GetSession();
  const bool mpSir = session.GetSessionType() == TSession::kMpSir;
  for (const auto& variable : session.GetVariables()) {
    // In MP-SIR sessions an event variable of the same name is passed over, and the search goes on
    // to the next match.
    if (std::string_view(variable->GetName()) != name || (mpSir && variable->GetType() == TSessionVar::kMpSirEvent)) {
      continue;
    }
    // A calculated variable is accepted without asking the database. For other origins the first
    // match decides, and AddVariableFromSession gives the verdict.
    if (variable->GetOrigin() == TSessionVar::kCalculated) {
      return true;
    }
    return AddVariableFromSession(*GetDatabase(), *variable, &counter, usage);
  }
  // Reached only when no session variable matched; the name is put on the counter's list with the
  // reason.
  counter.AddVariableInfo(name, nullptr, usage, "not in database", nullptr, false);
  return false;
}
QM_TRAIL("AddDictionaryVariable(const char *)", kClass)

void TVELLPage::VerifyFieldExistence(TListBox& list, TVarCounter& counter, bool hasPrefix,
                                     const char* /*tabName*/) try {
  // Runs from the end because deleting an item moves the later ones up. If item 3 of five is
  // deleted, item 4 becomes 3, but it has already been checked.
  for (int item = list.GetCount() - 1; item >= 0; --item) {
    const std::string text = list.GetString(item);
    QmString name(text.c_str());
    // The prefix is taken off for the database check only; the list text, prefix included, is what
    // the session's variables are searched by.
    if (hasPrefix) {
      int32_t recordType = 0;
      ConvertVarPrefix(name, recordType, true);
    }
    if (!IsVariableUsable(name, text.c_str(), counter, nullptr)) {
      list.DeleteString(item);
    }
  }
}
QM_TRAIL("VerifyFieldExistence()", "TableTab")

bool TVELLPage::IsVariableUsable(const char* name, const char* sessionName, TVarCounter& counter, const char* usage) {
  // A name the counter already knows keeps its first verdict, so a variable used in several places
  // is checked and listed once.
  const int16_t known = counter.FindVariable(name, nullptr);
  if (known >= 0) {
    return counter.IsValid(known);
  }
  // The session's own definition is tried only when the database cannot use the name directly.
  // Either way the verdict is recorded, which is what the lookup above finds next time.
  const bool usable = GetDatabase()->CheckVariableUsable(name) || AddDictionaryVariable(sessionName, counter, usage);
  counter.SetRejected(counter.AddVariable(name), !usable);
  return usable;
}

// Can leave by exception: when the report returns 2, xCancelDatabaseChange is thrown, and the
// caller must let it reach whoever is changing the database.
void TVELLPage::ReportInvalidVariables(TVarCounter& counter, bool causeOfDeath) {
  counter.Heading() = "<F> <v> <b> not valid for the database.";
  counter.Trailer() = QmString("<I> will be removed from the ")
                      << (causeOfDeath ? "Cause of Death definitions." : "table specification.");
  const char* caption = causeOfDeath ? "Invalid Cause of Death Definition" : "Invalid Table Variables";
  const TQelApp* app = GetQelApp();
  // While a remote open is counted the report takes another form and its answer is ignored, so the
  // change cannot be cancelled from here.
  if (app != nullptr && app->RemoteOpenCount > 0) {
    counter.ReportRejected(this, caption, 7, true);
    return;
  }
  if (counter.ReportRejected(this, caption, 8, true) == 2) {
    throw xCancelDatabaseChange();
  }
}

bool TVELLPage::CanAgeAdjust() const {
  TObDatabase& database = *GetDatabase();
  const bool ageVariable = database.HasSpecialVar(special_variable::kAge, false);
  const auto usable = [&](const QmIniSection* section) {
    return section != nullptr && section->GetNumLines() > 0 && ageVariable;
  };
  // The section fetched with false is enough for any database; the one fetched with true counts
  // only when the database is local. Both need at least one line and an age variable.
  return usable(database.GetStdMilSection(false)) || (database.IsLocal() && usable(database.GetStdMilSection(true)));
}

bool TVELLPage::HasPopulationHeader() const {
  TObDatabase& database = *GetDatabase();
  const QmString header = database.GetSectionValue("PopHeader");
  if (header.IsEmpty()) {
    return false;
  }
  const TObDataLocation* location = database.GetDataLocation();
  // With a data location the header name is resolved through it; otherwise it is used as a path as
  // it stands.
  const QmString path = location != nullptr ? location->LocateFile(header) : header;
  // Opening the file shows that it exists and can be read; the temporary stream closes again at
  // the end of the statement.
  return std::ifstream(path.GetCString()).is_open();
}
