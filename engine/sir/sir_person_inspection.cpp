#include "engine/sir/sir_person_inspection.h"

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClass = "SIRCalc";
constexpr int32_t kYearBase = 1800;
constexpr int32_t kMonthsPerYear = 12;

enum Slot : size_t {
  kEventValue = 0,
  kAge = 1,
  kBeginMonth = 2,
  kBeginYear = 3,
  kEndMonth = 4,
  kEndYear = 5,
  kBirthMonth = 7,
  kBirthYear = 8,
  kExposureMonth = 9,
  kExposureYear = 10,
  kFollowUpYear = 11,
  kEventMonth = 12,
  kEventYear = 13,
};

// Day 15 of a month of a record (the year minus 1800), set year, month, day.
QmTimestamp MidMonth(int32_t month, int32_t year) {
  QmTimestamp date;
  date.SetYear(static_cast<uint16_t>(year + kYearBase));
  date.SetMonth(static_cast<uint16_t>(month));
  date.SetDay(15);
  return date;
}

bool ValidMonth(int32_t value) {
  return SIRPersonInspection::IsValidMonth(static_cast<int16_t>(value));
}
bool ValidYear(int32_t value) {
  return SIRPersonInspection::IsValidYear(static_cast<int16_t>(value));
}

}  // namespace

SIRPersonInspection::SIRPersonInspection(const Settings& settings, SIRDates& dates, SIRPersonTime& time,
                                         std::vector<int32_t>& exclusionCounts, std::vector<int32_t>& selectionCounts)
    : settings_(settings),
      dates_(dates),
      time_(time),
      exclusionCounts_(exclusionCounts),
      selectionCounts_(selectionCounts) {
  if (exclusionCounts_.size() <= kExitBeforeEntry || selectionCounts_.size() <= kMovedToExposureCount) {
    QmException::Throw("The person inspection was given too few counters.", kClass);
  }
  time_.SetLatencyExclusionMonths(settings_.latencyMonths);
}

bool SIRPersonInspection::Exclude(Exclusion counter) {
  ++exclusionCounts_[static_cast<size_t>(counter)];
  return true;
}

void SIRPersonInspection::ResetPersonVars() try {
  personYears_ = 0.0;
  ageAtStartMonths_ = 0;
  time_.SetLatencyAtStart(0);
  time_.exposureDate = time_.startDate = time_.exitDate = QmTimestamp();
  beginDate_ = eventDate_ = QmTimestamp();
  dates_.SetBirthDate(QmTimestamp());
}
QM_TRAIL("ResetPersonVars()", kClass)

void SIRPersonInspection::VerifyEndDate(SIRInspectedRecord& index) try {
  Block& block = index.block;
  const int32_t cutOffYear = settings_.studyCutOff.GetYear() - kYearBase;
  const int32_t cutOffMonth = settings_.studyCutOff.GetMonth();
  const bool cut = block[kEndYear] > cutOffYear || (block[kEndYear] == cutOffYear && block[kEndMonth] > cutOffMonth);
  if (cut) {
    block[kEndMonth] = cutOffMonth;
    block[kEndYear] = cutOffYear;
  }
  time_.exitDate = MidMonth(block[kEndMonth], block[kEndYear]);
  if (cut || block[kFollowUpYear] > cutOffYear) {
    censored_ = true;
    time_.exitDate = settings_.studyCutOff;
    vitalStatus_ = 1;
  } else {
    vitalStatus_ = index.alive ? 1 : 2;
  }
}
QM_TRAIL("VerifyEndDate()", "SirCalc")

