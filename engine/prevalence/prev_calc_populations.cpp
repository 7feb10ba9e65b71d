// PrevCalc: the population pass. The calculation variables are adapted to the population files (a variable the files
// lack counts every population record in each of its groups; a merged variable's lines on fields they lack become
// always true), then each population file's selected records add their counts to the prevalence cells.
#include <memory>
#include <string>

#include "engine/calc/inc_calc.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/prevalence/prev_std_pop.h"
#include "engine/session/prevalence_parameters.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"

namespace {

using namespace prev_calc;

// True for the variable types that take no value from a population field. The check, the setup and
// the registration below all apply this same test, so they agree on which variables have no field.
bool ReadsNoPopulationField(const TSessionVar& variable) {
  return variable.GetType() == TSessionVar::kNotSpecial || variable.GetType() == TSessionVar::kPrevalenceDisplayTime;
}

}  // namespace

// Refuses the source when a calculation variable's field or the count field cannot be read. The
// index handed to RefusePopulationField is the position in the full session list, other variables
// included, not the slot number used by the methods below. Merged variables are exempt because
// SetupPopVarRefArrays adapts their statements to the file instead.
void PrevCalc::CheckPopulationFields(const TObCalcDatabase& source) const try {
  const auto& variables = session_.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSessionVar& variable = *variables[i];
    if (IsCalcVariable(variable) && !ReadsNoPopulationField(variable) && variable.GetOrigin() != TSessionVar::kMerged &&
        !source.CanRead(variable.GetBaseName())) {
      RefusePopulationField(i, variable.GetType(), variable.GetBaseName());
    }
  }
  QmString count;
  session_.GetSpecialVariable(kCountVar, count);
  if (!source.CanRead(count.GetCString())) {
    RefusePopulationCount();
  }
}
QM_TRAIL("CheckPopulationFields()", kClassName)

void PrevCalc::RegisterPopulationFields(TObCalcDatabase& source) try {
  // The pointer is borrowed and both calls below read it, so it is set first. The slot targets
  // must then be in place before SetPopFieldNumbers hands the slots to RegisterField.
  recordSource_ = &source;
  SetupPopVarRefArrays();
  SetPopFieldNumbers();
}
QM_TRAIL("RegisterPopulationFields()", kClassName)

void PrevCalc::SetupPopVarRefArrays() try {
  // Slots that get no registered field start at 0 instead of a value left by earlier use.
  std::fill(currentValues_.begin(), currentValues_.end(), 0);
  hasMergedVars_ = false;
  CBFFile& file = *recordSource_->GetFile();
  size_t i = 0;
  for (const auto& variable : session_.GetVariables()) {
    if (!IsCalcVariable(*variable)) {
      continue;
    }
    fieldSlots_[i].target = &currentValues_[i];
    TCalcVar& var = *vars_[i];
    if (ReadsNoPopulationField(*variable)) {
      var.SetAllOffsets(0);
    } else if (var.IsMerged()) {
      hasMergedVars_ = true;
      hasOtherGroup_ = hasOtherGroup_ || var.HasOtherGroup();
      // The Other group is taken to be the last and its statement is not adapted: of 4 groups
      // including Other, only groups 0 to 2 are rewritten.
      const int32_t groups = var.GetGroupCount() - (var.HasOtherGroup() ? 1 : 0);
      for (int32_t g = 0; g < groups; ++g) {
        bool valid = true;
        const std::string statement = TIncCalc::AdaptStatement(var.GetGroupStatement(g), file, valid);
        // The adapted text replaces the group's statement in the variable itself, so later steps
        // work with the population form.
        var.SetGroupStatement(statement.c_str(), g);
        var.SetValidGroup(valid, g);
      }
    }
    ++i;
  }
  // Here i equals the number of calculation variables, so the population count takes the slot
  // after theirs. AccumulatePops reads it at numMatrixVars_, which must therefore be that same
  // number, and both arrays need one element more than there are calculation variables.
  fieldSlots_[i].target = &currentValues_[i];
}
QM_TRAIL("SetupPopVarRefArrays()", kClassName)

