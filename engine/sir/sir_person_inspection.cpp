/*
 * Decides from one person's records whether the person is excluded, when follow-up starts and
 * ends, which records count as events and why follow-up ended. InspectPerson leads: StartPerson
 * clears the state, ExcludedAtIndex checks the index record, and ExamineRecord takes the records
 * in order until one excludes the person or ends follow-up. The steps share the dates in time_,
 * the early-exit fields and index_, the index record's fields after the cut-off was applied. Where
 * the exit date moves during the examination, UpdatePersonTime has to run again.
 */
#include "engine/sir/sir_person_inspection.h"

#include <cassert>

#include "library/core/qm_exception.h"
#include "library/core/qm_year_code.h"

namespace {

constexpr const char* kClass = "SIRCalc";
constexpr int32_t kMonthsPerYear = 12;

using enum SIRInspectedRecord::Slot;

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
  // Exclude and VerifyDates index these counters without a bounds check, so their sizes are
  // asserted once here.
  assert(exclusionCounts_.size() > kExitBeforeEntry && selectionCounts_.size() > kMovedToExposureCount);
  time_.SetLatencyExclusionMonths(settings_.latencyMonths);
}

// The result is always true, so that a check can count and report an exclusion in one return;
// callers for which false means excluded negate it.
bool SIRPersonInspection::Exclude(Exclusion counter) {
  ++exclusionCounts_[static_cast<size_t>(counter)];
  return true;
}

void SIRPersonInspection::ResetPersonVars() try {
  personYears_ = 0.0;
  ageAtStartMonths_ = 0;
  time_.SetLatencyAtStart(0);
  // Empty dates keep the previous person's dates from showing through when this person is excluded
  // before they are set.
  time_.exposureDate = time_.startDate = time_.exitDate = QmTimestamp();
  beginDate_ = eventDate_ = QmTimestamp();
  dates_.SetBirthDate(QmTimestamp());
}
QM_TRAIL("ResetPersonVars()", kClass)

void SIRPersonInspection::VerifyEndDate(SIRInspectedRecord& index) try {
  Block& block = index.block;
  const int32_t cutOffYear = settings_.studyCutOff.GetYear() - kYearBase;
  const int32_t cutOffMonth = settings_.studyCutOff.GetMonth();
  // Only year and month are compared, so an end in the cut-off month itself is not cut. With a
  // cut-off in December 2010, an end in January 2011 becomes December 2010.
  const bool cut = block[kEndYear] > cutOffYear || (block[kEndYear] == cutOffYear && block[kEndMonth] > cutOffMonth);
  if (cut) {
    block[kEndMonth] = cutOffMonth;
    block[kEndYear] = cutOffYear;
  }
  time_.exitDate = MidMonth(block[kEndMonth], block[kEndYear]);
  // Follow-up known to run into a later year also censors the person, even if the end date itself
  // was not cut. The exit is then the exact cut-off date, and the status is 1, as for a living
  // person, because a later death lies outside the study.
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
  // The checks run in a fixed order and the first that fails returns, so a person with several bad
  // dates is counted under one exclusion only.
  if (!ValidMonth(block[kExposureMonth]) || !ValidYear(block[kExposureYear])) {
    return Exclude(kInvalidExposureDate);
  }
  if (!ValidMonth(block[kBeginMonth]) || !ValidYear(block[kBeginYear])) {
    return Exclude(kInvalidStartDate);
  }
  const bool endValid = ValidMonth(block[kEndMonth]) && ValidYear(block[kEndYear]);
  // An end in the same month as the start is accepted; only an earlier month is excluded.
  if (!endValid || block[kEndYear] < block[kBeginYear] ||
      (block[kEndYear] == block[kBeginYear] && block[kEndMonth] < block[kBeginMonth])) {
    return Exclude(kInvalidLastFollowUp);
  }
  beginDate_ = MidMonth(block[kBeginMonth], block[kBeginYear]);
  time_.exposureDate = MidMonth(block[kExposureMonth], block[kExposureYear]);
  // The end date is cut only now that it is known to be valid and not before the start.
  VerifyEndDate(index);
  SIRBirthFields birth{block[kAge], block[kBeginMonth], block[kBeginYear], block[kBirthMonth], block[kBirthYear]};
  const bool excluded = dates_.ComputeDateOfBirth(birth);
  // The birth month and year are written back to the record, also when the person is excluded, so
  // later readers of the block see the fields as ComputeDateOfBirth left them.
  block[kBirthMonth] = birth.birthMonth;
  block[kBirthYear] = birth.birthYear;
  return excluded ? Exclude(kInvalidBirthDate) : false;
}
QM_TRAIL("VerifyExpStartEndBirthDates()", "SirCalc")

