// PrevCalc: the limited-duration prevalence calculation (session kind 5; statistics 12 Crude Prevalence, 13
// Age-adjusted Prevalence and 14 Prevalence Counts). It counts the cases diagnosed within the duration window before
// the prevalence date that are alive at that date; for each case lost to follow-up it adds the probability that the
// case is alive, from monthly Kaplan-Meier survival cohorts built out of the same cases (prev_cohorts.h), with the
// Profile method also from the cases' expected survival (prev_expected.h).
//
// A run: construction (the session copy loses its Search, Original Age and not-special Not Applicable variables, the
// age-adjustment variable moves to the end, the age-value map is read); the set-up of the calculation variables,
// their value slots, the prevalence cells, the survival cohorts, the page builders and the selection statements; the
// case files' subsets; the survival-cohort pass, the cohorts' survival and the prevalence pass (prev_calc_passes.cpp);
// the standard population and the population pass (prev_calc_populations.cpp); the result matrix, each page computed
// as it is written (prev_matrix.h, prev_cohort_matrix.h). Merged survival-cohort variables are refused.
//
// Cells: a prevalence cell is the combination of the groups of the row, column and page variables (and, for
// statistic 13, of the age-adjustment variable), the last calculation variable varying fastest. A survival cohort is
// the combination of the groups of the Cohort variables (Not Applicable dimension); cohort k owns the cells
// k x nIntervals to (k + 1) x nIntervals - 1, one per month after diagnosis.
//
// Value slots in order: one per calculation variable or Cohort variable in session order, then the special case
// values (GetNumCalcVars of them: end month, end year, vital status, diagnosis month and year, age at diagnosis, birth
// year and month, then the expected-rate variables), then one per person-identifier field.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/matrix/vell_page_calculation.h"
#include "engine/survival/prev_age_values.h"
#include "engine/survival/prev_cohorts.h"
#include "engine/survival/prev_expected.h"
#include "engine/survival/surv_exp_rates.h"

class CBFFile;
class PrevMatrix;
class QmSet;
class SurvLifeMatrix;
class SurvSumMatrix;
class VellMatrix3;

class PrevCalc : public TCalc, public VellPageCalculation {
 public:
  PrevCalc(const TSession* pSession, TCalcProgressSink* window);
  ~PrevCalc() override;

  // The set-up, the subsets, the record passes and the population pass, then the result matrix written into
  // sMatrixName: the prevalence pages, then the survival summary page and the cohorts' life pages.
  int32_t Calculate(const char* sMatrixName) override;
  VellMatrix2* GetFinalPage(uint32_t pageNumber) override;
  void GetExpandedPage(VellMatrix2& page, uint32_t pageNumber) override;

  // The case values, in this order (then the expected-rate variables from kFirstRateValue).
  static constexpr int32_t kEndMonth = 0;
  static constexpr int32_t kEndYear = 1;
  static constexpr int32_t kVitalStatus = 2;
  static constexpr int32_t kBeginMonth = 3;
  static constexpr int32_t kBeginYear = 4;
  static constexpr int32_t kAgeAtDiagnosis = 5;
  static constexpr int32_t kBirthYear = 6;
  static constexpr int32_t kBirthMonth = 7;
  static constexpr int32_t kFirstRateValue = 8;

  // The set-up stages of Calculate, with the progress and the job-step count; public for the tests of the cells and
  // cohorts.
  void Setup();

  // The special case values: 8, 9 with one expected-rate variable, else 10 plus the further ones up to the first
  // empty special string.
  int16_t GetNumCalcVars() const;

  // The case record source the passes read, its fields registered (after Setup).
  void RegisterCaseFields(TObCalcDatabase& source);
  int16_t GetAliveCode() const noexcept { return aliveCode_; }

  // The routines of the two passes for the case whose values stand in the case values, the cohort variables' values
  // and the calculation variables' values (prev_calc_cases.cpp); public for the tests of the counting rules.
  int32_t* GetCaseValues() noexcept { return caseValues_.data(); }
  int32_t* GetSurvVarValues() noexcept { return survVarOffsets_.data(); }
  int32_t* GetMatrixValues() noexcept { return currentValues_.data(); }
  // The first cohort cell of the case, -1 when it belongs to no cohort.
  int32_t GetSurvCohortIndex() const noexcept;
  // The survival-cohort pass: the case joins its cohort's life table (and expected survival with the Profile method).
  void AddSurvivalCase(int32_t firstCell);
  // The prevalence pass: the case counts as known alive, lost or dead in each prevalence cell it reaches; a lost case
  // adds its probability of being alive. After the cohorts' survival is computed (FinishCohorts).
  void AddPrevalenceCase(int32_t recordNumber);
  // Between the passes: the cohorts' interval survival and expected survival.
  void FinishCohorts();
  // The age at the prevalence date into the age variables' values.
  void SetAgeAtPrevalence();
  // Both passes over the case files with their subsets: the survival-cohort pass, the cohorts' survival, then the
  // prevalence pass (after CreateSubsets).
  void ProcessCaseFiles();
  // Each case file's records that take part: the Std Primary selection, the case selection and the multiple-primary
  // rule; a file with none gets no subset.
  void CreateSubsets();
  // The population record source with the calculation variables adapted to its files and its fields registered,
  // then the population pass (with populations only).
  void RegisterPopulationFields(TObCalcDatabase& source);
  void ProcessPopulationFiles();
  // Age-adjusted prevalence: the standard population of each age-adjustment group and of each User Age group.
  void CreateStdPops();
  const std::vector<int32_t>& GetStdPopNums() const noexcept { return stdPopNums_; }
  const std::vector<int32_t>& GetStdPopDens() const noexcept { return stdPopDens_; }
  int16_t GetPrevAge() const noexcept { return prevAge_; }
  const std::vector<int32_t>& GetLostCounts() const noexcept { return lostCount_; }
  const std::vector<int32_t>& GetDeadCounts() const noexcept { return deadCount_; }
  const std::vector<double>& GetLostSurvival() const noexcept { return lostSurv_; }
  const QmSet* GetEstLastInt() const noexcept { return estLastInt_.get(); }

