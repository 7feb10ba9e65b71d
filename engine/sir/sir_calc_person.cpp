// SIRCalc: the lanes of the person steps, and reading one person's records for the inspection into the
// calculation's own lane.
#include <algorithm>
#include <cassert>
#include <utility>

#include "engine/calc/calc_var.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

using namespace sir_parameters;

namespace {

// The records read at once for the persons' records.
constexpr int32_t kWindowRecords = 256;

}  // namespace

// Copies the session's choices into the inspection settings. The lane is made last because
// MakeLane passes these settings to it; changing them afterwards calls for considering the lanes
// already made.
void SIRCalc::SetupInspection() {
  inspection_ = SIRPersonInspection::Settings{};
  inspection_.latencyMonths = latencyMonths_;
  inspection_.singleOutcome = Parameter(mpsir_parameters::kMultipleOutcome) == 0;
  inspection_.exitAtSelectedEventsOnly = Parameter(mpsir_parameters::kExitAtEvent) != 0;
  inspection_.eventsAreDiagnoses = isSIRCalculation_;
  inspection_.caseListing = OutputType() == kCaseListingOutput;
  inspection_.attainedAgeInTable = calculatedVarIndex_[kAttainedAge] >= 0;
  inspection_.studyStart = studyStart_;
  inspection_.studyCutOff = studyCutOff_;
  SetupCellVars();
  mainLane_ = MakeLane();
}

// Sizes a lane's buffers from the table's variables. It changes nothing in the calculation, so
// further lanes can be made alike, each with its own tallies. The dates, the person time and the
// inspection settings must be set up before.
std::unique_ptr<SIRPersonLane> SIRCalc::MakeLane() const {
  SIRPersonLane::Shape shape{};
  shape.variables = static_cast<size_t>(numCalcVars_);
  // Only the standard output asks for room per result cell; other outputs get none.
  shape.resultCells = OutputType() == kStandardOutput ? static_cast<size_t>(numCells_) : 0;
  shape.cells = 1;
  for (const std::unique_ptr<TCalcVar>& var : vars_) {
    if (var == nullptr) {
      continue;
    }
    // A row lists no more groups than the variable has, nor more than its length leaves room for; a record reaches
    // each cell of the table once at most.
    const auto groups = static_cast<size_t>(std::max(var->GetGroupCount(), 1));
    // The product bounds the cells one record can reach. With an unmerged variable of 3 groups and
    // row length 2 and a merged one of 4 groups it is 2 * 4 = 8, or the table's cell count if that
    // is smaller. Capping at every variable also keeps the product from growing with the number of
    // variables.
    shape.cells *= var->IsMerged() ? groups : std::min(groups, static_cast<size_t>(var->GetRowLength()));
    shape.cells = std::min(shape.cells, static_cast<size_t>(std::max<int64_t>(numCells_, 1)));
    if (var->IsMerged()) {
      shape.mergedRoom += groups + 1;
    }
  }
  shape.eventRow = eventCalcVar_ != nullptr ? static_cast<size_t>(eventCalcVar_->GetGroupCount()) + 1 : 0;
  shape.rateValues = rateTemplate_.size();
  shape.exclusionCounts = exclusionCounts_.size();
  shape.selectionCounts = selectionCounts_.size();
  return std::make_unique<SIRPersonLane>(dates_, personTime_, inspection_, shape);
}

// Moves a lane's tallies into the calculation's totals. The lane steps are const and write to the
// lane alone, so this is where their results reach the shared arrays. Each tally is set to zero as
// it is taken, and the additions are cleared, so a second flush adds nothing twice.
void SIRCalc::FlushLane(SIRPersonLane& lane) {
  for (size_t k = 0; k < lane.exclusionCounts.size(); ++k) {
    exclusionCounts_[k] += std::exchange(lane.exclusionCounts[k], 0);
  }
  for (size_t k = 0; k < lane.selectionCounts.size(); ++k) {
    selectionCounts_[k] += std::exchange(lane.selectionCounts[k], 0);
  }
  invalidRecords_ += std::exchange(lane.invalid, 0);
  CellSums().Add(lane.adds);
  lane.adds.Clear();
}

// Gives a view of raw pointers into the result arrays, built anew for each flush; it must not be
// kept across a resize of any of them.
SIRCellSums SIRCalc::CellSums() noexcept {
  return {countArray_.data(), personTally_.data(), statisticRows_.data(), rateFlags_.data(), zeroFlags_.data()};
}

// personIdValues_ holds the identifiers saved from the index record, while personIdTemplate_ holds
// those of the record filled last. Only the leading values, one for each identifier variable, are
// compared.
bool SIRCalc::IsSamePerson() const noexcept {
  return std::equal(personIdValues_.begin(), personIdValues_.begin() + static_cast<ptrdiff_t>(personIdVars_.size()),
                    personIdTemplate_.begin());
}

// Forgets the file, so that the next WindowRecord call reads again, and drops the record object,
// so that ReadPerson gets a new one from its file.
void SIRCalc::ResetRecordWindow() noexcept {
  windowFile_ = nullptr;
  windowCount_ = 0;
  personRecord_.reset();
}

