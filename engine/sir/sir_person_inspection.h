// The inspection of one person of the MP-SIR cohort: from the person's records, the index record first, it decides
// whether the person enters the analysis, when follow-up starts and ends and why, which later records are counted
// events, and the person-years. Every reason to drop a person is counted for the cohort selection report. The
// calculation reads the person's records once, tests each against the event tables and record sets, and hands them
// over here; the inspection needs no file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "engine/sir/sir_dates.h"
#include "engine/sir/sir_person_time.h"
#include "library/core/qm_timestamp.h"

// One record of the person: its field values in the block, by slot; years are the calendar year minus 1800.
struct SIRInspectedRecord {
  enum Slot : size_t {
    kEventValue = 0,
    kAge = 1,  // in years, at the begin date
    kBeginMonth = 2,
    kBeginYear = 3,
    kEndMonth = 4,  // of the last contact
    kEndYear = 5,
    kVitalStatus = 6,
    kBirthMonth = 7,
    kBirthYear = 8,
    kExposureMonth = 9,
    kExposureYear = 10,
    kFollowUpYear = 11,
    kEventMonth = 12,
    kEventYear = 13,
    kSlots = 14,
  };
  std::array<int32_t, kSlots> block{};
  int32_t recordNumber = 0;
  bool selectedEvent = false;  // an event of interest (in the rate-table event set when there is one)
  bool rateFileEvent = false;  // any event of the referent-rate table (same set)
  bool earlyExit = false;      // in the early-exit set
  bool alive = false;          // in the alive set of the pass
};

// What the inspection found at one examined position (0 the index record).
struct SIRExaminedPosition {
  static constexpr double kBlank = 2140000000.0;
  bool event = false;
  int32_t eventDay = 0;
  // The event's own time values, which replace the record's values in its cell: set for an event or an exit event.
  bool hasEventValues = false;
  int32_t monthsSinceExposure = 0;
  int32_t ageAtEventMonths = 0;
  int32_t eventYearMonths = 0;
  int32_t eventValue = 0;
  // The case listing's "Age at Event in Months (Calculated)" and "Months Since Index (Calculated)".
  double listingAge = kBlank;
  double listingMonths = kBlank;
};

class SIRPersonInspection {
 public:
  // Exit reasons.
  enum ExitReason : int16_t {
    kLostToFollowUp = 1,
    kDeath = 2,
    kEndOfStudy = 3,
    kEventCheckedForDisplay = 4,
    kAnyEventInRateFile = 5,
    kEarlyExitPoint = 6,
    kDeathNonEvent = 7,
  };
  // Exclusion counters (of the cohort selection report) and the selection count of persons moved to exposure.
  enum Exclusion : int32_t {
    kInvalidExposureDate = 0,
    kInvalidStartDate = 1,
    kInvalidLastFollowUp = 2,
    kInvalidBirthDate = 3,
    kInvalidEarlyExitDate = 4,
    kExposureBeforeBirth = 5,
    kAdjustedLastContactBeforeStart = 6,
    kAdjustedStartAfterLastContact = 7,
    kStartAfterCutOff = 8,
    kLastContactWithinLatency = 10,
    kInvalidEventDate = 11,
    kEventBeforeBegin = 12,
    kEventAfterLastContact = 13,
    kNonIndexWithinLatency = 14,
    kExitBeforeEntry = 15,
  };
  static constexpr int32_t kMovedToExposureCount = 15;

  struct Settings {
    int16_t latencyMonths = 0;
    bool singleOutcome = true;
    bool exitAtSelectedEventsOnly = false;  // mpsir_parameters::kExitAtEvent
    bool eventsAreDiagnoses = false;        // the event year is the begin year
    bool caseListing = false;
    bool attainedAgeInTable = false;
    bool earlyExitSearch = false;  // an early-exit set was given
    QmTimestamp studyStart;
    QmTimestamp studyCutOff;
  };

  // The counters live in the calculation; they must hold 17 exclusion and 21 selection counts.
  SIRPersonInspection(const Settings& settings, SIRDates& dates, SIRPersonTime& time,
                      std::vector<int32_t>& exclusionCounts, std::vector<int32_t>& selectionCounts);