  // The selection statements and the ages the Age subset admits (after Setup); the age set is empty without an Age
  // subset.
  const std::string& GetCaseSelection() const noexcept { return caseSelection_; }
  const std::string& GetPopSelection() const noexcept { return popSelection_; }
  const std::string& GetStdPopSelection() const noexcept { return stdPopSelection_; }
  const std::vector<bool>& GetAgeSet() const noexcept { return ageSet_; }
  bool GetTwoYearPop() const noexcept { return twoYearPop_; }
  // Whether the current and the previous record share every person-identifier value; false without person fields.
  bool IsSamePerson() const noexcept;

  int32_t GetNumPrevCells() const noexcept { return numPrevCells_; }
  int16_t GetNumMatrixVars() const noexcept { return numMatrixVars_; }
  int32_t GetNumCohorts() const noexcept { return numCohorts_; }
  int32_t GetNumCohortCells() const noexcept { return numCohortCells_; }
  int16_t GetNumIntervals() const noexcept { return numIntervals_; }
  int16_t GetNumAgeGroups() const noexcept { return numAgeGroups_; }
  int16_t GetNumStdAgeGroups() const noexcept { return numStdAgeGroups_; }
  int16_t GetNumPriorGroups() const noexcept { return numPriorGroups_; }
  const std::vector<int16_t>& GetPriorCuts() const noexcept { return priorCuts_; }
  int16_t GetStdAgeVar() const noexcept { return stdAgeVar_; }
  int16_t GetAgeVar() const noexcept { return ageVar_; }
  int16_t GetPriorVar() const noexcept { return priorVar_; }
  bool GetAgeAtPrev() const noexcept { return ageAtPrev_; }
  const PrevAgeValues* GetAgeValues() const noexcept { return ageValues_.get(); }
  const std::vector<std::string>& GetPatientIDFields() const noexcept { return patientIdFields_; }
  const TCalcVar& GetSurvVar(int32_t index) const { return *survVars_.at(static_cast<size_t>(index)); }
  // Null before the set-up or when the session asks for no cohort arrays.
  const PrevCohorts* GetCohorts() const noexcept { return cohorts_.get(); }
  const PrevExpectedSurvival* GetExpected() const noexcept { return expected_.get(); }
  // The per-cell arrays (empty without the standard prevalence table).
  const std::vector<int32_t>& GetAliveCounts() const noexcept { return aliveCount_; }
  const std::vector<double>& GetPopulations() const noexcept { return population_; }
  const std::vector<int32_t>& GetMinFirstInt() const noexcept { return minFirstInt_; }
  const std::vector<int32_t>& GetMinLastInt() const noexcept { return minLastInt_; }

