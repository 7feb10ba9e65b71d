// PrevCalc: the subsetting of the case files and the record passes over them: the survival-cohort pass, the cohorts'
// survival between the passes, and the prevalence pass.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/survival/prev_calc.h"
#include "engine/survival/prev_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace prev_calc;

constexpr int32_t kFirstPrimaryMatching = 2;
constexpr int32_t kFirstPrimaryInDatabase = 4;

}  // namespace

// The index counts from 0 and is shown from 1: index 0 of 3 files reads "(file 1 of 3)".
std::string PrevCalc::FileText(const char* text, int16_t index, int16_t count) {
  return std::string(text) + " (file " + std::to_string(index + 1) + " of " + std::to_string(count) + ")";
}

int32_t PrevCalc::SelectedRecordCount() const {
  return recordSource_->GetFile()->GetRecordsInSelection();
}

void PrevCalc::CreateSubsets() try {
  const int16_t files = recordSource_->GetNumFiles();
  subsets_.clear();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    SubsetCaseFile(i, files);
    // The empty entry is added before the test, so a file without records still has its place and
    // subsets_ can be indexed by file number. After a cancelled run the list may be shorter; the
    // passes check IsRunning before they index it.
    subsets_.emplace_back();
    CBFFile& file = *recordSource_->GetFile();
    if (IsRunning() && file.GetRecordsInSelection() > 0) {
      if (file.GotoFirstRecord() == 0) {
        QmException::Throw("Record details not available.", kClassName);
      }
      // A copy is kept because the selection belongs to the open file, and the source moves on to
      // the next file.
      subsets_.back() = file.GetSystemSet().Clone();
    }
  }
}
QM_TRAIL("CreateSubsets()", kClassName)

void PrevCalc::SubsetCaseFile(int16_t fileIndex, int16_t fileCount) try {
  const int32_t multiple = IntParameter(kMultiplePrimaryType);
  const std::string text =
      "Subsetting case file " + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount);
  recordSource_->OpenFile(fileIndex);
  CBFFile& file = *recordSource_->GetFile();
  CheckIndexes(file);
  file.AllRecords();
  int32_t count = file.GetRecordsInSelection();
  const int32_t linkType = session_.GetFileLinkType();
  // With link types 1 and 3 the case selection is searched with the related file; the database
  // selection above it is always searched without one.
  QmFile* related = linkType == 1 || linkType == 3 ? recordSource_->GetRelatedFile() : nullptr;
  if (const TSubset* primary = session_.GetSubset(TSubset::kStdPrimary, 0)) {
    const std::string title =
        "Database selection file (" + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount) + ")";
    count = ObExecSimpleSearch(file, primary->GetStatement(), progress_.get(), title.c_str(), nullptr);
  }
  // The position relative to the case selection is the difference between the two rules. Here the
  // first match is taken before the case selection, so a person whose first tumour fails that
  // selection drops out even if the second would pass. Under kFirstPrimaryMatching, below, the
  // second tumour would be taken.
  if (multiple == kFirstPrimaryInDatabase) {
    ObExecTakeFirstMatch(file, count, text.c_str());
  }
  if (!caseSelection_.empty()) {
    count = ObExecSimpleSearch(file, caseSelection_.c_str(), progress_.get(), text.c_str(), related);
  }
  if (multiple == kFirstPrimaryMatching) {
    if (count > 0) {
      ObExecTakeFirstMatch(file, count, text.c_str());
    } else {
      // With nothing to search the job step is still counted, so the progress stays in line with
      // the number of steps.
      progress_->AdvanceStep();
    }
  }
}
QM_TRAIL("SubsetCaseFile(short nFile, short nFiles)", kClassName)

void PrevCalc::ProcessCaseFiles() try {
  const int16_t files = recordSource_->GetNumFiles();
  // The caller must have checked that the file has a subset, as the pointer is dereferenced. The
  // saved set is copied into the file, so a search that narrows the file's selection leaves the
  // saved one whole for the next pass.
  const auto openSubset = [this](int16_t i) {
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    file.GetSystemSet() = *subsets_[static_cast<size_t>(i)];
    file.CheckSystemSet();
    return &file;
  };
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    if (subsets_[static_cast<size_t>(i)] == nullptr) {
      // A skipped file still uses up its steps: one for the pass and one each for the survival
      // selection and the merged variables, so 3 with both.
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + 1 + (survSelection_ ? 1 : 0) +
                                                     (survMerged_ ? 1 : 0)));
      continue;
    }
    CBFFile& file = *openSubset(i);
    if (survSelection_) {
      // This selection narrows the survival cohorts only; the prevalence pass opens the saved
      // subset again without it.
      const std::string title = FileText("Additional survival selection", i, files);
      if (ObExecSimpleSearch(file, session_.GetSubset(TSubset::kPrevSurvival, 0)->GetStatement(), progress_.get(),
                             title.c_str(), nullptr) == 0) {
        progress_->AdvanceStep();
        continue;
      }
    }
    CalculateSurvival(files, i);
  }
  // A cohort gathers cases from all files, so its survival can be computed only after the last
  // one. A cancelled run skips it.
  if (cohorts_ != nullptr && IsRunning()) {
    FinishCohorts();
  }
  // Without the standard table the per-cell arrays are empty, so the prevalence pass, which writes
  // to them, must not run.
  if (!stdPrevTable_) {
    return;
  }
  // The survival pass leaves its last person here. Without the reset, a first record of the same
  // person would be taken for a further tumour and keep an age left over from that pass.
  std::fill(prevPersonId_.begin(), prevPersonId_.end(), 0);
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    if (subsets_[static_cast<size_t>(i)] == nullptr) {
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + 1 + (hasMergedVars_ ? 1 : 0) +
                                                     (survMerged_ ? 1 : 0)));
      continue;
    }
    openSubset(i);
    ProcessMatrixAnalysis(files, i);
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

