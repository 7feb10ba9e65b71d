/*
 * Checks a session against the rules of its kind and then against the requirements its database
 * states in its keys. The database check first gathers the fields that the variables and the
 * selection statements use, together with the place of each use. It then asks about fields that
 * carry a message, and refuses for missing required fields, for a list of which none is used, and
 * for fields barred from case listings, in that order and stopping at the first refusal or No.
 * Boxes can also be turned into a single line of text, which is how a run without a user reports a
 * refusal.
 */
#include "engine/prerun/pre_run_checks.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/prerun/pre_run_boxes.h"
#include "engine/prerun/pre_run_kinds.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "engine/sir/sir_listing_columns.h"
#include "engine/values/text_wrap.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"

namespace {

constexpr const char* kClass = "PreRunChecks";

// The names of a "~"-separated list of a database key go into the counter; empty items are skipped.
void AddListedNames(TVarCounter& counter, const QmString& list) {
  for (const QmString& name : SplitText(list, '~')) {
    if (!name.IsEmpty()) {
      counter.AddVariable(name);
    }
  }
}

// A text of the form "custom text~warning name": the first part (with a final "." added when it lacks one) and
// the second.
std::pair<QmString, QmString> CustomTextAndWarning(const QmString& text) {
  const std::vector<QmString> parts = SplitText(text, '~');
  QmString custom = parts.empty() ? QmString() : parts[0];
  // "See the manual~Topic" gives "See the manual." and "Topic". An empty first part gets no full
  // stop, so callers can still test it for being empty.
  if (!custom.IsEmpty() && !custom.EndsWith(".")) {
    custom << ".";
  }
  return {custom, parts.size() > 1 ? parts[1] : QmString()};
}

bool Listed(const TVarCounter& counter, const char* name) {
  return counter.FindVariable(name, nullptr) >= 0;
}

// Where the session uses the fields of a counter's entries: the places noted for each entry's name.
std::vector<TSessionPlace> PlacesOf(const TVarCounter& counter,
                                    const std::vector<std::pair<std::string, TSessionPlace>>& uses) {
  std::vector<TSessionPlace> places;
  // The outer loop runs over the counter, so the places come in the order in which the report
  // lists the names. The break takes the first noted use of a name, and a name without a use adds
  // nothing.
  for (int16_t n = 0; n < counter.GetNumVariables(); ++n) {
    for (const auto& [name, place] : uses) {
      if (counter.GetVariableName(n) == name.c_str()) {
        places.push_back(place);
        break;
      }
    }
  }
  return places;
}

}  // namespace

bool CheckKindBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  switch (session.GetSessionType()) {
    case TSession::kRate:
      return CheckRateBeforeRun(session, database, answers);
    case TSession::kSurvival:
      return CheckSurvivalBeforeRun(session, database, answers);
    case TSession::kCaseListing:
      return CheckCaseListingBeforeRun(session, database, answers);
    case TSession::kMpSir:
      return CheckMpSirBeforeRun(session, database, answers);
    case TSession::kPrevalence:
      return CheckPrevalenceBeforeRun(session, database, answers);
    // Frequency sessions and any type not named above share this check.
    default:
      return CheckFrequencyBeforeRun(session, database, answers);
  }
}
QM_TRAIL("CheckKindBeforeRun()", kClass)