 private:
  void Init();
  void SetupPatientIDFields();
  void SetupVarRefArrays();
  void SetupCohortReference();
  void SetupPrevCells();
  void SetupCohortCells();
  void SetDimFactors();
  void SetupSelectionArray();
  void SetupMatrix();
  void WriteOutFinalMatrix(const char* sMatrixName);
  int32_t GetNumPrevPages() const noexcept;
  int32_t GetNumPages() const noexcept;
  void SetFieldNumbers();
  void SetAliveCode();
  void SetField(int32_t specialString, int32_t caseValue, size_t slot);
  prev_dates::CaseMonths CurrentCaseMonths() const noexcept;
  void ApplyPrevAge() noexcept;
  void MarkPersonCells(int32_t cell);
  void SubsetCaseFile(int16_t fileIndex, int16_t fileCount);
  void CalculateSurvival(int16_t fileCount, int16_t fileIndex);
  // The group record sets of the merged cohort variables over the open file's selection (nothing without such a
  // variable); the groups of the record into each one's offset row; the sets freed.
  void CreateSurvFormatSets(const std::string& text, CBFFile& file);
  void SetSurvMergedVarOffsets(int32_t recordNumber);
  void FreeSurvMergedVarSets();
  void ProcessMatrixAnalysis(int16_t fileCount, int16_t fileIndex);
  // The selected records of the open data file, visit(record number) for each, with the pass's progress every
  // ceil(4 %) of the records; one job step.
  template <class Visit>
  void ForEachCase(const std::string& text, Visit&& visit) {
    UpdateProgress(text.c_str(), 0);
    const int32_t total = SelectedRecordCount();
    const int32_t every = std::max(1, (total * 4 + 99) / 100);
    int32_t read = 0;
    ForEachSelectedRecord([&](int32_t record) {
      visit(record);
      if (++read % every == 0) {
        UpdateProgress(text.c_str(), static_cast<int16_t>(static_cast<int64_t>(read) * 100 / total));
      }
    });
    UpdateProgress(text.c_str(), 100);
    progress_->AdvanceStep();
  }
  // The records in the open data file's selection.
  int32_t SelectedRecordCount() const;
  // A pass's progress text: text + " (file i of n)".
  static std::string FileText(const char* text, int16_t index, int16_t count);
  void SetupPopVarRefArrays();
  void SetPopFieldNumbers();
  void AccumulatePops(int16_t fileCount, int16_t fileIndex);
  // Whether the Age subset admits the case's age at the prevalence date (a same person's tumour keeps the age).
  bool IsAgeAdmitted(bool samePerson);
  // The case's monthly expected survival over count months from month fromMonth after diagnosis.
  void FillCaseRates(int32_t fromMonth, int32_t count, std::vector<double>& rates) const;
  double LostCaseSurvival(int32_t firstCell, const prev_dates::CaseMonths& months);
  void CalcNumJobSteps();
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(session_.GetParameter(index)); }
  bool IsCalcVariable(const TSessionVar& variable) const noexcept;

  // The session's settings.
  int32_t statistic_ = 0;
  bool stdPrevTable_ = false;
  bool detailedSurv_ = false;
  bool survSummary_ = false;
  bool survSelection_ = false;
  bool populations_ = false;
  bool allTumors_ = false;
  bool profile_ = false;
  int32_t popDivisor_ = 1;
  int16_t prevMonth_ = 0;
  int16_t prevYear_ = 0;
  int16_t durationYears_ = 0;
  int16_t numIntervals_ = 0;

  // The variables.
  int16_t numAgeGroups_ = 1;
  int16_t numStdAgeGroups_ = 1;
  int16_t numPriorGroups_ = 1;
  std::vector<int16_t> priorCuts_;
  bool ageAtPrev_ = false;
  bool priorVarPresent_ = false;
  std::unique_ptr<PrevAgeValues> ageValues_;
  int16_t numMatrixVars_ = 0;
  int16_t stdAgeVar_ = -1;
  int16_t priorVar_ = -1;
  int16_t ageVar_ = -1;
  bool popVarMerged_ = false;
  std::vector<int16_t> pageVarIndex_, colVarIndex_, rowVarIndex_;
  std::vector<int16_t> pageCalcVar_, colCalcVar_, rowCalcVar_;
  std::vector<std::unique_ptr<TCalcVar>> survVars_;
  std::vector<int32_t> survVarOffsets_;
  bool survMerged_ = false;
  bool survOther_ = false;
  std::vector<std::string> patientIdFields_;
  std::vector<int32_t> caseValues_;
  int16_t aliveCode_ = 0;
  int16_t prevAge_ = 0;
  std::vector<double> caseRates_;
  std::vector<int32_t> personId_;
  std::vector<int32_t> prevPersonId_;

  // The selections.
  std::string caseSelection_, popSelection_, stdPopSelection_;
  std::vector<bool> ageSet_;
  bool twoYearPop_ = false;
  std::vector<std::unique_ptr<QmSet>> subsets_;

  // The prevalence cells.
  int32_t numPrevCells_ = 1;
  std::vector<int32_t> aliveCount_, lostCount_, deadCount_;
  std::vector<double> lostSurv_, population_;
  std::vector<int32_t> minFirstInt_, minLastInt_;
  std::vector<int32_t> stdPopNums_, stdPopDens_;
  std::unique_ptr<QmSet> estLastInt_;
  std::unique_ptr<QmSet> personCells_;

  // The result matrix of the run (set-up to writing) and the page builders.
  VellMatrix3* matrix_ = nullptr;
  std::unique_ptr<PrevMatrix> prevMatrix_;
  std::unique_ptr<SurvSumMatrix> sumMatrix_;
  std::unique_ptr<SurvLifeMatrix> lifeMatrix_;

  // The survival cohorts.
  int32_t numCohorts_ = 0;
  int32_t numCohortCells_ = 0;
  std::unique_ptr<PrevCohorts> cohorts_;
  std::unique_ptr<PrevExpectedSurvival> expected_;
  std::unique_ptr<SurvExpRates> expRates_;
  std::unique_ptr<QmSet> personCohorts_;
};