  // Inspects the person whose records are given (at least one), the index record first; the records may be changed (an
  // end past the cut-off, an imputed birth year, an event moved to the exposure date). True when the person is kept.
  bool InspectPerson(std::vector<SIRInspectedRecord>& records);
  // Whether the pass gives an early-exit set.
  void SetEarlyExitSearch(bool on) noexcept { settings_.earlyExitSearch = on; }

  double GetPersonYears() const noexcept { return personYears_; }
  int16_t GetExitReason() const noexcept { return exitReason_; }
  int16_t GetNumEvents() const noexcept { return events_; }
  // The examined positions, index record first.
  int32_t GetNumExamined() const noexcept { return examined_; }
  const SIRExaminedPosition& GetPosition(int32_t position) const {
    return positions_.at(static_cast<size_t>(position));
  }
  bool IsCensored() const noexcept { return censored_; }
  int16_t GetVitalStatusAtExit() const noexcept { return vitalStatus_; }
  int32_t GetAgeAtStartMonths() const noexcept { return ageAtStartMonths_; }
  // 1-based position of the early-exit record kept, 0 for none.
  int32_t GetEarlyExitPosition() const noexcept { return earlyExitPosition_; }
  static bool IsValidMonth(int16_t month) noexcept { return month >= 1 && month <= 12; }
  static bool IsValidYear(int16_t year) noexcept { return year >= 1 && year <= 250; }

 private:
  using Block = std::array<int32_t, SIRInspectedRecord::kSlots>;

  // What a record's event is to the follow-up: an outcome of interest (counted; in single-outcome mode the
  // counted one ends follow-up, in multiple-outcome mode each is counted), and whether, as an event of the
  // referent-rate table within follow-up, it ends follow-up (single-outcome mode only).
  enum class Outcome : uint8_t { kNone, kSingle, kMultiple };
  struct EventClass {
    Outcome outcome = Outcome::kNone;
    bool endsFollowUp = false;
  };
  // What the examination of one record decides.
  enum class Verdict : uint8_t {
    kNext,        // go on to the next record
    kExcluded,    // the person is dropped
    kEnded,       // follow-up ends at this record
    kEndedEarly,  // follow-up ends at an early exit or a rate-table event: the examined count is set
  };

  void StartPerson(int32_t indexRecord, size_t records);
  void ResetPersonVars();
  // The index checks: the dates of the index record and the early exit. True when the person is excluded.
  bool ExcludedAtIndex(std::vector<SIRInspectedRecord>& records);
  bool VerifyDates(SIRInspectedRecord& index);
  bool VerifyExpStartEndBirthDates(SIRInspectedRecord& index);
  void VerifyEndDate(SIRInspectedRecord& index);
  bool SearchForEarlyExitRecord(const std::vector<SIRInspectedRecord>& records, QmTimestamp& date);
  // The event classification of the record at position k.
  Verdict ExamineRecord(SIRInspectedRecord& record, size_t k);
  bool IsCurrentRecordEventDateOk(Block& block);
  EventClass ClassifyEvent(const SIRInspectedRecord& record) const;
  Verdict ExamineOutcome(const Block& block, size_t k, EventClass event);
  void KeepEventValues(SIRExaminedPosition& position, const Block& block, bool counted, int32_t months) const;
  // The exit: at the earlier of an early exit and a rate-table event, or after the last record.
  Verdict EndAtEarlierExit(size_t k, bool rateTableExit);
  void SetExitReasonAfterLastRecord() noexcept;
  bool Exclude(Exclusion counter);
  void UpdatePersonTime() { personYears_ = time_.ComputePersonTime(dates_); }

  Settings settings_;
  SIRDates& dates_;
  SIRPersonTime& time_;
  std::vector<int32_t>& exclusionCounts_;
  std::vector<int32_t>& selectionCounts_;

  Block index_{};
  QmTimestamp beginDate_;
  QmTimestamp eventDate_;
  QmTimestamp earlyExitDate_;
  double personYears_ = 0.0;
  int32_t ageAtStartMonths_ = 0;
  int16_t exitReason_ = 0;
  int16_t events_ = 0;
  int32_t examined_ = 0;
  bool censored_ = false;
  bool invalidEarlyExit_ = false;
  bool earlyExitPending_ = false;  // an early exit before the end of follow-up was found and not yet passed
  int16_t vitalStatus_ = 0;
  int32_t earlyExitPosition_ = 0;
  std::vector<SIRExaminedPosition> positions_;
};