bool CheckDatabaseRequirements(const TSession& session, TObDatabase& database, TPreRunAnswers& answers) try {
  TVarCounter required;
  TVarCounter atLeastOne;
  TVarCounter noCaseList;
  TVarCounter messages;
  TVarCounter conflicts;
  // Holds the field names that the database keys are matched against, while the list of uses below
  // is keyed by the names the boxes show. The two can differ for one variable, so neither can
  // replace the other.
  std::set<std::string> used;
  // Where the session uses each field, the first place of each.
  std::vector<std::pair<std::string, TSessionPlace>> uses;
  const auto use = [&uses](const QmString& name, TSessionPlace place) {
    // Appends without looking for duplicates. The readers stop at the first match, so the order of
    // the passes, variables before selections, decides which place is reported.
    uses.emplace_back(name.GetCString(), std::move(place));
  };
  const bool caseListing = session.IsCaseListing() == 1;
  const bool sir = session.GetSessionType() == TSession::kMpSir;
  AddListedNames(required, database.GetDatabaseKey("RequiredVariables", false));
  AddListedNames(atLeastOne, database.GetDatabaseKey("RequireAtLeastOne", false));
  // In other sessions the list stays empty and no conflict can arise.
  if (caseListing) {
    AddListedNames(noCaseList, database.GetDatabaseKey("NoCaseList", false));
  }
  const auto hasMessage = [&database](const char* name) {
    return !database.GetVariableText(name, true, false).IsEmpty();
  };

  for (const auto& variable : session.GetVariables()) {
    const int32_t type = variable->GetType();
    // The MP-SIR event variable is Not Applicable, yet the session reads its field and its listing shows it.
    const bool event = sir && type == TSessionVar::kMpSirEvent;
    // A variable outside the table is skipped, unless it is one of the three types the session
    // reads in another way; a skipped one does not add to the used fields.
    if (variable->GetDimension() == TSessionVar::kNotApplicable && type != TSessionVar::kCohort &&
        type != TSessionVar::kCauseOfDeath && !event) {
      continue;
    }
    const char* place = type == TSessionVar::kCohort         ? "Survival Cohorts Tab"
                        : type == TSessionVar::kCauseOfDeath ? "Cause of Death Definition"
                        : event                              ? "Events tab"
                                                             : "Table tab";
    QmString name(variable->GetName());
    int32_t recordType = variable->GetRecordType();
    ConvertVarPrefix(name, recordType, true);
    // Two spellings of one variable: name is converted for looking up the format in the database,
    // formatName is converted the other way for the boxes and the noted places.
    QmString formatName(name);
    ConvertVarPrefix(formatName, recordType, false);
    QmVector<QmString> fields;
    if (event) {
      GetVariableFields(fields, database, *variable);
    } else if (const std::shared_ptr<QmFormat> format = database.GetFormat(name)) {
      GetVariableFields(fields, *variable, *format);
    } else {
      // With no format to name the underlying fields, the variable's own name stands as its field,
      // so the requirement lists can still match it.
      fields.push_back(name);
    }
    // A merged variable is pointed to by its own name, the others by the variable they are based
    // on.
    const char* key = variable->GetOrigin() == TSessionVar::kMerged ? "Name" : "BaseName";
    for (const QmString& field : fields) {
      use(formatName, pre_run::VariablePlace(session, *variable, key));
      // The event variable raises no message question, but its fields still count as used and can
      // still conflict with a case listing.
      if (!event && hasMessage(field)) {
        messages.AddVariableInfo(formatName, field, place, nullptr, nullptr, false);
      }
      used.insert(field.GetCString());
      // In an MP-SIR session only a variable that is a column of the listing can conflict;
      // elsewhere every variable that reaches this point can.
      if (caseListing && Listed(noCaseList, field) && (!sir || IsSirListingColumn(*variable))) {
        conflicts.AddVariableInfo(formatName, field, place, nullptr, nullptr, false);
      }
    }
  }

  for (int32_t n = 0; n < session.GetNumSubsets(TSubset::kAny); ++n) {
    const TSubset& subset = *session.GetSubset(TSubset::kAny, n);
    for (const QmString& lineName : StatementVariables(subset.GetStatement())) {
      const QmField* field = database.GetFieldByName(lineName, false, false);
      // A name the database does not know is kept as the statement spells it, so it still takes
      // part in the checks.
      const QmString fieldName = field != nullptr ? field->GetName() : lineName;
      // A mapped field is looked up under the name it maps to and shown under its own: when field
      // A maps to B, messages and requirements are matched on B while the box speaks of A.
      const QmString name = field != nullptr && field->GetIsMapped() ? field->GetMappedFieldName() : fieldName;
      // Takes the name as written in the statement, since that is what the search through its
      // lines compares with.
      use(fieldName, pre_run::SubsetLinePlace(session, subset, lineName));
      if (hasMessage(name)) {
        messages.AddVariableInfo(fieldName, name, "Selection", nullptr, nullptr, false);
      }
      used.insert(name.GetCString());
      if (caseListing && Listed(noCaseList, name)) {
        conflicts.AddVariableInfo(fieldName, name, "Selection", nullptr, nullptr, false);
      }
    }
  }

  for (int16_t n = 0; n < messages.GetNumVariables(); ++n) {
    // The text belongs to the underlying field when the entry has one, otherwise to the name
    // itself.
    const QmString& key = messages.GetUsedIn(n).IsEmpty() ? messages.GetVariableName(n) : messages.GetUsedIn(n);
    const std::vector<QmString> parts = SplitText(database.GetVariableText(key, true, false), '~');
    QmString message = parts.empty() ? QmString() : parts[0];
    // Paragraph marks become blank lines before the text is wrapped, so the wrapping works on the
    // final paragraphs.
    message.Replace("^p", "\n\n", true);
    WrapText(message, 80);
    QmString display;
    messages.GetDisplayText(display, n);
    const QmString text = QmString(display) << "\n\n"
                                            << message << "\n"
                                            << "Press OK to continue.";
    TPreRunBox box = pre_run::Box(TPreRunBox::TForm::kWarning, TRefusedSetting::kNone, text.GetCString());
    box.caption = "Variable Warning";
    // The part after the first "~" is the help topic; without one the box has none.
    box.helpTopic = parts.size() > 1 ? parts[1].GetCString() : "";
    box.cancel = true;
    for (const auto& [name, place] : uses) {
      if (messages.GetVariableName(n) == name.c_str()) {
        box.places.push_back(place);
        break;
      }
    }
    // A refusal to go on ends the whole check, so later messages and the requirements below are
    // not reached.
    if (!answers.Ask(box)) {
      return false;
    }
  }

  TVarCounter missing;
  for (int16_t n = 0; n < required.GetNumVariables(); ++n) {
    const QmString& name = required.GetVariableName(n);
    // A required name is met either by a used field or by a session variable of that name, which
    // includes one the loop above skipped.
    if (used.count(name.GetCString()) == 0 && session.GetVariable(name) == nullptr) {
      missing.AddVariable(name);
    }
  }
  if (missing.GetNumVariables() > 0) {
    const auto [custom, warning] = CustomTextAndWarning(database.GetDatabaseKey("RequiredVariablesText", false));
    missing.Heading() = "<F> <v>:";
    missing.Trailer() = "<b> required in the session when using this database.";
    if (!custom.IsEmpty()) {
      missing.Trailer() << "\n" << custom;
    }
    // Must be set before ReportBox, which copies the help text into the box's help topic.
    missing.HelpText() = warning;
    TPreRunBox box = pre_run::ReportBox(missing, pre_run::kWarningReport, true, TRefusedSetting::kNone,
                                        {pre_run::DatabasePlace(database, "RequiredVariables")});
    box.caption = "Required Variable Warning";
    return pre_run::Refused(answers, box);
  }

  bool anyUsed = false;
  for (int16_t n = 0; n < atLeastOne.GetNumVariables(); ++n) {
    // One used field is enough. Unlike the required names, these are matched against the used
    // fields alone.
    anyUsed = anyUsed || used.count(atLeastOne.GetVariableName(n).GetCString()) > 0;
  }
  // A database without this key gives an empty list, which asks for nothing.
  if (atLeastOne.GetNumVariables() > 0 && !anyUsed) {
    const auto [custom, warning] = CustomTextAndWarning(database.GetDatabaseKey("RequireAtLeastOneText", false));
    // The counter read from the key is itself the report: none of its names is used, so all of
    // them are listed.
    atLeastOne.Heading() = "At least one of <f> <v> <b> required in the session\nwhen using this database:";
    atLeastOne.Trailer() = custom;
    atLeastOne.HelpText() = warning;
    TPreRunBox box = pre_run::ReportBox(atLeastOne, pre_run::kWarningReport, true, TRefusedSetting::kNone,
                                        {pre_run::DatabasePlace(database, "RequireAtLeastOne")});
    box.caption = "Required Variable Warning";
    return pre_run::Refused(answers, box);
  }

  if (conflicts.GetNumVariables() > 0) {
    conflicts.Heading() = "<F> <v>:";
    conflicts.Trailer() = "can not be used when creating a case listing with this database.";
    // The places of the clashing variables and selection lines come first, then the database key
    // that bars them.
    std::vector<TSessionPlace> places = PlacesOf(conflicts, uses);
    places.push_back(pre_run::DatabasePlace(database, "NoCaseList"));
    TPreRunBox box = pre_run::ReportBox(conflicts, 0, true, TRefusedSetting::kNone, std::move(places));
    box.caption = "Case Listing Variable Warning";
    return pre_run::Refused(answers, box);
  }
  return true;
}
QM_TRAIL("CheckDatabaseRequirements()", kClass)

