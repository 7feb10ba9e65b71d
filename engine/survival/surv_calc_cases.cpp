// The record pass of the survival calculation: for each selected case of each case file its outcome (from the dead,
// dead-of-other-causes and unknown-cause sets of the file), its dates (checked, completed, censored at the study
// cut-off), its survival time and stop interval and the internal exclusions; each usable case is added interval by
// interval to its cohort's block of the foundation matrix, with the expected-survival sums of relative survival.
//
// The pass's parts: where expected survival starts and its terms (surv_expected_starts.cpp), the counts by start
// (surv_start_counts.h) that the workers share (surv_start_stripes.h), the Ederer II sums of the counts
// (surv_start_sums.cpp), the worker's step over a batch (surv_case_step.cpp), the cases added in record order
// (surv_case_order.h); this file drives them. Which merge adds each case, with n workers (bounded: the box of
// starts, surv_calc.h, bounds the counts a start keeps whole; spilled: a worker's own counts outgrew their bytes,
// StartStripes::kOwnBytes):
//   the cases                             workers  bounded  spilled  into the sums by
//   special intervals, Hakulinen, more     any      -        -        CaseOrder: each case in record order, a share
//     blocks than lane counts hold, or                                 of the sums one thread at a time
//     counts by start past their budget
//     (StartStripes::MostBytes: the passes
//     run again from the first file)
//   observed (no expected rates)          any      -        -        the lanes' counts, added in lane order
//                                                                     (AddLaneSums)
//   expected rates, counted by start      1        yes      -        one table by place: MergeByPlace
//                                         n        yes      no       the workers' own tables: MergeByPlace
//                                         n        yes      yes      the stripes, the own tables spilled into them
//                                                                     (during the pass and in Settle): MergeByKey
//                                         any      no       -        the stripes from the first row, within the
//                                                                     counts' budget: MergeByStripe without a box,
//                                                                     else MergeByKey
//   (n workers with a box of which none counted a case take the empty stripes, MergeByKey.) Every merge gives the
//   starts in key order (by stripe, then key, without a box), cut into parts by number alone, so that each sum is the
//   one a single worker makes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/calc/calc_walk.h"
#include "engine/calc/case_list_table.h"
#include "engine/calc/number_text.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "engine/survival/surv_case_lane.h"
#include "engine/survival/surv_case_order.h"
#include "engine/survival/surv_start_stripes.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
constexpr double kLargestBlock = 2147483647.0;

}  // namespace

void SurvCalc::SetupTmpCohortMatrix() try {
  if (numIntervals_ < 1) {
    QmException::Throw("Invalid Number of Survival Intervals", kClassName);
  }
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  const double blocks = static_cast<double>(numCohortCells_) + numPeriodCells_;
  tmpCohortMatrix_.clear();
  if (static_cast<double>(rows) * blocks * sizeof(CohortIntervalRow) > kLargestBlock) {
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
  try {
    tmpCohortMatrix_.assign(rows * static_cast<size_t>(blocks), CohortIntervalRow{});
    spIntCumExpected_.assign(static_cast<size_t>(spInt_->GetNumSpInts()),
                             std::vector<double>(rows * static_cast<size_t>(blocks), 0.0));
  } catch (const std::bad_alloc&) {
    tmpCohortMatrix_ = {};
    spIntCumExpected_ = {};
    QmException::Throw("The memory required for the foundation survival pages exceeds the maximum.", kClassName);
  }
}
QM_TRAIL("SetupTmpCohortMatrix()", kClassName)

void SurvCalc::ProcessCaseFiles() try {
  // The counts by start are summed once the last file is counted; a run that ends early leaves none behind.
  struct EndStarts {
    SurvCalc& calc;
    ~EndStarts() { calc.starts_.reset(); }
  } endStarts{*this};
  startTrace_ = {};
  passExclusions_ = {};
  // What the passes count, as it stood before them (the foundation matrix held nothing).
  const int16_t step = progress_->GetCurrentStep();
  const int32_t invalid = invalidRecords_;
  const int32_t withoutCell = recordsWithoutCell_;
  while (!RunCaseFiles() && IsRunning()) {
    // The counts by start outgrew their memory: the passes again from the first file, each case added in record
    // order (RunCasePass), which holds the same memory whatever the cases.
    starts_.reset();
    startTrace_ = {0, false, true, 0};
    passExclusions_ = {};
    progress_->SetCurrentStep(step);
    invalidRecords_ = invalid;
    recordsWithoutCell_ = withoutCell;
    std::fill(tmpCohortMatrix_.begin(), tmpCohortMatrix_.end(), CohortIntervalRow{});
    for (std::vector<double>& cumulative : spIntCumExpected_) {
      std::fill(cumulative.begin(), cumulative.end(), 0.0);
    }
  }
  for (size_t k = 0; k < passExclusions_.size(); ++k) {
    if (passExclusions_[k] != 0) {
      stmts_->IncrExclusion(static_cast<int32_t>(k), passExclusions_[k]);
    }
  }
  if (statistic_ == kCrudeProbSurvival && spInt_->GetNumSpInts() > 0 && IsRunning()) {
    AddCrudeSums();
  }
}
QM_TRAIL("ProcessCaseFiles()", kClassName)

bool SurvCalc::RunCaseFiles() try {
  starts_.reset();
  const int16_t files = recordSource_->GetNumFiles();
  for (int16_t i = 0; i < files && IsRunning(); ++i) {
    QmSet* subset = caseSubsets_[static_cast<size_t>(i)].get();
    if (subset == nullptr) {
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + (hasMergedVars_ ? 2 : 1)));
      continue;
    }
    recordSource_->OpenFile(i);
    CBFFile& file = *recordSource_->GetFile();
    CheckIndexes(file);
    RunDeadSets(file, *subset);
    ProcessSelectCases(files, i);
    if (starts_ != nullptr && starts_->Outgrown()) {
      return false;
    }
  }
  if (starts_ == nullptr || !IsRunning()) {
    return true;
  }
  // The cases the workers kept for the stripes are counted too before the counts are known whole.
  std::vector<const StartCounts*> tables = starts_->Settle();
  if (starts_->Outgrown()) {
    return false;
  }
  AddStartSums(std::move(tables));
  return true;
}
QM_TRAIL("RunCaseFiles()", kClassName)

