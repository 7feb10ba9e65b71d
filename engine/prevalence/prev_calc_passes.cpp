// PrevCalc: the subsetting of the case files and the record passes over them: the survival-cohort pass, the cohorts'
// survival between the passes, and the prevalence pass.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc_walk.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/prevalence/prev_calc_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_parallel_runs.h"
#include "library/core/qm_run_order.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_column_decoder.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace prev_calc;

constexpr int32_t kFirstPrimaryMatching = 2;
constexpr int32_t kFirstPrimaryInDatabase = 4;
// The records of a batch whose values a worker lays out at a time: their rows stay in the processor's nearest caches.
constexpr int32_t kChunkRows = 256;

}  // namespace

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
    subsets_.emplace_back();
    CBFFile& file = *recordSource_->GetFile();
    if (IsRunning() && file.GetRecordsInSelection() > 0) {
      if (file.GotoFirstRecord() == 0) {
        QmException::Throw("Record details not available.", kClassName);
      }
      subsets_.back() = file.GetSystemSet().Clone();
    }
  }
}
QM_TRAIL("CreateSubsets()", kClassName)

void PrevCalc::SubsetCaseFile(int16_t fileIndex, int16_t fileCount) try {
  const int32_t multiple = IntParameter(prevalence_parameters::kMultiplePrimaryType);
  const std::string text = "Subsetting case file " + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount);
  recordSource_->OpenFile(fileIndex);
  CBFFile& file = *recordSource_->GetFile();
  CheckIndexes(file);
  file.AllRecords();
  int32_t count = file.GetRecordsInSelection();
  QmFile* related = SearchLink();
  if (const TSubset* primary = session_.GetSubset(TSubset::kStdPrimary, 0)) {
    const std::string title =
        "Database selection file (" + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount) + ")";
    count = ObExecSimpleSearch(file, primary->GetStatement(), progress_.get(), title.c_str(), nullptr);
  }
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
      progress_->AdvanceStep();
    }
  }
}
QM_TRAIL("SubsetCaseFile(short nFile, short nFiles)", kClassName)

void PrevCalc::ProcessCaseFiles() try {
  const int16_t files = recordSource_->GetNumFiles();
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
      progress_->SetCurrentStep(
          static_cast<int16_t>(progress_->GetCurrentStep() + 1 + (survSelection_ ? 1 : 0) + (survMerged_ ? 1 : 0)));
      continue;
    }
    CBFFile& file = *openSubset(i);
    if (survSelection_) {
      const std::string title = FileText("Additional survival selection", i, files);
      if (ObExecSimpleSearch(file, session_.GetSubset(TSubset::kPrevSurvival, 0)->GetStatement(), progress_.get(),
                             title.c_str(), nullptr) == 0) {
        progress_->AdvanceStep();
        continue;
      }
    }
    CalculateSurvival(files, i);
  }
  if (cohorts_ != nullptr && IsRunning()) {
    FinishCohorts();
  }
  if (!stdPrevTable_) {
    return;
  }
  std::fill(mainLane_.prevPerson.begin(), mainLane_.prevPerson.end(), 0);
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    if (subsets_[static_cast<size_t>(i)] == nullptr) {
      progress_->SetCurrentStep(
          static_cast<int16_t>(progress_->GetCurrentStep() + 1 + (hasMergedVars_ ? 1 : 0) + (survMerged_ ? 1 : 0)));
      continue;
    }
    openSubset(i);
    ProcessMatrixAnalysis(files, i);
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

void PrevCalc::CreateSurvFormatSets(const std::string& text, CBFFile& file) try {
  if (!survMerged_) {
    return;
  }
  std::vector<TCalcVar*> vars;
  for (const auto& var : survVars_) {
    vars.push_back(var.get());
  }
  CreateGroupSets(text.c_str(), vars, file);
}
QM_TRAIL("CreateSurvFormatSets", kClassName)

void PrevCalc::FreeSurvMergedVarSets() {
  for (const auto& var : survVars_) {
    if (var->IsMerged()) {
      var->FreeMergedVarSets();
    }
  }
}

