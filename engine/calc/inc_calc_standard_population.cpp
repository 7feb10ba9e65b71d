// The standard population of age-adjusted rates: the session's standard population file, selected for the standard
// year and the ages of the age groups, read into a table by single year of age; from it the standard population of
// each age group (the weights' numerators) and the total, or the total of each User Age group (their denominators).
#include <algorithm>
#include <memory>
#include <string>

#include "engine/calc/inc_calc.h"
#include "engine/calc/inc_calc_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/formats/qm_format_line.h"

namespace {

using namespace inc_calc;

// The sum of the table's ages (from minimum on) that lie in the value text.
int64_t SumOfAges(const std::vector<int64_t>& table, int32_t minimum, const char* value) {
  // The value text is parsed once, before the loop. Entry i of the table stands for age minimum +
  // i, so with minimum 5 a group of ages 7 to 9 sums entries 2 to 4.
  const QmFormatLine line(value, nullptr, 'I');
  int64_t sum = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    if (IsInFormat(&line, minimum + static_cast<int32_t>(i))) {
      sum += table[i];
    }
  }
  return sum;
}

}  // namespace

void TIncCalc::SetupStandardPopulation() try {
  std::unique_ptr<TObCalcDatabase> source;
  try {
    source = std::make_unique<TObCalcDatabase>(&session_, TObCalcDatabase::kStandardPopulation);
  } catch (const QmException& failure) {
    RefuseDataFiles(TObCalcDatabase::kStandardPopulation, DataFileRule(TObCalcDatabase::kStandardPopulation, failure));
  }
  const int32_t result = SetupStdMils(*source);
  // Tested before the error result, so that a cancelled run ends quietly instead of refusing the
  // file. The population tables may then be unfilled.
  if (result == kUserCancel || !IsRunning()) {
    return;
  }
  if (result != kNoError) {
    RefuseDataFiles(TObCalcDatabase::kStandardPopulation,
                    "a Std Pop file in which the run can select the standard population's year and the ages of the "
                    "age groups: \"" +
                        GetStandardPopulationClause() + "\"");
  }
  // One group with a population is enough: 0, 0, 1200 passes. The test also holds for an empty
  // table, so a run without age groups is refused too.
  if (std::all_of(stdPopByAge_.begin(), stdPopByAge_.end(), [](int64_t count) { return count == 0; })) {
    RaiseParameter(kClassName, session_, rate_parameters::kStandardPopulationYear,
                   "a year of the standard population that holds the ages of the age groups: the session's standard "
                   "population file holds none of them for it");
  }
}
QM_TRAIL("SetupStandardPopulation()", kClassName)

int32_t TIncCalc::SetupStdMils(TObCalcDatabase& source) try {
  const RecordSourceForgotten forget(*this);
  // Borrowed: the database belongs to a local of SetupStandardPopulation(), so this pointer must
  // not be used once that function has ended.
  recordSource_ = &source;
  const int32_t result = SelectFileRecords(kCountStandardPopulation, 1, 0, source.GetFile());
  if (result != kNoError) {
    return result;
  }
  int32_t age = 0;
  int32_t count = 0;
  // The slots point at the two locals above, which the record pass below reads through its
  // callback, so locals and slots must outlive that pass.
  FldVal_Struct ageSlot{'\0', 'I', &age};
  FldVal_Struct countSlot{'\0', 'I', &count};
  for (const auto& [index, slot] :
       {std::pair{special_strings::kAgeVar, &ageSlot}, std::pair{special_strings::kCountVar, &countSlot}}) {
    QmString name;
    session_.GetSpecialVariable(index, name);
    if (source.RegisterField(name.GetCString(), slot, true) < 0) {
      RefuseDataFiles(TObCalcDatabase::kStandardPopulation,
                      "a Std Pop file that holds the field \"" + std::string(name.GetCString()) + "\" (" +
                          session_text::SpecialStringKey(index) + "), which the age adjustment reads");
    }
  }
  const int32_t minimum = IntParameter(rate_parameters::kMinimumAge);
  const int32_t maximum = IntParameter(rate_parameters::kMaximumAge);
  // One entry for each age, both ends included: 0 to 99 gives 100 entries. The max() keeps a
  // maximum below the minimum from turning into a huge unsigned size; in that case each record
  // read fails one of the two age tests below.
  std::vector<int64_t> table(static_cast<size_t>(std::max(maximum - minimum, 0)) + 1, 0);
  const bool complete = ForEachSelectedRecord([&](int32_t) {
    // The standard population of every age it holds weighs the age groups: the session's ages must take it in.
    if (age > maximum) {
      RaiseParameter(kClassName, session_, rate_parameters::kMaximumAge,
                     "a whole number from " + std::to_string(age) +
                         ", the largest age of the standard population the age adjustment reads, on");
    }
    if (age < minimum) {
      RaiseParameter(kClassName, session_, rate_parameters::kMinimumAge,
                     "a whole number from 0 to " + std::to_string(age) +
                         ", the smallest age of the standard population the age adjustment reads");
    }
    // Reached only after both range tests, which keep the index inside the table. A later record
    // of the same age replaces the earlier one, and ages without a record stay 0.
    table[static_cast<size_t>(age - minimum)] = count;
  });
  // A pass that was stopped leaves the table half filled, so no numerators or denominators are
  // built from it.
  if (!complete) {
    return kUserCancel;
  }
  CreateStdMilNums(table);
  // The file must still carry the standard selection made above, because merged User Age groups
  // sum its records again instead of using the table.
  CreateStdMilDenoms(table, *source.GetFile());
  return kNoError;
}
QM_TRAIL("SetupStdMils()", kClassName)