// The dead, dead-of-other-causes and unknown-cause records of the file's subset; the subset is the file's selection
// again afterwards.
void SurvCalc::RunDeadSets(QmFile& file, QmSet& subset) try {
  caseSets_.assign(static_cast<size_t>(file.GetNumRecords()) + 1, 0);
  const auto run = [this, &file, &subset](const SurvStmtLine* line, std::unique_ptr<QmSet>& set, uint8_t bit) {
    set.reset();
    if (line == nullptr) {
      return;
    }
    file.GetSystemSet() = subset;
    file.CheckSystemSet();
    ObExecSimpleSearch(file, line->GetStatement(), progress_.get(), line->GetLabel(), nullptr);
    set = file.GetSystemSet().Clone();
    for (int32_t r = set->GetNextInSet(0); r > 0 && r < static_cast<int32_t>(caseSets_.size());
         r = set->GetNextInSet(r)) {
      caseSets_[static_cast<size_t>(r)] |= bit;
    }
  };
  run(deadLine_.get(), deadSet_, kInDeadSet);
  run(deadOtherLine_.get(), deadOtherSet_, kInDeadOtherSet);
  run(unknownCODLine_.get(), unknownCODSet_, kInUnknownCODSet);
  file.GetSystemSet() = subset;
  file.CheckSystemSet();
}
QM_TRAIL("RunDeadSets()", kClassName)

