/*
 * Settles in a session, before its run, what can be derived without asking. PrepareSessionForRun
 * either sets the person shading of a case listing or picks the variable of a rate session with
 * referent rates and hands it to PrepareMPSIRVariable. That function records the variable's name
 * in a special string, which also marks the session as prepared, appends four copies and then
 * widens the variable itself. Widening gives each single value inside the groupings a grouping of
 * its own, up to a limit per item.
 */
#include "engine/calculations/run_preparation.h"

#include <algorithm>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/catalog/format_values.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/core/qm_string_tokenizer.h"

namespace {

constexpr const char* kClass = "RunPreparation";
// The MP-SIR event variable's copy is named by its name's first characters and "_".
constexpr size_t kCopyNameLength = 40;
// The values taken from one item of a grouping's value text.
constexpr int64_t kMaxItemValues = 2001;

using TInterval = std::pair<int64_t, int64_t>;

// The label that a widened value gets when the base variable has none for it.
std::string WidenedLabel(const TSessionVar* baseVariable, int64_t value) {
  const std::string text = std::to_string(value);
  if (baseVariable == nullptr || baseVariable->GetNumFormats() == 0) {
    return text;
  }
  const std::string firstLabel = baseVariable->GetFormat(0)->GetLabel();
  if (!firstLabel.starts_with("* ")) {
    return text;
  }
  // The conversion is a comma-separated list of numbers. Filling up to four with zeros lets a
  // short or empty list be read below, where a first number of 0 means that there is no
  // conversion.
  std::vector<int32_t> numbers;
  QmStringTokenizer tokens(baseVariable->GetConversion(), ",");
  while (tokens.HasMoreTokens()) {
    numbers.push_back(static_cast<int32_t>(ReadLeadingNumber(tokens.GetNextToken().GetCString())));
  }
  numbers.resize(std::max<size_t>(numbers.size(), 4), 0);
  if (numbers[0] != 0) {
    QmString converted(text.c_str());
    try {
      ConvertValueList(converted, 1, static_cast<int16_t>(numbers[0]), static_cast<int16_t>(numbers[3]),
                       static_cast<int16_t>(numbers[1]), static_cast<int16_t>(numbers[2]));
    } catch (const xConvertInvalidValue&) {
      // A value the conversion refuses is labelled with its plain number, so one odd value does
      // not stop the widening.
      return text;
    }
    return converted.GetCString();
  }
  // The text between "* " and the first "-" gives the width: "* 00-99" leaves "00", so 7 becomes
  // "07", while 123 is already longer and stays as it is.
  std::string width = firstLabel.substr(2);
  width = width.substr(0, width.find('-'));
  const size_t digits = width.size();
  return text.size() < digits ? std::string(digits - text.size(), '0') + text : text;
}

// Adds a grouping for every value of the variable's groupings that has none of its own.
void WidenMPSIRVariable(const TSession& session, TSessionVar& variable, const TSessionVar* base) {
  const TSessionVar* baseVariable = session.GetVariable(variable.GetBaseName());
  if (baseVariable == nullptr && variable.GetOrigin() == TSessionVar::kUser) {
    baseVariable = base;
  }
  const bool starred = baseVariable != nullptr && baseVariable->GetNumFormats() > 0 &&
                       std::string(baseVariable->GetFormat(0)->GetLabel()).starts_with("* ");
  if (variable.GetOrigin() != TSessionVar::kUser && !starred) {
    return;
  }
  const std::unordered_map<long long, const TVariableFormat*> baseLabels =
      baseVariable != nullptr ? baseVariable->GetSingleValueFormats()
                              : std::unordered_map<long long, const TVariableFormat*>{};
  std::set<long long> present;
  for (const auto& [value, format] : variable.GetSingleValueFormats()) {
    present.insert(value);
  }
  // The texts are copied first because AddFormat below lengthens the list of groupings; the loop
  // is to go over the groupings the variable had at the start.
  std::vector<std::string> values;
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    values.emplace_back(variable.GetFormat(k)->GetValue());
  }
  for (const std::string& valueText : values) {
    for (const TInterval& item : ItemIntervals(valueText.c_str())) {
      // The limit counts from the start of each item: 0 to 5000 adds groupings for 0 to 2000 at
      // most, and the next item starts its own count.
      for (int64_t v = item.first; v <= item.second && v - item.first < kMaxItemValues; ++v) {
        if (present.contains(v)) {
          continue;
        }
        const auto found = baseLabels.find(v);
        QmString label(found != baseLabels.end() ? found->second->GetLabel() : WidenedLabel(baseVariable, v).c_str());
        label.Deblank();
        const std::string value = std::to_string(v);
        variable.AddFormat(label.GetCString(), value.c_str(), label.GetCString());
        // Items may overlap, so an added value is noted at once and gets no second grouping.
        present.insert(v);
      }
    }
  }
}

}  // namespace

