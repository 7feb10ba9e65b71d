// PrevCalc: the case-file fields the record passes read, registered with the record source in the order of the value
// slots SetupVarRefArrays laid out.
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/prevalence/prev_calc.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"

namespace {

using namespace prev_calc;

// The fixed special fields: special string and case value.
constexpr std::pair<int32_t, int32_t> kFixedFields[] = {
    {kEndMonthVar, PrevCalc::kEndMonth},       {kEndYearVar, PrevCalc::kEndYear},
    {kVitalStatusVar, PrevCalc::kVitalStatus}, {kBeginMonthVar, PrevCalc::kBeginMonth},
    {kBeginYearVar, PrevCalc::kBeginYear},     {kAgeInYearsVar, PrevCalc::kAgeAtDiagnosis},
    {kBirthYear, PrevCalc::kBirthYear},        {kBirthMonthVar, PrevCalc::kBirthMonth}};

}  // namespace

// The vital-status key is the field, "~", the alive code (and "~" the dead code).
void PrevCalc::SetAliveCode() try {
  const std::string text = session_.GetSpecialString(kVitalStatusVar);
  const size_t tilde = text.find('~');
  if (tilde == std::string::npos) {
    QmException::Throw("Bad Alive/Dead values in Vital Status INI field.", kClassName);
  }
  aliveCode_ = static_cast<int16_t>(std::atoi(text.c_str() + tilde + 1));
}
QM_TRAIL("SetField()", kClassName)

void PrevCalc::RegisterCaseFields(TObCalcDatabase& source) try {
  recordSource_ = &source;
  SetFieldNumbers();
}
QM_TRAIL("RegisterCaseFields()", kClassName)

// A field the record pass reads and the case files lack is refused naming the key that names it.
void PrevCalc::SetFieldNumbers() try {
  size_t slot = 0;
  const auto& variables = session_.GetVariables();
  for (size_t v = 0; v < variables.size(); ++v) {
    const TSessionVar& variable = *variables[v];
    const bool cohort =
        variable.GetDimension() == TSessionVar::kNotApplicable && variable.GetType() == TSessionVar::kCohort;
    if (!IsCalcVariable(variable) && !cohort) {
      continue;
    }
    // A merged variable is decided by its group statements: its slot reads no field.
    if (variable.GetOrigin() != TSessionVar::kMerged &&
        recordSource_->RegisterField(variable.GetBaseName(), &fieldSlots_[slot], true) < 0) {
      RefuseBaseField(kClassName, positions_[v], variable, kCaseFieldRule);
    }
    ++slot;
  }
  for (const auto& [specialString, value] : kFixedFields) {
    SetField(specialString, value, slot++);
  }
  for (int16_t i = 0; i < GetNumCalcVars() - 8; ++i) {
    SetField(kOtherRateVars[i], kFirstRateValue + i, slot++);
  }
  for (const std::string& name : patientIdFields_) {
    if (recordSource_->RegisterField(name.c_str(), &fieldSlots_[slot++], true) < 0) {
      RefuseSpecialString(kPersonIdVars,
                          "fields of the case files, by which the record pass tells the persons apart "
                          "(its field \"" +
                              name + "\" is none)");
    }
  }
}
QM_TRAIL("SetFieldNumbers(CBFFile *pCaseFile)", kClassName)

void PrevCalc::SetField(int32_t specialString, int32_t caseValue, size_t slot) try {
  const std::string text = session_.GetSpecialString(specialString);
  const std::string name = text.substr(0, text.find('~'));
  fieldSlots_[slot].target = &caseValues_[static_cast<size_t>(caseValue)];
  if (recordSource_->RegisterField(name.c_str(), &fieldSlots_[slot], true) < 0) {
    RefuseSpecialString(specialString, kCaseFieldRule);
  }
}
QM_TRAIL("SetField()", kClassName)

void PrevCalc::RefuseSpecialString(int32_t specialString, const std::string& expected) const {
  TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                             session_text::SpecialStringKey(specialString), session_.GetSpecialString(specialString),
                             expected);
}