void SurvCalc::ProcessSelectCases(int16_t fileCount, int16_t fileIndex) try {
  std::string text =
      "Processing selected cases (file " + std::to_string(fileIndex + 1) + " of " + std::to_string(fileCount) + ")";
  const bool listing = IsCaseListingRun();
  if (listing) {
    QmString total;
    text += "\r\nNumber of Records: " + std::string(FormatThousandSep(totalSelected_, total));
  }
  UpdateProgress(text.c_str(), 0);
  QmFile& file = *recordSource_->GetFile();
  const int16_t n = CellVarCount();
  CreateFormatSets(text.c_str(), n, file);
  if (!listing) {
    RunCasePass(text);
    FreeMergedVarSets(n);
    UpdateProgress(text.c_str(), 100);
    progress_->AdvanceStep();
    return;
  }
  const int32_t selected = file.GetRecordsInSelection();
  const auto step = std::max(static_cast<int32_t>(std::ceil(selected * 0.04)), 1);
  int32_t count = 0;
  int32_t untilReport = step;
  // A case listing copies every registered field into its record, so its records are delivered whole.
  ForEachSelectedRecord([&](int32_t record) {
    ++count;
    if (--untilReport == 0) {
      untilReport = step;
      UpdateProgress(text.c_str(), static_cast<int16_t>(static_cast<int64_t>(count) * 100 / selected));
    }
    if (hasMergedVars_) {
      SetMergedVarOffsets(record, n);
    }
    caseListTable_->PutFields();
    WriteMergedFields(record);
    CaseState state{caseValues_.data()};
    int16_t stop = 0;
    const bool taken = DecideCase(state, record, stop);
    AddExclusions(state);
    if (taken) {
      AddCase(Decided(caseValues_.data(), stop));
      WriteCaseListRecord(stop);
    }
  });
  FreeMergedVarSets(n);
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("ProcessSelectCases(short nFiles, short nFile)", kClassName)

void SurvCalc::RunCasePass(const std::string& text) try {
  const int32_t workers = GetWorkerCount();
  const bool laneSums = !IsHakulinen() && spInt_->GetNumSpInts() == 0 && LaneCountsFit() &&
                        !(UsesExpectedRates() && startTrace_.outgrown);
  const int64_t total = std::max(recordSource_->GetFile()->GetRecordsInSelection(), 1);
  const int64_t every = std::max<int64_t>(1, (total * 4 + 99) / 100);
  std::vector<std::unique_ptr<CaseLane>> lanes(static_cast<size_t>(std::max(workers, 1)));
  std::optional<StartBox> box;
  StartStripes* starts = nullptr;
  if (laneSums && UsesExpectedRates()) {
    box.emplace(numCohortCells_, *expRates_, monthsPerInterval_ == 12);
    if (starts_ == nullptr) {
      const auto stops = static_cast<size_t>(numIntervals_);
      starts_.reset(new StartStripes(
          stops, workers, *box,
          {.ownBytes = ownCountBytes_ != 0 ? ownCountBytes_ : StartStripes::kOwnBytes,
           .mostBytes = mostCountedBytes_ != 0 ? mostCountedBytes_ : StartStripes::MostBytes(*box, stops),
           .whole = wholeCounts_,
           .singleCaseParcels = singleCaseParcels_}));
    }
    starts = starts_.get();
  }
  const auto makeLane = [this, laneSums] {
    auto lane = std::make_unique<CaseLane>();
    PrepareLane(*lane);
    if (laneSums) {
      lane->counts.assign(static_cast<size_t>(CountPlace(numCohortCells_, 0, 0, GetRowsPerBlock())), 0);
    }
    return lane;
  };
  std::optional<CaseOrder> order;
  if (!laneSums) {
    order.emplace(*this, workers);
  }
  const auto work = [&](TCalcWalk& walk, int32_t worker) {
    std::unique_ptr<CaseLane>& own = lanes[static_cast<size_t>(worker)];
    if (own == nullptr) {
      own = makeLane();
    }
    CaseLane& lane = *own;
    if (!laneSums) {
      try {
        for (int32_t count; (count = walk.Read()) > 0;) {
          ReadLaneColumns(lane, walk, count);
          DecideLaneCases(lane, walk, count);
          if (!order->Put(worker, walk.GetRun(), lane.cases)) {
            return;
          }
        }
        order->EndRun(worker, walk.GetRun());
      } catch (...) {
        order->Stop();
        throw;
      }
      return;
    }
    const auto at = static_cast<size_t>(worker);
    for (int32_t batch; (batch = walk.Read()) > 0;) {
      ReadLaneColumns(lane, walk, batch);
      const bool placed = starts != nullptr && starts->Placed(at);
      const size_t taken = CountLaneCases(lane, walk, batch, box ? &*box : nullptr, placed);
      if (starts != nullptr) {
        starts->Count(at, std::span(lane.startPlaces).first(placed ? static_cast<size_t>(batch) : 0),
                      lane.verdicts.data(), std::span(lane.taken).first(taken));
        // Counts that outgrew their memory are of no more use: the passes run again.
        if (starts->Outgrown()) {
          return;
        }
      }
    }
  };
  int64_t reported = 0;
  const auto progress = [&](int64_t records) {
    if (records / every != reported / every) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(std::min<int64_t>(records * 100 / total, 100)));
    }
    reported = records;
  };
  // The cases in record order are walked in short runs, so that a worker is never far ahead of the order.
  const bool completed =
      WalkSelectedRecords(0, workers, work, progress, order && workers > 1 ? CaseOrder::kRunRecords : 0);
  for (const std::unique_ptr<CaseLane>& lane : lanes) {
    if (lane == nullptr) {
      continue;
    }
    invalidRecords_ += lane->invalid;
    recordsWithoutCell_ += lane->withoutCell;
    for (size_t k = 0; k < lane->exclusions.size(); ++k) {
      passExclusions_[k] += lane->exclusions[k];
    }
  }
  if (order && completed) {
    order->Finish();
  }
  if (laneSums && IsRunning()) {
    AddLaneSums(lanes);
  }
}
QM_TRAIL("RunCasePass()", kClassName)

void SurvCalc::AddLaneSums(std::vector<std::unique_ptr<CaseLane>>& lanes) try {
  const auto rows = static_cast<size_t>(GetRowsPerBlock());
  for (const std::unique_ptr<CaseLane>& lane : lanes) {
    if (lane == nullptr) {
      continue;
    }
    const int32_t* counts = lane->counts.data();
    for (size_t cell = 0; cell < static_cast<size_t>(numCohortCells_); ++cell) {
      CohortIntervalRow* block = &tmpCohortMatrix_[(static_cast<size_t>(numPeriodCells_) + cell) * rows];
      for (size_t row = 0; row < rows; ++row, counts += kCountedOutcomes) {
        block[1].nEntered += counts[kAlive] + counts[kDied] + counts[kDiedOther] + counts[kLost] + counts[kWithdrawn];
        block[row].nDied += counts[kDied];
        block[row].nDiedOther += counts[kDiedOther];
        block[row].nLost += counts[kLost];
        block[row].nWithdrawn += counts[kWithdrawn];
      }
    }
    lane->counts = {};
  }
}
QM_TRAIL("AddLaneSums()", kClassName)