bool PrevCalc::IsAgeAdmitted(bool samePerson) {
  if (ageSet_.empty()) {
    return true;
  }
  // For a further tumour of the same person prevAge_ is left as it stands, so all of a person's
  // tumours are admitted or refused by one age. Without an Age subset the function returns earlier
  // and does not touch prevAge_.
  if (!(allTumors_ && samePerson)) {
    SetAgeAtPrevalence();
  }
  return ageSet_[static_cast<size_t>(prevAge_)];
}

void PrevCalc::CreateSurvFormatSets(const std::string& text, CBFFile& file) try {
  if (!survMerged_) {
    return;
  }
  // The list only borrows the pointers; survVars_ keeps ownership.
  std::vector<TCalcVar*> vars;
  for (const auto& var : survVars_) {
    vars.push_back(var.get());
  }
  CreateGroupSets(text.c_str(), vars, file);
}
QM_TRAIL("CreateSurvFormatSets", kClassName)

void PrevCalc::SetSurvMergedVarOffsets(int32_t recordNumber) try {
  if (!survMerged_) {
    return;
  }
  for (size_t v = 0; v < survVars_.size(); ++v) {
    if (survVars_[v]->IsMerged()) {
      survVars_[v]->SetMergedOffsets(recordNumber);
      // The record's groups now stand in the variable's offset row, so the value is set to 0, the
      // row that GetSurvCohortIndex reads for merged variables.
      survVarOffsets_[v] = 0;
    }
  }
}
QM_TRAIL("SetSurvMergedVarOffsets", kClassName)

void PrevCalc::FreeSurvMergedVarSets() {
  for (const auto& var : survVars_) {
    if (var->IsMerged()) {
      var->FreeMergedVarSets();
    }
  }
}

void PrevCalc::CalculateSurvival(int16_t fileCount, int16_t fileIndex) try {
  // The group sets are built from the selection of the open file, so they are made anew for each
  // file and freed at the end of its pass.
  CreateSurvFormatSets(FileText("Setting up merged variables for survival", fileIndex, fileCount),
                       *recordSource_->GetFile());
  ForEachCase(FileText("Processing selected cases for survival", fileIndex, fileCount), [this](int32_t record) {
    const bool samePerson = IsSamePerson();
    if (!IsAgeAdmitted(samePerson)) {
      return;
    }
    if (allTumors_ && !samePerson) {
      personCohorts_->ClearAllRecords();
    }
    // Copied before the cohort is looked up, so a tumour without a cohort still makes its person
    // the previous one.
    std::copy(personId_.begin(), personId_.end(), prevPersonId_.begin());
    SetSurvMergedVarOffsets(record);
    const int32_t firstCell = GetSurvCohortIndex();
    if (firstCell < 0) {
      return;
    }
    // Turns the first cell into a cohort number from 1, as sets need: cell 240 with 120 intervals
    // is cohort 3. A person joins a cohort once but may join several different ones through other
    // tumours.
    const int32_t cohort = firstCell / numIntervals_ + 1;
    if (allTumors_ && personCohorts_->GetIsInSet(cohort)) {
      return;
    }
    AddSurvivalCase(firstCell);
    if (allTumors_) {
      personCohorts_->SelectRecord(cohort, true);
    }
  });
  FreeSurvMergedVarSets();
}
QM_TRAIL("CalculateSurvival()", kClassName)

void PrevCalc::ProcessMatrixAnalysis(int16_t fileCount, int16_t fileIndex) try {
  CBFFile& file = *recordSource_->GetFile();
  CreateFormatSets(FileText("Setting up merged variables for prevalence", fileIndex, fileCount).c_str(),
                   numMatrixVars_, file);
  // The cohort variables' sets are needed in this pass too, because each lost case looks up its
  // survival cohort. Both kinds are freed before the next file is opened.
  CreateSurvFormatSets(FileText("Setting up merged variables for survival", fileIndex, fileCount), file);
  ForEachCase(FileText("Processing selected cases for prevalence", fileIndex, fileCount),
              [this](int32_t record) { AddPrevalenceCase(record); });
  FreeMergedVarSets(numMatrixVars_);
  FreeSurvMergedVarSets();
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)