void PrevCalc::CalculateSurvival(int16_t fileCount, int16_t fileIndex) try {
  CreateSurvFormatSets(FileText("Setting up merged variables for survival", fileIndex, fileCount),
                       *recordSource_->GetFile());
  RunCasePass(FileText("Processing selected cases for survival", fileIndex, fileCount), true);
  FreeSurvMergedVarSets();
}
QM_TRAIL("CalculateSurvival()", kClassName)

void PrevCalc::ProcessMatrixAnalysis(int16_t fileCount, int16_t fileIndex) try {
  CBFFile& file = *recordSource_->GetFile();
  CreateFormatSets(FileText("Setting up merged variables for prevalence", fileIndex, fileCount).c_str(), numMatrixVars_,
                   file);
  CreateSurvFormatSets(FileText("Setting up merged variables for survival", fileIndex, fileCount), file);
  RunCasePass(FileText("Processing selected cases for prevalence", fileIndex, fileCount), false);
  FreeMergedVarSets(numMatrixVars_);
  FreeSurvMergedVarSets();
}
QM_TRAIL("ProcessMatrixAnalysis()", kClassName)

void PrevCalc::BindMainLane() {
  mainLane_.matrix = currentValues_.data();
  mainLane_.surv = survVarOffsets_.data();
  mainLane_.cases = caseValues_.data();
  mainLane_.person = personId_.data();
  mainLane_.prevPerson.assign(personId_.size(), 0);
  size_t merged = 0;
  for (int16_t i = 0; i < numMatrixVars_; ++i) {
    const TCalcVar& var = *vars_[static_cast<size_t>(i)];
    merged += var.IsMerged() ? static_cast<size_t>(var.GetGroupCount()) + 1 : 0;
  }
  mainLane_.lists.assign(static_cast<size_t>(numMatrixVars_), nullptr);
  mainLane_.positions.assign(static_cast<size_t>(numMatrixVars_), 0);
  mainLane_.merged.assign(merged, 0);
  mainLane_.cohorts = cohorts_.get();
  SizeCellCounts(mainLane_);
}

std::unique_ptr<PrevCalc::CaseLane> PrevCalc::MakeWorkerLane(bool survivalPass) const {
  auto lane = std::make_unique<CaseLane>();
  const std::vector<int32_t>* arrays[] = {&currentValues_, &survVarOffsets_, &caseValues_, &personId_};
  size_t size = 0;
  size_t starts[4];
  for (size_t a = 0; a < 4; ++a) {
    starts[a] = size;
    size += arrays[a]->size();
  }
  lane->rowValues = size;
  lane->starts.assign(std::begin(starts), std::end(starts));
  // Each slot's value goes to the same place of a batch row as the record source delivers it to in the main lane's
  // values. The survival-cohort pass reads no calculation variable, and only the Profile method reads the
  // expected-rate variables. The birth date and the age at diagnosis serve only the age at the prevalence date and
  // the expected rates, the person's values only the rule of all tumours; a column no case routine reads is never
  // decoded.
  const bool ages = ageAtPrev_ || profile_;
  const auto reads = [&](size_t a, ptrdiff_t index) {
    switch (a) {
      case 0:
        return !survivalPass;
      case 2:
        if (index >= kFirstRateValue) {
          return profile_;
        }
        return ages || (index != kAgeAtDiagnosis && index != kBirthYear && index != kBirthMonth);
      case 3:
        return allTumors_;
      default:
        return true;
    }
  };
  for (const FldVal_Struct& slot : fieldSlots_) {
    const auto* target = static_cast<const int32_t*>(slot.target);
    for (size_t a = 0; a < 4 && target != nullptr; ++a) {
      const int32_t* first = arrays[a]->data();
      if (target >= first && target < first + arrays[a]->size() && reads(a, target - first)) {
        lane->slotTargets.push_back(target);
        lane->slotPlaces.push_back(starts[a] + static_cast<size_t>(target - first));
      }
    }
  }
  lane->rows.assign(static_cast<size_t>(kChunkRows) * size, 0);
  lane->rowRecords.assign(static_cast<size_t>(kChunkRows), 0);
  lane->rowCohorts.assign(static_cast<size_t>(kChunkRows), 0);
  lane->prevPerson.assign(personId_.size(), 0);
  lane->lists = mainLane_.lists;
  lane->positions = mainLane_.positions;
  lane->merged = mainLane_.merged;
  lane->personCells = mainLane_.personCells;
  lane->personCohorts = mainLane_.personCohorts;
  lane->ownCohorts = std::make_unique<PrevCohorts>(numCohorts_, numIntervals_,
                                                   prev_dates::MonthCount(prevYear_, prevMonth_), survSummary_);
  lane->cohorts = lane->ownCohorts.get();
  lane->deferExpected = survivalPass && profile_;
  if (!survivalPass) {
    SizeCellCounts(*lane);
  }
  return lane;
}

