// The checks of a session's values against the rules of session_text_keys.h: what no session dialog stores. The
// readers of both forms, both writers and a calculation's set-up apply them, so that a calculation meets only values
// it can work with.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/session/grouping_ranges.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/run_value_checks.h"
#include "engine/session/session.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_statement_checks.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_values.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

namespace {

constexpr const char* kClass = "TSession";

void CheckCode(int32_t code, const session_text::CodeList& list, const std::string& section, const char* key) {
  if (code < 0 || code >= list.codes) {
    TTextSection::RaiseInvalid(kClass, section, key, std::to_string(code),
                               "a code from 0 to " + std::to_string(list.codes - 1));
  }
}

// The variables of a table dimension number 0, 1, 2 ... in it, each level once; the levels of Not Applicable
// variables place nothing.
void CheckLevels(const std::vector<std::unique_ptr<TSessionVar>>& variables, const char* prefix) {
  for (int32_t dimension = 0; dimension < session_text::kDimensions.codes; ++dimension) {
    if (dimension == TSessionVar::kNotApplicable) {
      continue;
    }
    const auto count =
        static_cast<size_t>(std::count_if(variables.begin(), variables.end(), [dimension](const auto& variable) {
          return variable->GetDimension() == dimension;
        }));
    // The position of the variable that holds each level, or none.
    std::vector<size_t> holders(count, variables.size());
    for (size_t i = 0; i < variables.size(); ++i) {
      const TSessionVar& variable = *variables[i];
      if (variable.GetDimension() != dimension) {
        continue;
      }
      const int32_t level = variable.GetDimensionLevel();
      const bool inside = level >= 0 && static_cast<size_t>(level) < count;
      if (!inside || holders[static_cast<size_t>(level)] != variables.size()) {
        std::string expected = "a level from 0 to " + std::to_string(count - 1) + " of its own in its dimension";
        if (inside) {
          expected +=
              " (section " + session_text::NumberedSection(prefix, holders[static_cast<size_t>(level)]) + " holds it)";
        }
        TTextSection::RaiseInvalid(kClass, session_text::NumberedSection(prefix, i),
                                   session_text::kVariableKeys.dimensionLevel, std::to_string(level), expected);
      }
      holders[static_cast<size_t>(level)] = i;
    }
  }
}

// The largest value a calculation makes the variable's table rows up to: never beyond the codes its field can hold
// or what its calculation gives it (variable_values.h).
void CheckMaxValue(const TSessionVar& variable, const variable_values::Bound& largest, const std::string& section) {
  if (variable.GetMaxValue() < 0 || variable.GetMaxValue() > largest.high) {
    TTextSection::RaiseInvalid(kClass, section, session_text::kVariableKeys.maxValue,
                               std::to_string(variable.GetMaxValue()),
                               "a whole number from 0 to " + std::to_string(largest.high) + ", " + largest.what);
  }
}

// The count of the groupings that hold a range or a list: each value's table row has room for that many groupings
// and two more, so a stored count is the one the groupings give.
void CheckNonDiscrete(const TSessionVar& variable, const std::string& section) {
  int32_t count = 0;
  for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
    count += std::strpbrk(variable.GetFormat(f)->GetValue(), "-,") != nullptr ? 1 : 0;
  }
  if (variable.GetNonDiscrete() != count) {
    TTextSection::RaiseInvalid(
        kClass, section, "NonDiscrete", std::to_string(variable.GetNonDiscrete()),
        "the number of its groupings whose values hold a range or a list, " + std::to_string(count));
  }
}

// The groupings of a calculated variable hold only values its calculation gives it.
void CheckCalculatedValues(const TSessionVar& variable, const std::optional<variable_values::Bound>& values,
                           const std::string& section) {
  if (!values) {
    return;
  }
  for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
    const char* value = variable.GetFormat(f)->GetValue();
    const std::vector<grouping_ranges::ValueRange> held = grouping_ranges::ReadGrouping(value).values;
    if (!held.empty() && (held.front().first < values->low || held.back().last > values->high)) {
      TTextSection::RaiseInvalid(
          kClass, section, "Value" + std::to_string(f + 1), value,
          "values from " + std::to_string(values->low) + " to " + std::to_string(values->high) + ", " + values->what);
    }
  }
}