void TUnwatchedAnswers::Refuse(const TPreRunBox& box) {
  // There is nobody to show the box to, so the refusal leaves as an exception carrying the box as
  // one line, and the check that refused does not get to return its false.
  QmException::Throw(PreRunLine(box).c_str(), kClass);
}

bool CheckSessionBeforeRun(TSession& session, TObDatabase& database, TPreRunAnswers& answers) {
  // The kind's check comes first and may change the session it is given, while the database check
  // only reads it and is skipped when the first one fails.
  return CheckKindBeforeRun(session, database, answers) && CheckDatabaseRequirements(session, database, answers);
}

std::string PreRunLine(const TPreRunBox& box) {
  // A ready sentence already stands for the whole message, so neither the box's text nor its
  // places are added.
  if (!box.sentence.empty()) {
    return box.sentence;
  }
  std::string line = OneLine(box.text);
  // The first place opens the bracket and later ones follow a semicolon, as in: text ("Line1" in
  // section [Subset2]; "Dimension" in section [Var3]). The section names bring their own square
  // brackets.
  for (size_t i = 0; i < box.places.size(); ++i) {
    line += i == 0 ? " (" : "; ";
    line += "\"" + box.places[i].key + "\" in section " + box.places[i].section;
  }
  if (!box.places.empty()) {
    line += ")";
  }
  return line;
}