void PrevCalc::CopyPersonState(const CaseLane& from, CaseLane& to) {
  to.prevPerson = from.prevPerson;
  to.newRun = from.newRun;
  to.prevAge = from.prevAge;
  to.personCells = from.personCells;
  to.personCohorts = from.personCohorts;
}

// Each worker walks its runs with a lane of its own: the first run takes over the person of the main lane, every
// other run begins with another person (the runs keep each person's records together). A run's lost cells wait in
// lists of their own until the calling thread adds them in run order (the lists then serve later runs); the person
// state after the last run that read a case goes back to the main lane.
void PrevCalc::RunCasePass(const std::string& text, bool survivalPass) try {
  UpdateProgress(text.c_str(), 0);
  const int64_t total = SelectedRecordCount();
  const int64_t every = std::max<int64_t>(1, (total * 4 + 99) / 100);
  for (const auto& var : survVars_) {
    var->ExpandMergedVarSets();
  }
  const int64_t cohortBytes =
      static_cast<int64_t>(numCohortCells_) * sizeof(PrevCohortCell) + static_cast<int64_t>(numCohorts_) * 4;
  const int64_t laneBytes = survivalPass ? cohortBytes : cohortBytes + static_cast<int64_t>(numPrevCells_) * 25;
  const int32_t workers = GetBlockWorkers(laneBytes);
  std::vector<std::unique_ptr<CaseLane>> lanes(static_cast<size_t>(workers));
  CaseLane start;
  CopyPersonState(mainLane_, start);

  using LostLists = std::pair<QmLineVector<int32_t>, QmLineVector<double>>;
  std::mutex lock;
  // The lost cells of the runs that ended and were not added yet, lists emptied for later runs, and the person
  // state after the last run in order that read a case.
  QmRunOrder<LostLists> finished;
  std::vector<LostLists> spare;
  int32_t endRun = -1;
  CaseLane end;
  // The Profile method's cases of each run, for AddExpectedCases.
  std::vector<QmLineVector<ExpectedCase>> expectedRuns;
  const auto handOver = [&] {
    for (;;) {
      std::optional<LostLists> run;
      {
        const std::lock_guard<std::mutex> hold(lock);
        run = finished.Next();
      }
      if (!run) {
        return;
      }
      AddLostSurvival(run->first, run->second);
      const std::lock_guard<std::mutex> hold(lock);
      spare.push_back(std::move(*run));
    }
  };
  const auto work = [&](TCalcWalk& walk, int32_t worker) {
    std::unique_ptr<CaseLane>& own = lanes[static_cast<size_t>(worker)];
    if (own == nullptr) {
      own = MakeWorkerLane(survivalPass);
    }
    CaseLane& lane = *own;
    if (walk.GetRun() == 0) {
      CopyPersonState(start, lane);
    } else {
      lane.newRun = true;
    }
    {
      const std::lock_guard<std::mutex> hold(lock);
      if (!spare.empty()) {
        lane.lostCells = std::move(spare.back().first);
        lane.lostSurvival = std::move(spare.back().second);
        spare.pop_back();
      }
    }
    // Only a merged variable's groups are looked up by record number.
    const bool numbered = hasMergedVars_ || survMerged_;
    bool read = false;
    for (int32_t count; (count = walk.Read()) > 0;) {
      // The batch is taken a chunk of records at a time, its values row by row, each row laid out as the lane's
      // values: a field that can be read straight from the records is read into its place of every row, one loop for
      // each kind of field, a column the record source decodes is copied there; a merged variable's slot reads no
      // field: it has no column.
      lane.batchFields.clear();
      lane.batchColumns.clear();
      for (size_t s = 0; s < lane.slotTargets.size(); ++s) {
        CBFIntegerField field{};
        if (walk.GetRecords().GetField(lane.slotTargets[s], field)) {
          lane.batchFields.emplace_back(field, lane.slotPlaces[s]);
        } else if (const int32_t* column = walk.GetColumn(lane.slotTargets[s])) {
          lane.batchColumns.emplace_back(column, lane.slotPlaces[s]);
        }
      }
      const size_t stride = lane.rowValues;
      const uint8_t* records = walk.GetRecords().GetRecords();
      const auto length = static_cast<size_t>(walk.GetRecords().GetRecordLength());
      for (int32_t first = 0; first < count; first += kChunkRows) {
        const int32_t rows = std::min(kChunkRows, count - first);
        for (const auto& [field, place] : lane.batchFields) {
          CBFReadIntegerColumn(field, records + static_cast<size_t>(first) * length, length, rows,
                               lane.rows.data() + place, stride);
        }
        for (const auto& [column, place] : lane.batchColumns) {
          int32_t* values = lane.rows.data() + place;
          for (int32_t row = 0; row < rows; ++row) {
            values[static_cast<size_t>(row) * stride] = column[first + row];
          }
        }
        for (int32_t row = 0; row < rows; ++row) {
          lane.rowRecords[static_cast<size_t>(row)] = numbered ? walk.GetRecordNumber(first + row) : 0;
        }
        if (survivalPass) {
          AddSurvivalRows(lane, rows);
        } else {
          AddPrevalenceRows(lane, rows);
        }
      }
      read = true;
    }
    const std::lock_guard<std::mutex> hold(lock);
    if (lane.deferExpected) {
      expectedRuns.resize(static_cast<size_t>(walk.GetRunCount()));
      expectedRuns[static_cast<size_t>(walk.GetRun())] = std::move(lane.expectedCases);
      lane.expectedCases.clear();
    }
    finished.Put(walk.GetRun(), 0, true, LostLists(std::move(lane.lostCells), std::move(lane.lostSurvival)));
    lane.lostCells.clear();
    lane.lostSurvival.clear();
    if (read && walk.GetRun() > endRun) {
      endRun = walk.GetRun();
      CopyPersonState(lane, end);
    }
  };
  int64_t reported = 0;
  const auto progress = [&](int64_t records) {
    if (records / every != reported / every) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(records * 100 / total));
    }
    reported = records;
    handOver();
  };
  if (WalkSelectedRecords(0, workers, work, progress, 0, patientIdFields_) && !expectedRuns.empty()) {
    AddExpectedCases(expectedRuns, workers);
  }
  handOver();
  if (endRun >= 0) {
    CopyPersonState(end, mainLane_);
  }
  for (const std::unique_ptr<CaseLane>& lane : lanes) {
    if (lane == nullptr) {
      continue;
    }
    invalidRecords_ += lane->invalid;
    if (survivalPass) {
      cohorts_->AddCounts(*lane->ownCohorts);
    } else {
      AddCellCounts(*lane);
    }
  }
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("RunCasePass()", kClassName)

