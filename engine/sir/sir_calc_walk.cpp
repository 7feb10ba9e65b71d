// SIRCalc: the frame of the observed/expected and frequency passes. The pass sets of the open case file are made
// first; then the worker threads walk every record of the file (TCalc::WalkSelectedRecords), each person's records
// within one run, and each worker's lane gathers a person's records as they come, inspects the person of each index
// record among them and hands it to the person step, whose additions to the cells are made in record order.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/calc_walk.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "engine/sir/sir_run_order.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"

using namespace sir_parameters;

namespace {

// The most records of a run: a run that is not next in order keeps its additions to the cells until it is.
constexpr int32_t kRunRecords = 4096;

}  // namespace

struct SIRCalc::PersonWalk {
  PersonStep step;
  // The index records, and the pass sets.
  QmSet* index;
  const PassSets* sets;
  // Whether the person step looks at the records before the index record.
  bool prior;
};

void SIRCalc::CreateEventFormatSets(TCalcVar* variable, const char* text, CBFFile& file) try {
  if (variable == nullptr) {
    return;
  }
  TCalcVar* const vars[] = {variable};
  CreateGroupSets(text, vars, file, true);
}
QM_TRAIL("CreateEventFormatSets()", kClassName)

void SIRCalc::FreeMergedSets() {
  for (TCalcVar* variable : {eventCalcVar_.get(), freqEventCalcVar_.get()}) {
    if (variable != nullptr) {
      variable->FreeMergedVarSets();
    }
  }
  FreeMergedVarSets(numCalcVars_);
}

SIRCalc::PassSets SIRCalc::MakePassSets(CBFFile& data, const std::string& text, bool aliveThroughLink) {
  ResetRecordWindow();
  // The merged variables' groups over every record: a person's other records may lie outside the selection.
  if (hasMergedVars_ || eventCalcVar_ != nullptr || freqEventCalcVar_ != nullptr) {
    const std::unique_ptr<QmSet> kept = data.GetSystemSet().Clone();
    data.AllRecords();
    CreateFormatSets(text.c_str(), numCalcVars_, data);
    CreateEventFormatSets(eventCalcVar_.get(), text.c_str(), data);
    CreateEventFormatSets(freqEventCalcVar_.get(), text.c_str(), data);
    data.GetSystemSet().Copy(*kept);
    data.CheckSystemSet();
  }
  PassSets sets;
  sets.alive = SearchAllRecords(data, aliveStatement_.GetCString(), "Vital Status", aliveThroughLink);
  if (!reportSourceStatement_.IsEmpty()) {
    sets.deathCertificates = SearchAllRecords(data, reportSourceStatement_.GetCString(), "Reporting Source", false);
  }
  sets.earlyExits = ProcessSOAdditionalCriteria(data);
  sets.rateEvents = ProcessRateTableEventExclusion(data);
  return sets;
}

void SIRCalc::StepPersons(SIRPersonLane& lane, const PersonWalk& persons) const {
  SIRPersonLane::Group& group = lane.group;
  const size_t count = group.records.size();
  const size_t width = lane.values;
  const size_t rateWidth = lane.indexRateValues.size();
  for (size_t k = 0; k < count; ++k) {
    if (group.index[k] == 0) {
      continue;
    }
    lane.records.assign(group.records.begin() + static_cast<ptrdiff_t>(k), group.records.end());
    lane.recordValues.assign(group.values.begin() + static_cast<ptrdiff_t>(k * width), group.values.end());
    std::copy_n(group.rates.begin() + static_cast<ptrdiff_t>(k * rateWidth), rateWidth, lane.indexRateValues.begin());
    if (persons.prior) {
      lane.priorRecords.clear();
      for (size_t b = 0; b < k; ++b) {
        lane.priorRecords.push_back(group.records[b].recordNumber);
      }
      lane.priorValues.assign(group.values.begin(), group.values.begin() + static_cast<ptrdiff_t>(k * width));
    }
    if (InspectLanePerson(lane, persons.sets->earlyExits != nullptr)) {
      (this->*persons.step)(lane, *persons.sets->alive, persons.sets->deathCertificates.get());
    }
  }
  group.Clear();
}