void PrevCalc::SetPopFieldNumbers() try {
  size_t slot = 0;
  for (const auto& variable : session_.GetVariables()) {
    if (!IsCalcVariable(*variable)) {
      continue;
    }
    if (!ReadsNoPopulationField(*variable) && variable->GetOrigin() != TSessionVar::kMerged &&
        recordSource_->RegisterField(variable->GetBaseName(), &fieldSlots_[slot], true) < 0) {
      QmException::ThrowFormatted("Data Field Not Found In Population File:  %s", "SetPopFieldNumbers()",
                                  variable->GetBaseName());
    }
    // The slot advances even for a variable that registers no field, which keeps it in step with
    // the targets assigned in SetupPopVarRefArrays.
    ++slot;
  }
  QmString count;
  session_.GetSpecialVariable(kCountVar, count);
  if (recordSource_->RegisterField(count.GetCString(), &fieldSlots_[slot], true) < 0) {
    QmException::ThrowFormatted("Count Field Not Found In Population File:  %s", "SetPopFieldNumbers()",
                                count.GetCString());
  }
}
QM_TRAIL("SetPopFieldNumbers(CBFFile *pCaseFile)", kClassName)

void PrevCalc::ProcessPopulationFiles() try {
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    // Starts from the full file, so that with an empty popSelection_ each record counts.
    file.AllRecords();
    if (!popSelection_.empty()) {
      const std::string text = "Subsetting population file " + std::to_string(i + 1) + " of " + std::to_string(files);
      ObExecSimpleSearch(file, popSelection_.c_str(), progress_.get(), text.c_str(), SearchLink());
    }
    if (file.GetRecordsInSelection() > 0) {
      AccumulatePops(files, i);
    } else {
      // A file with nothing selected skips AccumulatePops, so the progress is moved on here by one
      // step, or by two when popVarMerged_ is set.
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + 1 + (popVarMerged_ ? 1 : 0)));
    }
  }
}
QM_TRAIL("ProcessPopulationFiles()", kClassName)

void PrevCalc::AccumulatePops(int16_t fileCount, int16_t fileIndex) try {
  // The merged variable sets are built from the file now open and freed after its records are
  // done, so each file needs its own round.
  CreateFormatSets(FileText("Setting up merged variables for populations", fileIndex, fileCount).c_str(),
                   numMatrixVars_, *recordSource_->GetFile());
  const double divisor = popDivisor_;
  // This must stay a reference: it shows the current record's count on each call of the lambda,
  // where a copy would keep one value throughout. The divisor is a double, so a count of 25 over a
  // divisor of 10 adds 2.5, and each visited cell gets the full amount.
  const int32_t& count = currentValues_[static_cast<size_t>(numMatrixVars_)];
  ForEachCase(FileText("Processing populations", fileIndex, fileCount), [&](int32_t record) {
    SetMergedVarOffsets(record, numMatrixVars_);
    VisitCells(numMatrixVars_, [&](int32_t cell) { population_[static_cast<size_t>(cell)] += count / divisor; });
  });
  FreeMergedVarSets(numMatrixVars_);
}
QM_TRAIL("AccumulatePops()", kClassName)

void PrevCalc::CreateStdPops() try {
  const std::unique_ptr<TObCalcDatabase> source = TakeRecordSource(TObCalcDatabase::kStandardPopulation);
  // Declared after source and therefore destroyed before it, also when an exception leaves the
  // method.
  const RecordSourceForgotten forget(*this);
  recordSource_ = source.get();
  CBFFile& file = *source->GetFile();
  CheckIndexes(file);
  file.AllRecords();
  ObExecSimpleSearch(file, stdPopSelection_.c_str(), nullptr, "", nullptr);
  int32_t age = 0;
  int32_t count = 0;
  // The slots point at the two locals, which thus have to outlive the record loop; the lambda
  // below reads from them the age and count of the current record.
  FldVal_Struct ageSlot{'\0', 'I', &age};
  FldVal_Struct countSlot{'\0', 'I', &count};
  for (const auto& [index, slot] : {std::pair{kAgeVar, &ageSlot}, std::pair{kCountVar, &countSlot}}) {
    QmString name;
    session_.GetSpecialVariable(index, name);
    if (source->RegisterField(name.GetCString(), slot, true) < 0) {
      throw QmFieldNotFoundException(name.GetCString());
    }
  }
  PrevStdPopulation standard(IntParameter(prevalence_parameters::kMinimumAge),
                             IntParameter(prevalence_parameters::kMaximumAge));
  ForEachSelectedRecord([&](int32_t) { standard.SetCount(age, count); });
  const TSessionVar* userAge = session_.GetVariableOfType(TSessionVar::kUserAge);
  // The numerators follow the groups of the last session variable and the denominators those of
  // the User Age variable; AgeAdjustedPrevalence divides one by the other to get its weights. The
  // variable list must not be empty here.
  stdPopNums_ = standard.SumByGroups(session_.GetVariables().back().get());
  stdPopDens_ = standard.SumByGroups(userAge);
}
QM_TRAIL("CreateStdPops()", kClassName)