void CheckVariable(const TSession& session, const TSessionVar& variable, const std::string& section) {
  CheckCode(variable.GetType(), session_text::kSpecialTypes, section, session_text::kVariableKeys.type);
  CheckCode(variable.GetDimension(), session_text::kDimensions, section, session_text::kVariableKeys.dimension);
  CheckCode(variable.GetOrigin(), session_text::kOrigins, section, session_text::kVariableKeys.origin);
  CheckCode(variable.GetRecordType(), session_text::kRecordTypes, section, "RecordType");
  for (int32_t f = 0; f < variable.GetNumFormats(); ++f) {
    const char* value = variable.GetFormat(f)->GetValue();
    if (*value == '\0' || !grouping_ranges::TryReadGrouping(value)) {
      TTextSection::RaiseInvalid(kClass, section, "Value" + std::to_string(f + 1), value,
                                 session_text::kGroupingValues);
    }
  }
  CheckNonDiscrete(variable, section);
  const int32_t origin = variable.GetOrigin();
  // A rate inclusion's raw labels are its labels' own words, merged or not.
  if (origin == TSessionVar::kMerged && variable.GetType() != TSessionVar::kMpSirRateInclusion) {
    CheckMergedStatements(variable, section);
  }
  const bool calculated = origin == TSessionVar::kCalculated || origin == TSessionVar::kCalculatedAge;
  if (calculated) {
    const std::span<const char* const> names = session_text::CalculatedVariableNames(session.GetSessionType());
    if (std::none_of(names.begin(), names.end(),
                     [&variable](const char* name) { return std::string_view(name) == variable.GetName(); })) {
      std::string known;
      for (const char* name : names) {
        known += (known.empty() ? "\"" : ", \"") + std::string(name) + "\"";
      }
      TTextSection::RaiseInvalid(kClass, section, session_text::kVariableKeys.name, variable.GetName(),
                                 known.empty() ? std::string("a variable of the database: this kind calculates none")
                                               : "one of the variables the calculation makes: " + known);
    }
  }
  const variable_values::Bound largest = variable_values::LargestMaxValue(session, variable);
  CheckMaxValue(variable, largest, section);
  variable_values::CheckReplacementValues(session, variable, largest, kClass, section);
  if (calculated) {
    CheckCalculatedValues(variable, variable_values::CalculatedValues(session, variable), section);
  }
}

// The texts of the Session section a run of the kind parses: the special intervals of a survival session (a
// prevalence session's times before the prevalence date), the summary intervals of a survival session.
void CheckIntervals(const TSession& session, const char* section) {
  const int32_t kind = session.GetSessionType();
  const std::string name = "[" + std::string(section) + "]";
  int32_t largest = 0;
  bool valid = true;
  if ((kind == TSession::kSurvival || kind == TSession::kPrevalence) &&
      !ParseNumberList(session.GetInterval(), largest, valid)) {
    TTextSection::RaiseInvalid(kClass, name, "Interval", session.GetInterval(), kNumberListRule);
  }
  if (kind == TSession::kSurvival && !ParseSummaryIntervals(session.GetMatrixInterval(), largest, valid)) {
    TTextSection::RaiseInvalid(kClass, name, "MatrixInterval", session.GetMatrixInterval(), kSummaryIntervalsRule);
  }
}

// The special strings of the kind that name variables of the session (the part before the first "~" when values
// follow it) do; with required, also one the kind needs that is empty is refused.
void CheckNamedVariables(const TSession& session, const char* section, bool required) {
  for (const session_text::SpecialStringRule& rule : session_text::SpecialStringRules(session.GetSessionType())) {
    const char* text = session.GetSpecialString(rule.index);
    QmString name;
    if (rule.names == session_text::Names::kVariable &&
        (*text != '\0' || (required && rule.RequiredBy(session.GetStatistic()))) &&
        session.GetVariable(session.GetSpecialVariable(rule.index, name)) == nullptr) {
      TTextSection::RaiseInvalid(
          kClass, "[" + std::string(section) + "]",
          session_text::SpecialStringName(rule.index) + std::string("~") + std::to_string(rule.index), text,
          session_text::NamesText(rule.names));
    }
  }
}

}  // namespace

void TSession::CheckValues() const try { CheckValues(false); }
QM_TRAIL("CheckValues()", kClass)

