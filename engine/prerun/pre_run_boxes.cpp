/*
 * Builds the boxes that the pre-run checks show and the section and key pairs that tell where in a
 * session, or in database.ini, the cause lies. Variables and subsets are located by their position
 * in the session, which gives their numbered section. The report and refusal boxes are filled
 * through Box and then get the extras of their form. Nothing is shown here except by Refused,
 * which hands a finished box to the answers.
 */
#include "engine/prerun/pre_run_boxes.h"

#include <algorithm>
#include <utility>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"
#include "library/io/qm_ini_section.h"

namespace pre_run {

namespace {

std::string Bracketed(const char* name) {
  return std::string("[") + name + "]";
}

}  // namespace

TSessionPlace ParameterPlace(const TSession& session, int32_t index) {
  return {Bracketed(session_text::SectionsOf(false).flags), KeyOf(session, index)};
}

TSessionPlace VariablePlace(const TSession& session, const TSessionVar& variable, const char* key) {
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    // Compared by address and not by name, so the caller must pass the session's own object; a
    // copy would end up with the Session section.
    if (variables[i].get() == &variable) {
      return {session_text::NumberedSection(session_text::SectionsOf(false).variable, i), key};
    }
  }
  return SessionPlace(key);
}

std::vector<TSessionPlace> ListedVariablePlaces(const TSession& session, const TVarCounter& list, const char* key) {
  std::vector<TSessionPlace> places;
  // A list with rejected entries gives places for those alone, while a list with none rejected
  // gives them for every entry. Of three entries with one rejected, only that one is looked up.
  const bool allRows = list.GetNumRejected() == 0;
  for (int16_t n = 0; n < list.GetNumVariables(); ++n) {
    if (!allRows && list.IsValid(n)) {
      continue;
    }
    const TSessionVar* variable = session.GetVariable(list.GetVariableName(n));
    // The used-in name is a second try, made only when the session has no variable under the
    // entry's own name.
    if (variable == nullptr && !list.GetUsedIn(n).IsEmpty()) {
      variable = session.GetVariable(list.GetUsedIn(n));
    }
    if (variable != nullptr) {
      places.push_back(VariablePlace(session, *variable, key));
    }
  }
  return places;
}

TSessionPlace SessionPlace(std::string key) {
  return {Bracketed(session_text::SectionsOf(false).session), std::move(key)};
}

TSessionPlace SpecialStringPlace(int32_t index) {
  return {Bracketed(session_text::SectionsOf(false).specialStrings), session_text::SpecialStringKey(index)};
}

TSessionPlace SubsetPlace(const TSession& session, const TSubset& subset, const std::string& key) {
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    // The index runs over subsets of any kind, and the match is again by address.
    if (session.GetSubset(TSubset::kAny, i) == &subset) {
      return {session_text::NumberedSection(session_text::SectionsOf(false).subset, static_cast<size_t>(i)), key};
    }
  }
  return SessionPlace(key);
}

TSessionPlace SubsetLinePlace(const TSession& session, const TSubset& subset, const char* field) {
  const std::string statement = subset.GetStatement();
  // Lines are numbered from 1, and the loop header advances the number even for a blank line, so
  // the result matches the line's position in the statement.
  size_t line = 1;
  for (size_t start = 0; start < statement.size(); ++line) {
    // The last line has no line break after it, so find gives npos and min cuts it to the
    // statement's size. For "A\nB" the lines are 0 to 1 and 2 to 3; start then becomes 4 and the
    // loop ends.
    const size_t end = std::min(statement.find('\n', start), statement.size());
    for (const QmString& name : StatementVariables(statement.substr(start, end - start).c_str())) {
      if (name == field) {
        return SubsetPlace(session, subset, "Line" + std::to_string(line));
      }
    }
    start = end + 1;
  }
  // Also reached for an empty statement, where the loop does not run.
  return SubsetPlace(session, subset, "Line1");
}

TSessionPlace DatabasePlace(TObDatabase& database, const char* key) {
  // A section's name holds its brackets.
  const char* name = database.GetSection().GetName();
  return {std::string(name != nullptr ? name : "[]") + " of database.ini", key};
}

TPreRunBox Box(TPreRunBox::TForm form, TRefusedSetting setting, std::string text, std::vector<TSessionPlace> places) {
  TPreRunBox box;
  box.form = form;
  box.setting = setting;
  box.text = std::move(text);
  box.places = std::move(places);
  return box;
}

TPreRunBox ReportBox(TVarCounter& list, int16_t kind, bool displayForm, TRefusedSetting setting,
                     std::vector<TSessionPlace> places) {
  using TForm = TPreRunBox::TForm;
  // Kind 0 and any number not named here become an alert with a single answer.
  const TForm form = kind == 1                                                ? TForm::kQuestion
                     : kind == kQuestionReport                                ? TForm::kReportQuestion
                     : kind == kWarningReport || kind == kCancelWarningReport ? TForm::kWarning
                                                                              : TForm::kAlert;
  // The text is rendered from the list at this moment, so heading and trailer must be set before
  // the call.
  TPreRunBox box = Box(form, setting, list.ReportText(kind, displayForm).GetCString(), std::move(places));
  // Only a warning carries a help topic and a Cancel choice; for the other forms both keep the
  // box's defaults.
  if (form == TForm::kWarning) {
    box.helpTopic = list.HelpText().GetCString();
    box.cancel = kind == kCancelWarningReport;
  }
  return box;
}

TPreRunBox ReportBox(TVarCounter& list, const char* heading, const std::string& trailer, int16_t kind, bool displayForm,
                     TRefusedSetting setting, std::vector<TSessionPlace> places) {
  // Overwrites the caller's list, which keeps this heading and trailer after the call.
  list.Heading() = heading;
  list.Trailer() = trailer.c_str();
  return ReportBox(list, kind, displayForm, setting, std::move(places));
}

TPreRunBox RefusalBox(const TSessionRefusal& refusal, std::vector<TSessionPlace> places) {
  // Places given by the caller win. The refusal's own section and key are used only when there are
  // none, and an empty key leaves the box without a place.
  if (places.empty() && !refusal.key.empty()) {
    places.push_back({refusal.section, refusal.key});
  }
  TPreRunBox box = Box(TPreRunBox::TForm::kAlert, refusal.setting, refusal.message, std::move(places));
  // A filled sentence is what PreRunLine returns in place of the box's text and places.
  box.sentence = refusal.sentence;
  return box;
}

bool Refused(TPreRunAnswers& answers, const TPreRunBox& box) {
  answers.Refuse(box);
  return false;
}

}  // namespace pre_run
