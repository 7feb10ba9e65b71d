// SIRCalc: reading one person's records for the inspection.
#include <algorithm>

#include "engine/catalog/ob_calc_database.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

using namespace sir_parameters;

void SIRCalc::SetupInspection() {
  SIRPersonInspection::Settings settings;
  settings.latencyMonths = latencyMonths_;
  settings.singleOutcome = Parameter(kSingleOutcome) == 0;
  settings.exitAtSelectedEventsOnly = Parameter(kSelectedEventsOnly) != 0;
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

void SIRCalc::ReadPerson(QmFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive) try {
  personRecords_.clear();
  valueRows_.clear();
  const int32_t count = file.GetNumRecords();
  const std::unique_ptr<QmFileRecord> record = file.GetNewRecord();
  for (int32_t r = indexRecord; r <= count; ++r) {
    file.GotoRecord(r, record.get());
    recordSource_->FillFields(*record);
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
    const int32_t* selected = GetEventValueRow(recordBlock_[0]);
    const int32_t* any = GetAllEventsRow(recordBlock_[0]);
    person.selectedEvent = inRateSet && selected != nullptr && *selected != -1;
    person.rateFileEvent = inRateSet && any != nullptr && *any != -1;
    person.earlyExit = earlyExits != nullptr && earlyExits->GetIsInSet(r);
    person.alive = alive.GetIsInSet(r);
    personRecords_.push_back(person);
    valueRows_.push_back(currentValues_);
  }
  file.GotoRecord(indexRecord, record.get());
  recordSource_->FillFields(*record);
}
QM_TRAIL("ReadPerson()", kClassName)

bool SIRCalc::InspectPerson(QmFile& file, int32_t indexRecord, QmSet* rateEvents, QmSet* earlyExits, QmSet& alive) try {
  if (inspection_ == nullptr || recordSource_ == nullptr) {
    QmException::Throw("The person inspection runs only after the set-up.", kClassName);
  }
  ReadPerson(file, indexRecord, rateEvents, earlyExits, alive);
  inspection_->SetEarlyExitSearch(earlyExits != nullptr);
  return inspection_->InspectPerson(personRecords_);
}
QM_TRAIL("InspectPerson()", kClassName)