bool SIRPersonInspection::VerifyExpStartEndBirthDates(SIRInspectedRecord& index) try {
  Block& block = index.block;
  censored_ = false;
  if (!ValidMonth(block[kExposureMonth]) || !ValidYear(block[kExposureYear])) return Exclude(kInvalidExposureDate);
  if (!ValidMonth(block[kBeginMonth]) || !ValidYear(block[kBeginYear])) return Exclude(kInvalidStartDate);
  const bool endValid = ValidMonth(block[kEndMonth]) && ValidYear(block[kEndYear]);
  if (!endValid || block[kEndYear] < block[kBeginYear] ||
      (block[kEndYear] == block[kBeginYear] && block[kEndMonth] < block[kBeginMonth])) {
    return Exclude(kInvalidLastFollowUp);
  }
  beginDate_ = MidMonth(block[kBeginMonth], block[kBeginYear]);
  time_.exposureDate = MidMonth(block[kExposureMonth], block[kExposureYear]);
  VerifyEndDate(index);
  SIRBirthFields birth{block[kAge], block[kBeginMonth], block[kBeginYear], block[kBirthMonth], block[kBirthYear]};
  const bool excluded = dates_.ComputeDateOfBirth(birth);
  block[kBirthMonth] = birth.birthMonth;
  block[kBirthYear] = birth.birthYear;
  return excluded ? Exclude(kInvalidBirthDate) : false;
}
QM_TRAIL("VerifyExpStartEndBirthDates()", "SirCalc")

bool SIRPersonInspection::VerifyDates(SIRInspectedRecord& index) try {
  if (VerifyExpStartEndBirthDates(index)) return true;
  if (SIRCompareDates(time_.exposureDate, dates_.GetBirthDate()) < 0) return Exclude(kExposureBeforeBirth);
  if (dates_.IsHistoric()) {
    if (dates_.AdjustEndDate110YrsOld(time_.exitDate)) {
      censored_ = false;
      vitalStatus_ = 1;
    }
    if (SIRDayNumber(beginDate_) > SIRDayNumber(time_.exitDate)) return Exclude(kAdjustedLastContactBeforeStart);
  }
  time_.startDate = beginDate_;
  if (SIRCompareDates(settings_.studyStart, time_.startDate) > 0) {
    time_.startDate = settings_.studyStart;
    if (SIRCompareDates(time_.startDate, time_.exitDate) > 0) return Exclude(kAdjustedStartAfterLastContact);
  }
  const bool beforeExposure = SIRCompareDates(time_.startDate, time_.exposureDate) < 0;
  time_.ComputeLatencyAdjustment();
  if (SIRCompareDates(time_.startDate, settings_.studyCutOff) > 0) return Exclude(kStartAfterCutOff);
  if (SIRCompareDates(time_.startDate, time_.exitDate) > 0) return Exclude(kLastContactWithinLatency);
  ageAtStartMonths_ = dates_.ComputeAgeInMonths(time_.startDate.GetDay(), time_.startDate.GetMonth(),
                                                time_.startDate.GetYear() - kYearBase);
  if (beforeExposure) ++selectionCounts_[kMovedToExposureCount];
  return false;
}
QM_TRAIL("VerifyDates()", kClass)

bool SIRPersonInspection::IsCurrentRecordEventDateOk(Block& block) try {
  if (!ValidMonth(block[kEventMonth]) || !ValidYear(block[kEventYear])) return !Exclude(kInvalidEventDate);
  if (!censored_ && (block[kEventYear] > index_[kEndYear] ||
                     (block[kEventYear] == index_[kEndYear] && block[kEventMonth] > index_[kEndMonth]))) {
    return !Exclude(kEventAfterLastContact);
  }
  eventDate_ = MidMonth(block[kEventMonth], block[kEventYear]);
  if (SIRCompareDates(eventDate_, beginDate_) < 0) return !Exclude(kEventBeforeBegin);
  if (SIRCompareDates(eventDate_, time_.exposureDate) < 0) {
    eventDate_ = time_.exposureDate;
    block[kEventYear] = eventDate_.GetYear() - kYearBase;
    block[kEventMonth] = eventDate_.GetMonth();
  }
  return true;
}
QM_TRAIL("IsCurrentRecordEventDateOk()", kClass)