// Returns the bytes of record r, reading a new window starting at r when r lies outside the
// current one. The pointer holds only until the next window is read, as that overwrites the
// buffer.
const uint8_t* SIRCalc::WindowRecord(CBFFile& file, int32_t r) {
  const auto length = static_cast<size_t>(file.GetRecordLength());
  if (windowFile_ != &file || r < windowFirst_ || r >= windowFirst_ + windowCount_) {
    windowFile_ = &file;
    windowFirst_ = r;
    // Record numbers start at 1, so the last window is shortened: with 1000 records and r = 900 it
    // holds 1000 - 900 + 1 = 101 records.
    windowCount_ = std::min(kWindowRecords, file.GetNumRecords() - r + 1);
    windowBytes_.resize(static_cast<size_t>(windowCount_) * length);
    file.ReadRecords(windowFirst_, windowCount_, windowBytes_.data());
  }
  return windowBytes_.data() + static_cast<size_t>(r - windowFirst_) * length;
}

// Adds one record with its flags. A null rateEvents set puts no restriction on events, whereas a
// null earlyExits set means that no record is an early exit.
void SIRCalc::AddPersonRecord(std::vector<SIRInspectedRecord>& records, const int32_t* block, int32_t r,
                              QmSet* rateEvents, QmSet* earlyExits, QmSet& alive) const {
  SIRInspectedRecord& person = records.emplace_back();
  std::copy_n(block, SIRInspectedRecord::kSlots, person.block.begin());
  person.recordNumber = r;
  const bool inRateSet = rateEvents == nullptr || rateEvents->GetIsInSet(r);
  if (mergedEventVar_) {
    // A merged event variable: an event is a record in a group's record set ("Selected Events" for the selected
    // events, the event variable's own groups for every event of the rate file).
    const auto inGroup = [r](const TCalcVar* variable) {
      return variable != nullptr && variable->GetMergedGroup(r) >= 0;
    };
    person.selectedEvent = inRateSet && inGroup(eventCalcVar_.get());
    person.rateFileEvent = inRateSet && inGroup(freqEventCalcVar_.get());
  } else {
    // Without a merged variable the event value selects a row of groups. A missing row, or a row
    // starting with -1, means that the value falls in no group and the record is no event.
    const int32_t* selected = GetEventValueRow(block[SIRInspectedRecord::kEventValue]);
    const int32_t* any = GetAllEventsRow(block[SIRInspectedRecord::kEventValue]);
    person.selectedEvent = inRateSet && selected != nullptr && *selected != -1;
    person.rateFileEvent = inRateSet && any != nullptr && *any != -1;
  }
  person.earlyExit = earlyExits != nullptr && earlyExits->GetIsInSet(r);
  person.alive = alive.GetIsInSet(r);
}

// Reads from the index record up to the first record with other identifiers or the end of the
// file. The records of a person must therefore stand together in the file, with the index record
// first.
void SIRCalc::ReadPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive) try {
  SIRPersonLane& lane = *mainLane_;
  lane.records.clear();
  lane.recordValues.clear();
  lane.values = currentValues_.size();
  const int32_t count = file.GetNumRecords();
  // A window or record object from another file must not be used here, so both are renewed when
  // the file changes.
  if (windowFile_ != &file || personRecord_ == nullptr) {
    ResetRecordWindow();
    personRecord_ = file.GetNewRecord();
  }
  QmFileRecord& record = *personRecord_;
  for (int32_t r = indexRecord; r <= count; ++r) {
    record.SetRecordBuffer(WindowRecord(file, r));
    recordSource_->FillFields(record);
    if (r == indexRecord) {
      // Saved at the index record only: the identifiers for comparing the records that follow, and
      // the rate values that later serve as the base for every segment's rate lookup.
      personIdValues_ = personIdTemplate_;
      lane.indexRateValues = rateTemplate_;
    } else if (!IsSamePerson()) {
      break;
    }
    AddPersonRecord(lane.records, recordBlock_.data(), r, rateEvents, earlyExits, alive);
    // The rows lie end to end, so with 5 values per record the row of record k starts at 5 * k,
    // counting k from 0.
    lane.recordValues.insert(lane.recordValues.end(), currentValues_.begin(), currentValues_.end());
  }
  // The index record's values in the slots again.
  record.SetRecordBuffer(WindowRecord(file, indexRecord));
  // The loop has left the slots with a later record, often the next person's first, while callers
  // expect the index record. For a person longer than a window this reads the window again.
  recordSource_->FillFields(record);
}
QM_TRAIL("ReadPerson()", kClassName)

std::vector<int32_t> SIRCalc::GetValueRow(size_t k) const {
  // k counts from 0 within the person read last. The result is a copy, so it stays valid when the
  // next person is read.
  assert(k < mainLane_->records.size());
  const int32_t* row = mainLane_->ValueRow(k);
  return {row, row + mainLane_->values};
}

// Works on the given lane alone, whose records must have been read already. The search mode is set
// before every inspection, so no mode is left over from an earlier person.
bool SIRCalc::InspectLanePerson(SIRPersonLane& lane, bool earlyExitSearch) const try {
  lane.inspection.SetEarlyExitSearch(earlyExitSearch);
  return lane.inspection.InspectPerson(lane.records);
}
QM_TRAIL("InspectPerson()", kClassName)

bool SIRCalc::InspectPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits,
                            QmSet& alive) try {
  // SetupInspection must have made the lane, and the record source must be set.
  assert(mainLane_ != nullptr && recordSource_ != nullptr);
  ReadPerson(file, indexRecord, rateEvents, earlyExits, alive);
  // The presence of an early-exit set, even an empty one, turns on the early-exit search.
  const bool kept = InspectLanePerson(*mainLane_, earlyExits != nullptr);
  // Flushed whether or not the person is kept, so that the tallies of rejected persons are not
  // left in the lane.
  FlushLane(*mainLane_);
  return kept;
}
QM_TRAIL("InspectPerson()", kClassName)
