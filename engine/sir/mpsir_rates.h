// MPSIRRates: the referent-rate table of one MP-SIR calculation in memory. It opens the table file (a case-listing
// table written by the referent-rate export) with the rate session stored in it, matches the table's variables to
// the MP-SIR session's (with optional replacement values the MP-SIR session supplies), builds one calculation
// variable per table dimension with the event variable last (its value rows no further than its groupings name: a
// value past them has no group either way), and loads every record into one array of rates
// addressed by a cell offset: the sum over the variables of group x stride, the event group varying fastest. The
// referent rate of a cell is the table's count over its population per person-year, never its stored rate. It also
// holds the age and year bands of the table and a person's segments cut at them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/session/session.h"
#include "engine/sir/mpsir_rate_array.h"
#include "engine/sir/mpsir_rate_bands.h"

class CBFFile;
class TCalcVar;
class TSessionVar;

class MPSIRRates {
 public:
  // Reads the table of the MP-SIR session's rate file (file type 4, index 0); the session must outlive the object
  // (its "Selected Events" variable's origin is set while its calculation variable is built).
  explicit MPSIRRates(TSession& mpsirSession);
  MPSIRRates(const MPSIRRates&) = delete;
  MPSIRRates& operator=(const MPSIRRates&) = delete;
  ~MPSIRRates();

  // A value vector holds one entry per table variable: the raw value of each non-event variable as the MP-SIR
  // records code it, then the event group. True when every non-event value has a group at its variable's cursor.
  bool GetHasValidRateEntry(const int32_t* values) const;
  // The rate and zero flag of the addressed cell; -1.0 and 0 when a non-event value has no group.
  void GetRate(const int32_t* values, double& rate, uint8_t& zeroFlag) const;

  // The person's segments at the table's age and year bands, in the caller's room (MPSIRRateBands).
  const SIRSegmentList& ComputePersonCutPoints(QmTimestamp start, int16_t monthsAtStart, QmTimestamp birth,
                                               QmTimestamp end, MPSIRRateBands::PersonSegments& room) const {
    return bands_.ComputePersonCutPoints(start, monthsAtStart, birth, end, room);
  }

  const TSession& GetRateSession() const noexcept { return rateSession_; }
  const std::vector<std::string>& GetTableVarNames() const noexcept { return tableVarNames_; }
  int16_t GetNumVars() const noexcept { return numVars_; }
  TCalcVar& GetCalcVar(int16_t k) const { return *calcVars_.at(static_cast<size_t>(k)); }
  int16_t GetEventIndex() const noexcept { return eventIndex_; }
  int16_t GetAgeVarPos() const noexcept { return ageVarPos_; }
  int16_t GetYearVarPos() const noexcept { return yearVarPos_; }
  bool IsEventMerged() const noexcept { return eventMerged_; }
  bool HasSelectedEvents() const noexcept { return selectedEvents_; }
  int32_t GetNumRates() const noexcept { return numRates_; }
  const MPSIRRateBands& GetBands() const noexcept { return bands_; }

 private:
  void SetupRateFile();
  void SetupEventVarCBFArray();
  void SetupMPSirSessionEventVar();
  void SetupTimeDependentVariables();
  void SetupVarReferenceArrays(CBFFile& file);
  void SetupCohortReference();
  void SetDimFactors();
  void LoadRateFile(CBFFile& file);
  int16_t LocateTableVariable(const char* name) const;
  int16_t LocateVariable(const char* name) const;
  // The calculation variable of a table variable whose groups also take the inclusion variable's extra values.
  std::unique_ptr<TCalcVar> ReplacementCalcVar(const TSessionVar& tableVariable, const TSessionVar& inclusion);
  // The offset of the cell, or -1 when a non-event value has no group at its variable's cursor.
  int64_t CellOffset(const int32_t* values) const;

  bool eventMerged_ = false;
  bool selectedEvents_ = false;
  int32_t eventMaxValue_ = 0;
  int32_t numRates_ = 1;
  std::vector<int32_t> eventLabelValues_;
  TSession& mpsirSession_;
  std::vector<std::unique_ptr<TCalcVar>> calcVars_;
  std::unique_ptr<TCalcVar> eventCalcVar_;
  TSession rateSession_;
  std::vector<std::string> tableVarNames_;
  std::vector<int16_t> fieldNumbers_;
  int16_t countField_ = -1;
  int16_t eventIndex_ = -1;
  int16_t numVars_ = 0;
  int16_t popField_ = -1;
  int16_t ageVarPos_ = -1;
  int16_t yearVarPos_ = -1;
  MPSIRRateBands bands_;
  MPSIRRateArray rates_;
};