bool SIRPersonInspection::SearchForEarlyExitRecord(const std::vector<SIRInspectedRecord>& records,
                                                   QmTimestamp& date) try {
  invalidEarlyExit_ = false;
  for (size_t d = 1; d < records.size(); ++d) {
    if (!records[d].earlyExit) continue;
    earlyExitPosition_ = static_cast<int32_t>(d) + 1;
    const Block& block = records[d].block;
    if (ValidMonth(block[kBeginMonth]) && ValidYear(block[kBeginYear])) {
      date = MidMonth(block[kBeginMonth], block[kBeginYear]);
    } else {
      invalidEarlyExit_ = true;
    }
    return true;
  }
  return false;
}
QM_TRAIL("SearchForEarlyExitRecord()", kClass)

bool SIRPersonInspection::InspectPerson(std::vector<SIRInspectedRecord>& records) try {
  if (records.empty()) QmException::Throw("A person without records was inspected.", kClass);
  const int32_t latency = settings_.latencyMonths;
  const bool single = settings_.singleOutcome;
  exitReason_ = 0;
  events_ = 0;
  examined_ = 0;
  earlyExitPosition_ = 0;
  personYears_ = 0.0;
  positions_.assign(records.size(), SIRExaminedPosition{});
  ResetPersonVars();
  time_.indexRecord = records.front().recordNumber;
  bool excluded = false;
  bool ended = false;
  bool earlyExit = false;
  size_t i = 0;  // the current record, 0 the index record
  while (i < records.size() && !excluded && !ended) {
    const auto b = static_cast<size_t>(examined_);
    SIRExaminedPosition& position = positions_[b];
    position = SIRExaminedPosition{};
    Block& block = records[i].block;
    bool earlyEnding = false;
    if (i == 0) {
      excluded = VerifyDates(records[0]);
      if (!excluded) index_ = block;
      if (!excluded && settings_.earlyExitSearch) {
        QmTimestamp found;
        if (SearchForEarlyExitRecord(records, found)) {
          if (invalidEarlyExit_) {
            excluded = Exclude(kInvalidEarlyExitDate);
          } else if (SIRCompareDates(found, time_.exitDate) < 0) {
            earlyExit = true;
            earlyExitDate_ = found;
            time_.exitDate = found;
            exitReason_ = kEarlyExitPoint;
            vitalStatus_ = 1;
          } else {
            earlyExitPosition_ = 0;
          }
        }
        if (!excluded) {
          UpdatePersonTime();
          if (earlyExit && SIRCompareDates(earlyExitDate_, time_.startDate) < 0) {
            excluded = Exclude(kExitBeforeEntry);
          } else if (personYears_ < 0.0) {
            excluded = Exclude(kLastContactWithinLatency);
          }
        }
      } else if (!excluded) {
        UpdatePersonTime();
        if (personYears_ < 0.0) excluded = Exclude(kLastContactWithinLatency);
      }
    }
    if (!excluded && (i > 0 || !settings_.eventsAreDiagnoses)) {
      bool counted = false;
      excluded = !IsCurrentRecordEventDateOk(block);
      if (!excluded) {
        const SIRInspectedRecord& record = records[i];
        bool s = single && record.selectedEvent;
        bool m = !single && record.selectedEvent;
        bool r = single && !settings_.exitAtSelectedEventsOnly && record.rateFileEvent;
        if (r && SIRCompareDates(eventDate_, time_.exitDate) > 0) r = false;
        if (s || m) {
          const int32_t u = (block[kEventYear] * kMonthsPerYear + block[kEventMonth]) -
                            (index_[kExposureYear] * kMonthsPerYear + index_[kExposureMonth]);
          if (earlyExit && SIRCompareDates(earlyExitDate_, eventDate_) < 0) {
            s = m = false;
            time_.exitDate = earlyExitDate_;
            vitalStatus_ = 1;
          }
          if (s && u < latency) excluded = Exclude(kNonIndexWithinLatency);
          if (!excluded && (s || m)) {
            counted = u >= latency && SIRCompareDates(eventDate_, time_.exitDate) <= 0 &&
                      SIRCompareDates(eventDate_, time_.startDate) >= 0 &&
                      (!earlyExit || SIRCompareDates(eventDate_, earlyExitDate_) <= 0);
          }
          if (!excluded && (earlyExit || counted || r)) {
            if (counted) {
              if (single) {
                earlyExit = false;
                exitReason_ = settings_.exitAtSelectedEventsOnly ? kEventCheckedForDisplay : kAnyEventInRateFile;
              } else if (earlyExit) {
                exitReason_ = kEarlyExitPoint;
              }
              ++events_;
              position.event = true;
              position.eventDay = SIRDayNumber(eventDate_);
            } else {
              exitReason_ = r ? kAnyEventInRateFile : kEarlyExitPoint;
            }
            int32_t ageAtEvent = 0;
            if (settings_.caseListing || settings_.attainedAgeInTable) {
              ageAtEvent = dates_.ComputeAgeInMonths(15, block[kEventMonth], block[kEventYear]);
            }
            if (settings_.caseListing) {
              if (counted) {
                position.listingAge = ageAtEvent;
                position.listingMonths = u;
              }
            } else {
              position.hasEventValues = true;
              position.ageAtEventMonths = ageAtEvent;
              position.monthsSinceExposure = u;
              position.eventYearMonths = block[kEventYear] * kMonthsPerYear;
              position.eventValue = block[kEventValue];
            }
            if ((single && counted) || earlyExit || r) {
              if (single && counted) {
                time_.exitDate = eventDate_;
                ended = true;
              }
              UpdatePersonTime();
              if (!ended) {
                if (r && earlyExit) {
                  const QmTimestamp earlier =
                      SIRCompareDates(eventDate_, earlyExitDate_) <= 0 ? eventDate_ : earlyExitDate_;
                  if (SIRCompareDates(earlier, time_.exitDate) > 0) {
                    r = earlyExit = false;
                  } else {
                    if (SIRCompareDates(earlier, time_.exitDate) < 0) vitalStatus_ = 1;
                    time_.exitDate = earlier;
                  }
                }
                if (earlyExit || r) {
                  examined_ = earlyExit ? earlyExitPosition_ : static_cast<int32_t>(i) + 1;
                  earlyEnding = true;
                  UpdatePersonTime();
                  exitReason_ = r ? kAnyEventInRateFile : kEarlyExitPoint;
                  if (settings_.caseListing) {
                    for (SIRExaminedPosition& p : positions_)
                      p.listingAge = p.listingMonths = SIRExaminedPosition::kBlank;
                  }
                  ended = true;
                  if (personYears_ < 0.0) personYears_ = 0.0;
                }
              }
            }
          }
        } else if (r) {
          exitReason_ = kAnyEventInRateFile;
          time_.exitDate = eventDate_;
          ended = true;
          UpdatePersonTime();
        } else if (earlyExit && SIRCompareDates(earlyExitDate_, eventDate_) <= 0 &&
                   static_cast<int32_t>(i) + 1 == earlyExitPosition_) {
          exitReason_ = kEarlyExitPoint;
          ended = true;
          UpdatePersonTime();
        }
      }
    }
    if (!excluded && !ended) {
      ++i;
      if (i == records.size() && exitReason_ == 0) {
        exitReason_ = censored_                      ? kEndOfStudy
                      : vitalStatus_ == 1            ? kLostToFollowUp
                      : settings_.eventsAreDiagnoses ? kDeath
                                                     : kDeathNonEvent;
      }
    }
    if (!earlyEnding) ++examined_;
  }
  return !excluded;
}
QM_TRAIL("InspectPerson()", kClass)