void TSession::CheckValues(bool rate) const {
  const session_text::SectionNames& names = session_text::SectionsOf(rate);
  const std::string flags = std::string("[") + names.flags + "]";
  const int32_t kind = GetSessionType();
  for (const auto keys : {session_text::CommonParameterKeys(), session_text::KindParameterKeys(kind)}) {
    for (const session_text::ParameterKey& key : keys) {
      const double value = GetParameter(key.index);
      if (!session_text::Allows(key, value)) {
        TTextSection::RaiseInvalid(kClass, flags, key.key, session_text::ValueText(value), session_text::RuleText(key));
      }
    }
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    CheckCode(files_[i]->GetType(), session_text::kFileTypes, std::string("[") + names.files + "]",
              ("Type" + std::to_string(i + 1)).c_str());
  }
  CheckSubsetStatements(*this, names.subset);
  for (size_t i = 0; i < variables_.size(); ++i) {
    CheckVariable(*this, *variables_[i], session_text::NumberedSection(names.variable, i));
  }
  CheckLevels(variables_, names.variable);
  CheckNamedVariables(*this, names.specialStrings, false);
  if (rateSession_ != nullptr && HasNestedRecord()) {
    rateSession_->CheckValues(true);
  }
}

void TSession::CheckChosenValues() const try {
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  const std::string flags = std::string("[") + names.flags + "]";
  for (const auto keys : {session_text::CommonParameterKeys(), session_text::KindParameterKeys(GetSessionType())}) {
    for (const session_text::ParameterKey& key : keys) {
      const double value = GetParameter(key.index);
      if (const std::string rule = session_text::ChoiceRefusal(key, value, GetStatistic()); !rule.empty()) {
        TTextSection::RaiseInvalid(kClass, flags, key.key, session_text::ValueText(value), rule);
      }
    }
  }
  CheckIntervals(*this, names.session);
}
QM_TRAIL("CheckChosenValues()", kClass)

void TSession::CheckFilesFromRoot(int32_t type) const try {
  // The dialogs name a local database's files from the root folder (a server's database by names its server reads in
  // its own folder): a path that leaves the folder open would be read from whatever folder the run was started in.
  for (size_t i = 0; i < files_.size(); ++i) {
    const std::string path = files_[i]->GetPath();
    if (!path.empty() && path.front() != '/' && (type == 0 || files_[i]->GetType() == type)) {
      TTextSection::RaiseInvalid(kClass, std::string("[") + session_text::SectionsOf(false).files + "]",
                                 std::to_string(i + 1), path,
                                 "a path from the root folder (\"/...\"): a run on this computer reads no data file "
                                 "from the folder it was started in");
    }
  }
}
QM_TRAIL("CheckFilesFromRoot()", kClass)

void TSession::CheckForCalculation() const try {
  CheckValues(false);
  CheckChosenValues();
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  CheckFilesFromRoot();
  for (size_t i = 0; i < variables_.size(); ++i) {
    if (variables_[i]->IsOnTableAxis() && variables_[i]->GetNumFormats() == 0) {
      TTextSection::RaiseInvalid(kClass, session_text::NumberedSection(names.variable, i), "Value1", "",
                                 "present: a variable of the table's rows, columns or pages has groupings");
    }
  }
  // What the copy that runs made again from the session's settings is what the settings give.
  for (size_t i = 0; i < variables_.size(); ++i) {
    if (const std::optional<variable_values::Bound> values = variable_values::RebuiltValues(*this, *variables_[i])) {
      const std::string section = session_text::NumberedSection(names.variable, i);
      CheckMaxValue(*variables_[i], *values, section);
      CheckCalculatedValues(*variables_[i], values, section);
    }
  }
  CheckNamedVariables(*this, names.specialStrings, true);
  CheckSubsetTypesForRun(*this);
  CheckRunValues(*this);
  // The rate and proportion filters round to at least one decimal place, which the Output page stores.
  const int32_t kind = GetSessionType();
  const int32_t places = kind == kRate || kind == kFrequency ? rate_parameters::kDefaultDecimalPlaces
                         : kind == kPrevalence               ? prevalence_parameters::kDecimalPlaces
                                                             : -1;
  for (const session_text::ParameterKey& key : session_text::KindParameterKeys(kind)) {
    if (key.index == places && GetParameter(places) < 1) {
      TTextSection::RaiseInvalid(kClass, "[" + std::string(names.flags) + "]", key.key,
                                 session_text::ValueText(GetParameter(places)), "a whole number from 1 to 9");
    }
  }
}
QM_TRAIL("CheckForCalculation()", kClass)
