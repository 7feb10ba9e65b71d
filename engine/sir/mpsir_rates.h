// MPSIRRates: the referent-rate table of one MP-SIR calculation in memory. It opens the table file (a case-listing
// table written by the referent-rate export) with the rate session stored in it, matches the table's variables to
// the MP-SIR session's (with optional replacement values the MP-SIR session supplies), builds one calculation
// variable per table dimension with the event variable last, and loads every record into one array of rates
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
  bool GetHasValidRateEntry(const int32_t* values);
  // The rate and zero flag of the addressed cell; -1.0 and 0 when a non-event value has no group.
  void GetRate(const int32_t* values, double& rate, uint8_t& zeroFlag);

  const SIRSegmentList& ComputePersonCutPoints(QmTimestamp start, int16_t monthsAtStart, QmTimestamp birth,
                                               QmTimestamp end) {
    return bands_.ComputePersonCutPoints(start, monthsAtStart, birth, end);
  }

  const TSession& GetRateSession() const noexcept { return rateSession_; }
  const std::vector<std::string>& GetTableVarNames() const noexcept { return vsTableVarNames_; }
  int16_t GetNumVars() const noexcept { return iNumVars_; }
  TCalcVar& GetCalcVar(int16_t k) const { return *ppCalcVars_.at(static_cast<size_t>(k)); }
  int16_t GetEventIndex() const noexcept { return iEventIndex_; }
  int16_t GetAgeVarPos() const noexcept { return iAgeVarPos_; }
  int16_t GetYearVarPos() const noexcept { return iYearVarPos_; }
  bool IsEventMerged() const noexcept { return bEventMerged_; }
  bool HasSelectedEvents() const noexcept { return bSelectedEvents_; }
  int32_t GetNumRates() const noexcept { return lNumRates_; }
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

  bool bEventMerged_ = false;
  bool bSelectedEvents_ = false;
  int32_t lEventMaxValue_ = 0;
  int32_t lNumRates_ = 1;
  std::vector<int32_t> plEventLabelValue_;
  const int32_t* plValues_ = nullptr;
  TSession& pMPSirSession_;
  std::vector<std::unique_ptr<TCalcVar>> ppCalcVars_;
  TCalcVar* pEventCalcVar_ = nullptr;
  std::unique_ptr<TCalcVar> eventCalcVar_;
  TSession rateSession_;
  std::vector<std::string> vsTableVarNames_;
  std::vector<int16_t> viFieldNumbers_;
  int16_t iCountField_ = -1;
  int16_t iEventIndex_ = -1;
  int16_t iNumVars_ = 0;
  int16_t iPopField_ = -1;
  int16_t iAgeVarPos_ = -1;
  int16_t iYearVarPos_ = -1;
  MPSIRRateBands bands_;
  MPSIRRateArray rates_;
};