void SIRCalc::WalkPersons(TCalcWalk& walk, SIRPersonLane& lane, const PersonWalk& persons, SIRRunOrder& order) const {
  SIRPersonLane::Group& group = lane.group;
  const size_t width = lane.values;
  const size_t ids = personIdVars_.size();
  const size_t rateWidth = rateTemplate_.size();
  // The columns of the values the record source delivers into the value slots (null: a slot it never fills, whose
  // value stays 0).
  std::array<const int32_t*, SIRInspectedRecord::kSlots> blockColumns{};
  std::vector<const int32_t*> valueColumns(width);
  std::vector<const int32_t*> idColumns(ids);
  std::vector<const int32_t*> rateColumns(rateWidth);
  std::array<int32_t, SIRInspectedRecord::kSlots> block{};
  std::vector<int32_t> person(ids);
  group.Clear();
  lane.direct = order.AfterBatch(walk.GetRun(), lane.adds);
  for (int32_t count; (count = walk.Read()) > 0;) {
    for (size_t s = 0; s < blockColumns.size(); ++s) {
      blockColumns[s] = walk.GetColumn(&recordBlock_[s]);
    }
    for (size_t i = 0; i < width; ++i) {
      valueColumns[i] = walk.GetColumn(&currentValues_[i]);
    }
    for (size_t k = 0; k < ids; ++k) {
      idColumns[k] = walk.GetColumn(&personIdTemplate_[k]);
    }
    for (size_t k = 0; k < rateWidth; ++k) {
      rateColumns[k] = walk.GetColumn(&rateTemplate_[k]);
    }
    const auto value = [](const int32_t* column, int32_t row) { return column != nullptr ? column[row] : 0; };
    for (int32_t row = 0; row < count; ++row) {
      for (size_t k = 0; k < ids; ++k) {
        person[k] = value(idColumns[k], row);
      }
      if (!group.records.empty() && person != group.person) {
        StepPersons(lane, persons);
      }
      if (group.records.empty()) {
        group.person = person;
      }
      for (size_t s = 0; s < block.size(); ++s) {
        block[s] = value(blockColumns[s], row);
      }
      const int32_t r = walk.GetRecordNumber(row);
      AddPersonRecord(group.records, block.data(), r, persons.sets->rateEvents.get(), persons.sets->earlyExits.get(),
                      *persons.sets->alive);
      group.index.push_back(persons.index->GetIsInSet(r) ? 1 : 0);
      for (size_t i = 0; i < width; ++i) {
        group.values.push_back(value(valueColumns[i], row));
      }
      for (size_t k = 0; k < rateWidth; ++k) {
        group.rates.push_back(value(rateColumns[k], row));
      }
    }
    if (lane.direct == nullptr) {
      lane.direct = order.AfterBatch(walk.GetRun(), lane.adds);
    }
  }
  // A run ends with a person's last record.
  StepPersons(lane, persons);
  lane.direct = nullptr;
  order.EndRun(walk.GetRun(), lane.adds);
}

void SIRCalc::ProcessPersons(int16_t files, int16_t file, PersonStep personStep) {
  CBFFile& data = *recordSource_->GetFile();
  const std::string text =
      "Processing selected cases (file " + std::to_string(file + 1) + " of " + std::to_string(files) + ")";
  const PassSets sets = MakePassSets(data, text, false);
  UpdateProgress(text.c_str(), 0);
  // The sets are read by every worker: none may be compressed.
  QmSet& selection = data.GetSystemSet();
  const std::unique_ptr<QmSet> indexRecords = selection.Clone();
  const int32_t records = data.GetNumRecords();
  for (QmSet* set : {indexRecords.get(), sets.alive.get(), sets.deathCertificates.get(), sets.earlyExits.get(),
                     sets.rateEvents.get()}) {
    if (set != nullptr) {
      set->GetNumInSet();
    }
  }
  for (TCalcVar* variable : {eventCalcVar_.get(), freqEventCalcVar_.get()}) {
    if (variable != nullptr) {
      variable->ExpandMergedVarSets();
    }
  }
  // Every record is walked: a person's records after the index record need not be selected. Each person's records
  // lie within one run when the person ID fields are fields of the case file, else one run holds every record.
  bool runs = !personIdVars_.empty();
  for (const std::string& name : personIdVars_) {
    runs = runs && data.GetFieldNumber(name.c_str()) >= 0;
  }
  selection.Reset(records, true);
  data.CheckSystemSet();
  const PersonWalk persons{personStep, indexRecords.get(), &sets,
                           OutputType() == kFrequencyOutput &&
                               Parameter(mpsir_parameters::kIndexOnlyForFrequency) == 0 &&
                               Parameter(mpsir_parameters::kPriorRecordsForFrequency) != 0};
  SIRRunOrder order(CellSums());
  const int32_t workers = runs ? std::max(GetWorkerCount(), 1) : 1;
  std::vector<std::unique_ptr<SIRPersonLane>> lanes(static_cast<size_t>(workers));
  const auto work = [&](TCalcWalk& walk, int32_t worker) {
    std::unique_ptr<SIRPersonLane>& lane = lanes[static_cast<size_t>(worker)];
    if (lane == nullptr) {
      lane = MakeLane();
    }
    WalkPersons(walk, *lane, persons, order);
  };
  const int64_t every = std::max<int64_t>(1, (int64_t{records} * 4 + 99) / 100);
  int64_t reported = 0;
  const auto progress = [&](int64_t read) {
    if (read / every != reported / every) {
      UpdateProgress(text.c_str(), static_cast<int16_t>(std::min<int64_t>(read * 100 / std::max(records, 1), 100)));
    }
    reported = read;
  };
  const auto restore = [&] {
    selection.Copy(*indexRecords);
    data.CheckSystemSet();
  };
  try {
    WalkSelectedRecords(0, workers, work, progress, runs ? kRunRecords : 0, personIdVars_);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  for (const std::unique_ptr<SIRPersonLane>& lane : lanes) {
    if (lane != nullptr) {
      FlushLane(*lane);
    }
  }
  FreeMergedSets();
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