void PrevCalc::AddExpectedCases(const std::vector<QmLineVector<ExpectedCase>>& runs, int32_t workers) try {
  const std::vector<int32_t> limits = expected_->SplitYears(workers);
  const auto parts = static_cast<int32_t>(limits.size()) - 1;
  QmParallelRuns parallel(parts, workers);
  parallel.Run([&](int32_t part, int32_t) {
    QmLineVector<double> rates;
    QmLineVector<double> work(static_cast<size_t>(durationYears_), 1.0);
    const int32_t from = limits[static_cast<size_t>(part)];
    const int32_t to = limits[static_cast<size_t>(part) + 1];
    for (const QmLineVector<ExpectedCase>& run : runs) {
      if (!IsRunning()) {
        return;
      }
      // Each part looks up the rates of its own months; the first part's, of every month, meet a missing rate at
      // the case where one thread does, and the first part's failure is the one that passes on.
      for (const ExpectedCase& entry : run) {
        const RateStart start{entry.rates.base, entry.rates.age + 12 * from, entry.rates.month + 12 * from};
        FillRates(start, numIntervals_ - 12 * from, rates);
        expected_->AddCaseYears(entry.firstCell, entry.followedMonths, rates.data(), from, to, work.data());
      }
    }
  });
}
QM_TRAIL("CalculateSurvival()", kClassName)