bool CanShadePersons(const TSession& session) try {
  if (session.GetParameter(session_parameters::kSelectionType) != selection_type::kPerson) {
    return false;
  }
  if (session.GetVariableAt(TSessionVar::kRow, 0) == nullptr) {
    return true;
  }
  const std::string personIds = session.GetSpecialString(special_strings::kPersonIdVars);
  if (personIds.empty()) {
    return false;
  }
  // The entries must match the leading row variables one by one: for "A~B" the first must have
  // base A and the second base B. Row variables after these do not matter, but too few of them
  // give false.
  int16_t level = 0;
  for (const QmString& entry : SplitText(personIds.c_str(), '~')) {
    const TSessionVar* key = session.GetVariableAt(TSessionVar::kRow, level++);
    if (key == nullptr || entry != key->GetBaseName()) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("CanShadePersons()", kClass)

int32_t PrepareMPSIRVariable(TSession& session, const char* name, const TSessionVar* base) try {
  const TSessionVar* found = session.GetVariable(name);
  // An unknown name is refused before anything in the session has changed.
  if (found == nullptr) {
    QmException::ThrowFormatted("The session has no variable \"%s\"", kClass, name);
  }
  TSessionVar copy(*found);
  std::string copyName = copy.GetName();
  session.SetSpecialString(special_strings::kMpSirEventVar, copyName.c_str());
  copyName = copyName.substr(0, kCopyNameLength) + "_";
  session.SetSpecialString(special_strings::kMpSirEventBaseVar, copyName.c_str());
  // Taken before the widening and before the copy's groupings are cleared, so that it keeps the
  // groupings as they were.
  TSessionVar kept(copy);
  kept.SetName(copyName.c_str());
  kept.SetType(TSessionVar::kNotSpecified);
  kept.SetDimension(TSessionVar::kNotApplicable);
  // The copies follow the session's own variables, so that each of those keeps the number of its section, which a
  // refusal of the run names.
  session.AppendVariable(kept);
  TSessionVar& target = *session.GetVariable(copy.GetName());
  if (target.GetOrigin() != TSessionVar::kMerged) {
    WidenMPSIRVariable(session, target, base);
  }
  copy.ClearFormats();
  copy.SetOrigin(TSessionVar::kCalculated);
  copy.SetType(TSessionVar::kNotSpecified);
  copy.SetDimension(TSessionVar::kNotApplicable);
  for (const char* statName : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
    copy.SetName(statName);
    session.AppendVariable(copy);
  }
  // The count is read after the widening; for a merged variable it is the count it came with.
  return session.GetVariable(target.GetName())->GetNumFormats();
}
QM_TRAIL("PrepareMPSIRVariable()", kClass)

void PrepareSessionForRun(TSession& session) try {
  if (session.GetStatistic() == statistic_codes::kCaseListing) {
    session.SetParameter(case_listing_parameters::kPersonShading, CanShadePersons(session) ? 1 : 0);
    return;
  }
  // A special string that is already set means the session was prepared before; going on would
  // append the four copies a second time.
  if (session.GetSessionType() != TSession::kRate || session.GetParameter(rate_parameters::kMpSirReferentRates) == 0 ||
      *session.GetSpecialString(special_strings::kMpSirEventVar) != '\0') {
    return;
  }
  for (const auto& variable : session.GetVariables()) {
    if (variable->IsOnTableAxis() &&
        (variable->GetOrigin() == TSessionVar::kMerged || variable->GetType() == TSessionVar::kNotSpecial)) {
      const std::string name = variable->GetName();
      PrepareMPSIRVariable(session, name.c_str(), nullptr);
      // The call has appended to the list this loop walks, so the loop must not go on; just the
      // first match is prepared.
      return;
    }
  }
}
QM_TRAIL("PrepareSessionForRun()", kClass)
