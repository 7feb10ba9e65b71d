/*
 * Builds the description of a referent session by appending to one string, from the title down to
 * the table variables. ReferentRateDetails fixes the order and hands the selections to
 * AppendSelections, while FieldsOf supplies the bracketed fields for the event and the other
 * variables alike. Tabs line up the values, so a label and the tabs after it have to be changed
 * together.
 */
#include "client/sessionui/mpsir/referent_rate_details.h"

#include "engine/catalog/selection_fields.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "library/core/qm_string.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"

namespace {

// " [fields]" for a user-defined variable (its name differs from its base name), else nothing.
std::string FieldsOf(const TSessionVar& variable) {
  if (std::string(variable.GetName()) == variable.GetBaseName()) {
    return "";
  }
  return std::string(" [") + GetVariableFieldsText(variable, "; ").GetCString() + "]";
}

void AppendSelections(std::string& text, const TSession& referent, bool fromDisplay) {
  const bool firstMatch = referent.IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch;
  const bool malignant = referent.GetParameter(rate_parameters::kStdSelectionMalignant) != 0;
  // The "Selection" heading appears only if a subset exists or one of the two options is set;
  // otherwise the text goes straight from the database to the variables.
  const bool hasSubsets = referent.GetNumSubsets(TSubset::kPrimary) > 0 ||
                          referent.GetNumSubsets(TSubset::kSecondary) > 0 || referent.GetNumSubsets(TSubset::kAge) > 0;
  if (!hasSubsets && !firstMatch && !malignant) {
    return;
  }
  text += "\r\nSelection";
  const std::pair<int32_t, const char*> kinds[] = {
      {TSubset::kAge, "Std Pop/Pop/Case:"}, {TSubset::kPrimary, "  Pop/Case:"}, {TSubset::kSecondary, "  Case Only:"}};
  for (const auto& [type, label] : kinds) {
    // Only the first subset of each type is described. A missing subset becomes an empty text
    // here, so the test below skips it together with a subset that has no statement.
    const TSubset* subset = referent.GetNumSubsets(type) > 0 ? referent.GetSubset(type, 0) : nullptr;
    const char* statementText = subset == nullptr ? "" : fromDisplay ? subset->GetDisplay() : subset->GetStatement();
    if (statementText[0] == '\0') {
      continue;
    }
    text += std::string("\r\n") + label;
    QmSearchStatement statement(statementText);
    for (int32_t n = 0; n < statement.GetNumLines(); ++n) {
      // The closing tab indents whatever follows. Lines A and B under "  Pop/Case:" give the
      // label, a tab and A, then a new line with two tabs and B.
      text += std::string("\t") + statement.GetLine(n).GetSearchLine() + "\r\n\t";
    }
  }
  if (firstMatch || malignant) {
    // The label does not end its line, so the first option that applies stands beside it and a
    // second one gets a line of its own.
    text += "\r\n  Option:";
    if (malignant) {
      text += "\t\tSelect only malignant behavior\r\n";
    }
    if (firstMatch) {
      text += "\t\tSelect only the first matching record for each person\r\n";
    }
  }
}

}  // namespace

std::string ReferentRateDetails(const TSession& referent, bool fromDisplay) {
  std::string text = "Title:";
  for (int32_t n = 0; n < referent.GetNumTitleLines(); ++n) {
    text += std::string("\t\t") + referent.GetTitleLine(n) + "\r\n";
  }
  // Without a title line the label ends its line, so that "Database:" starts a line of its own.
  if (referent.GetNumTitleLines() == 0) {
    text += "\r\n";
  }
  text += std::string("Database:\t") + referent.GetDatabase() + "\r\n";
  AppendSelections(text, referent, fromDisplay);
  QmString eventName;
  referent.GetSpecialVariable(special_strings::kMpSirEventVar, eventName);
  text += std::string("\r\nVariables\r\n  Event:\t\t") + eventName.GetCString();
  // An event name that matches no variable of the session is still shown, just without fields.
  if (const TSessionVar* event = referent.GetVariable(eventName.GetCString()); event != nullptr) {
    text += FieldsOf(*event);
  }
  text += "\r\n  Pop:";
  for (const auto& variable : referent.GetVariables()) {
    // The event variable has its own line above and would otherwise be listed twice; variables
    // without a table dimension are left out.
    if (variable->GetDimension() != TSessionVar::kNotApplicable && eventName != variable->GetName()) {
      text += std::string("\t\t") + variable->GetName() + FieldsOf(*variable) + "\r\n";
    }
  }
  return text;
}