void TIncCalc::CreateStdMilNums(const std::vector<int64_t>& table) try {
  const TSessionVar& age = *session_.GetVariables().back();
  stdPopByAge_.assign(ageGroupCount_, 0);
  // Each group is summed on its own: an age lying in two groups counts in both, and an age in no
  // group counts in none.
  for (int32_t g = 0; g < ageGroupCount_; ++g) {
    stdPopByAge_[static_cast<size_t>(g)] =
        SumOfAges(table, IntParameter(rate_parameters::kMinimumAge), age.GetFormat(g)->GetValue());
  }
}
QM_TRAIL("CreateStdMilNums()", kClassName)

void TIncCalc::CreateStdMilDenoms(const std::vector<int64_t>& table, QmFile& file) try {
  // The total takes in ages outside the age groups as well. With 10, 20 and 30 for ages 0 to 2,
  // groups 0 and 1-2 get 10 and 50 over 60; without the second group the weights add up to only
  // 10/60.
  if (!layout_->HasUserAgeVariable()) {
    int64_t total = 0;
    for (const int64_t count : table) {
      total += count;
    }
    stdPopDenominators_.assign(1, total);
    return;
  }
  // The first of the trailing popVarCount_ variables, whose last one is the age variable: with 6
  // variables and a count of 2 this is index 4, and age is index 5.
  const int32_t index = session_.GetNumVariables() - popVarCount_;
  // A merged variable's groups are defined by selection statements, not by age values, so the
  // table by single year cannot give their sums.
  if (GetVar(index).IsMerged()) {
    CreateMergedStdMilDenoms(GetVar(index), file);
    return;
  }
  const TSessionVar& userAge = *session_.GetVariables()[static_cast<size_t>(index)];
  stdPopDenominators_.clear();
  for (int32_t g = 0; g < userAge.GetNumFormats(); ++g) {
    stdPopDenominators_.push_back(
        SumOfAges(table, IntParameter(rate_parameters::kMinimumAge), userAge.GetFormat(g)->GetValue()));
  }
}
QM_TRAIL("CreateStdMilDenoms()", kClassName)

// Each group's records are those of the standard selection that its statement (adapted to the file, after the
// Std Age statement) keeps; the "[OTHER]" group's are the records no valid group kept.
void TIncCalc::CreateMergedStdMilDenoms(const TCalcVar& userAge, QmFile& file) {
  QmString countName;
  session_.GetSpecialVariable(special_strings::kCountVar, countName);
  const auto countField = static_cast<uint16_t>(file.GetFieldNumber(countName.GetCString()));
  const bool numeric = file.FieldGetInfo(countField).GetType() == 'N';
  std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  const auto selectedSum = [&] {
    int64_t sum = 0;
    QmSet& selection = file.GetSystemSet();
    // Record numbers start at 1; 0 both starts the walk and ends it, so an empty selection sums to
    // 0.
    for (int32_t r = selection.GetNextInSet(0); r != 0; r = selection.GetNextInSet(r)) {
      file.GotoRecord(r, record.get());
      sum += numeric ? static_cast<int64_t>(record->GetNumber(countField)) : record->GetShort(countField);
    }
    return sum;
  };
  // The searches below change the file's own selection. This copy lets every group start from the
  // same records and hands the file back as it came.
  const std::unique_ptr<QmSet> base = file.GetSystemSet().Clone();
  const auto restore = [&] {
    file.GetSystemSet().Copy(*base);
    file.CheckSystemSet();
  };
  QmSet others(base->GetNumRecords(), false);
  QmString stdAge;
  if (session_.GetNumSubsets(TSubset::kStdAge) > 0) {
    session_.GetSelectionStatement(TSubset::kStdAge, stdAge, false);
  }
  // The "[OTHER]" group is the last one and has no statement, so the loop leaves it out.
  const int32_t groups = userAge.GetGroupCount() - (userAge.HasOtherGroup() ? 1 : 0);
  stdPopDenominators_.clear();
  for (int32_t g = 0; g < groups; ++g) {
    const TSessionVar& variable =
        *session_.GetVariables()[static_cast<size_t>(session_.GetNumVariables() - popVarCount_)];
    bool valid = true;
    const std::string statement = AdaptStatement(variable.GetFormat(g)->GetRawLabel(), file, valid);
    // With an empty statement no search runs, and the group's denominator is the sum of the whole
    // standard selection.
    if (!statement.empty()) {
      // Repeated for each group, since restore() has put back the base selection after the
      // previous one.
      if (!stdAge.IsEmpty()) {
        ObExecSimpleSearch(file, stdAge.GetCString(), nullptr, "", nullptr);
      }
      ObExecSimpleSearch(file, statement.c_str(), nullptr, "", nullptr);
      // A group whose statement is not valid still gets its own sum, but its records stay
      // available to "[OTHER]".
      if (userAge.HasOtherGroup() && valid) {
        others.OrSet(file.GetSystemSet());
      }
    }
    // The sum reads the file's current selection, so it has to come before restore().
    stdPopDenominators_.push_back(selectedSum());
    restore();
  }
  if (userAge.HasOtherGroup()) {
    // The complement also holds records outside the standard selection, hence the AND with base.
    // Of records 1 to 6 with base 1 to 4 and groups keeping 1, 2 and 2, 3, the complement is 4, 5,
    // 6 and "[OTHER]" gets record 4.
    others.NotSet();
    others.AndSet(*base);
    file.GetSystemSet().Copy(others);
    file.CheckSystemSet();
    stdPopDenominators_.push_back(selectedSum());
    restore();
  }
}