bool SIRPersonInspection::VerifyDates(SIRInspectedRecord& index) try {
  if (VerifyExpStartEndBirthDates(index)) {
    return true;
  }
  if (SIRCompareDates(time_.exposureDate, dates_.GetBirthDate()) < 0) {
    return Exclude(kExposureBeforeBirth);
  }
  if (dates_.IsHistoric()) {
    // When the age limit sets the exit date, the cut-off no longer does. Clearing censored_ with
    // status 1 makes SetExitReasonAfterLastRecord report loss to follow-up instead of the end of
    // the study.
    if (dates_.AdjustEndDate110YrsOld(time_.exitDate)) {
      censored_ = false;
      vitalStatus_ = 1;
    }
    if (SIRDayNumber(beginDate_) > SIRDayNumber(time_.exitDate)) {
      return Exclude(kAdjustedLastContactBeforeStart);
    }
  }
  time_.startDate = beginDate_;
  // The start moves only forward: a person who began after the study start keeps the own begin
  // date.
  if (SIRCompareDates(settings_.studyStart, time_.startDate) > 0) {
    time_.startDate = settings_.studyStart;
    if (SIRCompareDates(time_.startDate, time_.exitDate) > 0) {
      return Exclude(kAdjustedStartAfterLastContact);
    }
  }
  // This is noted before the latency adjustment, which may move the start date and so hide that
  // the person began before exposure.
  const bool beforeExposure = SIRCompareDates(time_.startDate, time_.exposureDate) < 0;
  time_.ComputeLatencyAdjustment();
  if (SIRCompareDates(time_.startDate, settings_.studyCutOff) > 0) {
    return Exclude(kStartAfterCutOff);
  }
  if (SIRCompareDates(time_.startDate, time_.exitDate) > 0) {
    return Exclude(kLastContactWithinLatency);
  }
  // The age is taken at the final start date, so it has to follow all the adjustments above.
  ageAtStartMonths_ = dates_.ComputeAgeInMonths(time_.startDate.GetDay(), time_.startDate.GetMonth(),
                                                time_.startDate.GetYear() - kYearBase);
  // Counted last, so that a person excluded by one of the checks above is not counted as moved.
  if (beforeExposure) {
    ++selectionCounts_[kMovedToExposureCount];
  }
  return false;
}
QM_TRAIL("VerifyDates()", kClass)

