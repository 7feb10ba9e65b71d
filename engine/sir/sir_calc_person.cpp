// SIRCalc: reading one person's records for the inspection.
#include <algorithm>
#include <cassert>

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

void SIRCalc::SetupInspection() {
  SIRPersonInspection::Settings settings;
  settings.latencyMonths = latencyMonths_;
  settings.singleOutcome = Parameter(mpsir_parameters::kMultipleOutcome) == 0;
  settings.exitAtSelectedEventsOnly = Parameter(mpsir_parameters::kExitAtEvent) != 0;
  settings.eventsAreDiagnoses = isSIRCalculation_;
  settings.caseListing = OutputType() == kCaseListingOutput;
  settings.attainedAgeInTable = calculatedVarIndex_[kAttainedAge] >= 0;
  settings.studyStart = studyStart_;
  settings.studyCutOff = studyCutOff_;
  inspection_ =
      std::make_unique<SIRPersonInspection>(settings, dates_, personTime_, exclusionCounts_, selectionCounts_);
}

bool SIRCalc::IsSamePerson() const noexcept {
  return std::equal(personIdValues_.begin(), personIdValues_.begin() + static_cast<ptrdiff_t>(personIdVars_.size()),
                    personIdTemplate_.begin());
}

void SIRCalc::ResetRecordWindow() noexcept {
  windowFile_ = nullptr;
  windowCount_ = 0;
  personRecord_.reset();
}

const uint8_t* SIRCalc::WindowRecord(CBFFile& file, int32_t r) {
  const auto length = static_cast<size_t>(file.GetRecordLength());
  if (windowFile_ != &file || r < windowFirst_ || r >= windowFirst_ + windowCount_) {
    windowFile_ = &file;
    windowFirst_ = r;
    windowCount_ = std::min(kWindowRecords, file.GetNumRecords() - r + 1);
    windowBytes_.resize(static_cast<size_t>(windowCount_) * length);
    file.ReadRecords(windowFirst_, windowCount_, windowBytes_.data());
  }
  return windowBytes_.data() + static_cast<size_t>(r - windowFirst_) * length;
}

void SIRCalc::ReadPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive) try {
  personRecords_.clear();
  numValueRows_ = 0;
  const int32_t count = file.GetNumRecords();
  if (windowFile_ != &file || personRecord_ == nullptr) {
    ResetRecordWindow();
    personRecord_ = file.GetNewRecord();
  }
  QmFileRecord& record = *personRecord_;
  for (int32_t r = indexRecord; r <= count; ++r) {
    record.SetRecordBuffer(WindowRecord(file, r));
    recordSource_->FillFields(record);
    if (r == indexRecord) {
      personIdValues_ = personIdTemplate_;
      indexRateValues_ = rateTemplate_;
    } else if (!IsSamePerson()) {
      break;
    }
    SIRInspectedRecord person;
    std::copy_n(recordBlock_.begin(), SIRInspectedRecord::kSlots, person.block.begin());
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
      const int32_t* selected = GetEventValueRow(recordBlock_[SIRInspectedRecord::kEventValue]);
      const int32_t* any = GetAllEventsRow(recordBlock_[SIRInspectedRecord::kEventValue]);
      person.selectedEvent = inRateSet && selected != nullptr && *selected != -1;
      person.rateFileEvent = inRateSet && any != nullptr && *any != -1;
    }
    person.earlyExit = earlyExits != nullptr && earlyExits->GetIsInSet(r);
    person.alive = alive.GetIsInSet(r);
    personRecords_.push_back(person);
    if (numValueRows_ == valueRows_.size()) {
      valueRows_.emplace_back();
    }
    valueRows_[numValueRows_++].assign(currentValues_.begin(), currentValues_.end());
  }
  // The index record's values in the slots again.
  record.SetRecordBuffer(WindowRecord(file, indexRecord));
  recordSource_->FillFields(record);
}
QM_TRAIL("ReadPerson()", kClassName)

const std::vector<int32_t>& SIRCalc::GetValueRow(size_t k) const {
  assert(k < numValueRows_);
  return valueRows_[k];
}

bool SIRCalc::InspectPerson(CBFFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits,
                            QmSet& alive) try {
  assert(inspection_ != nullptr && recordSource_ != nullptr);
  ReadPerson(file, indexRecord, rateEvents, earlyExits, alive);
  inspection_->SetEarlyExitSearch(earlyExits != nullptr);
  return inspection_->InspectPerson(personRecords_);
}
QM_TRAIL("InspectPerson()", kClassName)