bool SIRPersonInspection::IsCurrentRecordEventDateOk(Block& block) try {
  if (!ValidMonth(block[kEventMonth]) || !ValidYear(block[kEventYear])) {
    return !Exclude(kInvalidEventDate);
  }
  // For a censored person the index end was cut back to the cut-off, so an event after it is no
  // contradiction in the data. Such an event is left to the later comparisons with the exit date.
  if (!censored_ && (block[kEventYear] > index_[kEndYear] ||
                     (block[kEventYear] == index_[kEndYear] && block[kEventMonth] > index_[kEndMonth]))) {
    return !Exclude(kEventAfterLastContact);
  }
  eventDate_ = MidMonth(block[kEventMonth], block[kEventYear]);
  // The comparison is with the recorded begin, not the adjusted start: an event between the two
  // does not exclude the person, but ExamineOutcome will not count it.
  if (SIRCompareDates(eventDate_, beginDate_) < 0) {
    return !Exclude(kEventBeforeBegin);
  }
  // An event after the begin but before exposure is moved to the exposure date. The block changes
  // too, so that ExamineOutcome finds 0 months since exposure and not a negative number.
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
  // The search skips the index record and stops at the first record marked as an early exit, even
  // if its date is invalid; the caller then excludes the person.
  for (size_t d = 1; d < records.size(); ++d) {
    if (!records[d].earlyExit) {
      continue;
    }
    // Positions count from 1, so that 0 can stand for no early exit.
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

void SIRPersonInspection::StartPerson(int32_t indexRecord, size_t records) {
  // 0 stands for an undecided reason; SetExitReasonAfterLastRecord fills it in only if no record
  // has set one.
  exitReason_ = 0;
  events_ = 0;
  examined_ = 0;
  earlyExitPosition_ = 0;
  earlyExitPending_ = false;
  personYears_ = 0.0;
  positions_.assign(records, SIRExaminedPosition{});
  ResetPersonVars();
  time_.indexRecord = indexRecord;
}

bool SIRPersonInspection::ExcludedAtIndex(std::vector<SIRInspectedRecord>& records) try {
  if (VerifyDates(records.front())) {
    return true;
  }
  // Copied only after VerifyDates, which may have cut the end date and changed the birth fields.
  index_ = records.front().block;
  QmTimestamp found;
  if (settings_.earlyExitSearch && SearchForEarlyExitRecord(records, found)) {
    if (invalidEarlyExit_) {
      return Exclude(kInvalidEarlyExitDate);
    }
    // An early exit counts only if it comes before the exit date already found. Otherwise its
    // position is cleared and the person is followed as if there were none.
    if (SIRCompareDates(found, time_.exitDate) < 0) {
      earlyExitPending_ = true;
      earlyExitDate_ = found;
      time_.exitDate = found;
      exitReason_ = kEarlyExitPoint;
      vitalStatus_ = 1;
    } else {
      earlyExitPosition_ = 0;
    }
  }
  UpdatePersonTime();
  // Tested before the person-years, so that an exit ahead of the start is counted under its own
  // exclusion and not as a contact within the latency.
  if (earlyExitPending_ && SIRCompareDates(earlyExitDate_, time_.startDate) < 0) {
    return Exclude(kExitBeforeEntry);
  }
  if (personYears_ < 0.0) {
    return Exclude(kLastContactWithinLatency);
  }
  return false;
}
QM_TRAIL("ExcludedAtIndex()", kClass)

SIRPersonInspection::EventClass SIRPersonInspection::ClassifyEvent(const SIRInspectedRecord& record) const {
  EventClass event;
  if (record.selectedEvent) {
    event.outcome = settings_.singleOutcome ? Outcome::kSingle : Outcome::kMultiple;
  }
  // Only with a single outcome can an event outside the selection end follow-up, and then only if
  // it belongs to the rate file's events and is not after the exit date.
  event.endsFollowUp = settings_.singleOutcome && !settings_.exitAtSelectedEventsOnly && record.rateFileEvent &&
                       SIRCompareDates(eventDate_, time_.exitDate) <= 0;
  return event;
}

SIRPersonInspection::Verdict SIRPersonInspection::ExamineRecord(SIRInspectedRecord& record, size_t k) try {
  if (!IsCurrentRecordEventDateOk(record.block)) {
    return Verdict::kExcluded;
  }
  // Classifying needs eventDate_, which the date check above has just set for this record.
  const EventClass event = ClassifyEvent(record);
  if (event.outcome != Outcome::kNone) {
    return ExamineOutcome(record.block, k, event);
  }
  if (event.endsFollowUp) {
    exitReason_ = kAnyEventInRateFile;
    time_.exitDate = eventDate_;
    UpdatePersonTime();
    return Verdict::kEnded;
  }
  // Reached at the early-exit record itself when it is no outcome. The exit date needs no change,
  // as ExcludedAtIndex has already moved it.
  if (earlyExitPending_ && SIRCompareDates(earlyExitDate_, eventDate_) <= 0 &&
      static_cast<int32_t>(k) + 1 == earlyExitPosition_) {
    exitReason_ = kEarlyExitPoint;
    UpdatePersonTime();
    return Verdict::kEnded;
  }
  return Verdict::kNext;
}
QM_TRAIL("ExamineRecord()", kClass)

SIRPersonInspection::Verdict SIRPersonInspection::ExamineOutcome(const Block& block, size_t k, EventClass event) {
  const bool single = event.outcome == Outcome::kSingle;
  const int32_t latency = settings_.latencyMonths;
  // Whole calendar months, days ignored: exposure in November 1993 and an event in March 1995 give
  // 2343 - 2327 = 16.
  const int32_t months = (block[kEventYear] * kMonthsPerYear + block[kEventMonth]) -
                         (index_[kExposureYear] * kMonthsPerYear + index_[kExposureMonth]);
  // An early exit before the event ends follow-up there: the event is no outcome.
  bool outcome = true;
  if (earlyExitPending_ && SIRCompareDates(earlyExitDate_, eventDate_) < 0) {
    outcome = false;
    time_.exitDate = earlyExitDate_;
    vitalStatus_ = 1;
  }
  // With a single outcome an event within the latency excludes the whole person; with multiple
  // outcomes it is merely not counted.
  if (outcome && single && months < latency) {
    Exclude(kNonIndexWithinLatency);
    return Verdict::kExcluded;
  }
  // An event counts from the start date to the exit date, both included, and on the day of a
  // pending early exit as well.
  const bool counted = outcome && months >= latency && SIRCompareDates(eventDate_, time_.exitDate) <= 0 &&
                       SIRCompareDates(eventDate_, time_.startDate) >= 0 &&
                       (!earlyExitPending_ || SIRCompareDates(eventDate_, earlyExitDate_) <= 0);
  if (!earlyExitPending_ && !counted && !event.endsFollowUp) {
    return Verdict::kNext;
  }
  SIRExaminedPosition& position = positions_[k];
  if (counted) {
    if (single) {
      // The counted event does not lie after the early exit, so it takes over as the reason and
      // the early exit is dropped.
      earlyExitPending_ = false;
      exitReason_ = settings_.exitAtSelectedEventsOnly ? kEventCheckedForDisplay : kAnyEventInRateFile;
    } else if (earlyExitPending_) {
      exitReason_ = kEarlyExitPoint;
    }
    ++events_;
    position.event = true;
    position.eventDay = SIRDayNumber(eventDate_);
  } else {
    exitReason_ = event.endsFollowUp ? kAnyEventInRateFile : kEarlyExitPoint;
  }
  KeepEventValues(position, block, counted, months);
  if (single && counted) {
    time_.exitDate = eventDate_;
    UpdatePersonTime();
    return Verdict::kEnded;
  }
  // A counted event among multiple outcomes does not end follow-up by itself, so the next record
  // is examined.
  if (!earlyExitPending_ && !event.endsFollowUp) {
    return Verdict::kNext;
  }
  UpdatePersonTime();
  return EndAtEarlierExit(k, event.endsFollowUp);
}

void SIRPersonInspection::KeepEventValues(SIRExaminedPosition& position, const Block& block, bool counted,
                                          int32_t months) const {
  int32_t ageAtEvent = 0;
  // The age is worked out only where a listing or the table uses it, and is 0 otherwise.
  if (settings_.caseListing || settings_.attainedAgeInTable) {
    ageAtEvent = dates_.ComputeAgeInMonths(15, block[kEventMonth], block[kEventYear]);
  }
  // A case listing keeps only its own two values, and only for counted events; the event values
  // for the table stay unset.
  if (settings_.caseListing) {
    if (counted) {
      position.listingAge = ageAtEvent;
      position.listingMonths = months;
    }
    return;
  }
  position.hasEventValues = true;
  position.ageAtEventMonths = ageAtEvent;
  position.monthsSinceExposure = months;
  position.eventYearMonths = block[kEventYear] * kMonthsPerYear;
  position.eventValue = block[kEventValue];
}

SIRPersonInspection::Verdict SIRPersonInspection::EndAtEarlierExit(size_t k, bool rateTableExit) {
  if (rateTableExit && earlyExitPending_) {
    // With two possible ends the earlier one decides. If even that lies after the exit date,
    // neither applies and the examination goes on.
    const QmTimestamp earlier = SIRCompareDates(eventDate_, earlyExitDate_) <= 0 ? eventDate_ : earlyExitDate_;
    if (SIRCompareDates(earlier, time_.exitDate) > 0) {
      rateTableExit = earlyExitPending_ = false;
    } else {
      if (SIRCompareDates(earlier, time_.exitDate) < 0) {
        vitalStatus_ = 1;
      }
      time_.exitDate = earlier;
    }
  }
  if (!earlyExitPending_ && !rateTableExit) {
    return Verdict::kNext;
  }
  // An early exit counts the records up to its own position, which may lie beyond record k.
  examined_ = earlyExitPending_ ? earlyExitPosition_ : static_cast<int32_t>(k) + 1;
  UpdatePersonTime();
  exitReason_ = rateTableExit ? kAnyEventInRateFile : kEarlyExitPoint;
  if (settings_.caseListing) {
    // The listing values of all positions are blanked, also those kept for earlier records.
    for (SIRExaminedPosition& p : positions_) {
      p.listingAge = p.listingMonths = SIRExaminedPosition::kBlank;
    }
  }
  // Negative time excluded the person at the index record; here the person is already admitted, so
  // it becomes 0.
  if (personYears_ < 0.0) {
    personYears_ = 0.0;
  }
  return Verdict::kEndedEarly;
}

void SIRPersonInspection::SetExitReasonAfterLastRecord() noexcept {
  if (exitReason_ != 0) {
    return;
  }
  // censored_ is tested first because VerifyEndDate also gives censored persons status 1; the
  // other way round, the end of the study would be reported as loss to follow-up.
  exitReason_ = censored_                      ? kEndOfStudy
                : vitalStatus_ == 1            ? kLostToFollowUp
                : settings_.eventsAreDiagnoses ? kDeath
                                               : kDeathNonEvent;
}

bool SIRPersonInspection::InspectPerson(std::vector<SIRInspectedRecord>& records) try {
  assert(!records.empty());
  StartPerson(records.front().recordNumber, records.size());
  if (ExcludedAtIndex(records)) {
    examined_ = 1;
    return false;
  }
  // The index record holds an event unless the events are the diagnoses.
  for (size_t k = settings_.eventsAreDiagnoses ? 1 : 0; k < records.size(); ++k) {
    const Verdict verdict = ExamineRecord(records[k], k);
    // EndAtEarlierExit has already set examined_, so this return must come before the assignment
    // below.
    if (verdict == Verdict::kEndedEarly) {
      return true;
    }
    examined_ = static_cast<int32_t>(k) + 1;
    if (verdict != Verdict::kNext) {
      return verdict == Verdict::kEnded;
    }
  }
  // Needed when the loop does not run at all: a lone index record with diagnoses as events would
  // otherwise leave 0 records examined.
  examined_ = static_cast<int32_t>(records.size());
  SetExitReasonAfterLastRecord();
  return true;
}
QM_TRAIL("InspectPerson()", kClass)
