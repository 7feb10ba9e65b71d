// TIncCalc: the local calculation of rate sessions (statistic codes 1 to 4: crude rates, age-adjusted rates, crude
// trends, age-adjusted trends) and frequency sessions (statistic code 0), run on a job's worker thread:
//
//   TIncCalc calc(&session, window);          // on the GUI thread: the session is copied and reshaped
//   int32_t code = calc.Calculate(fileName);  // on the worker thread; calc.Cancel() from the GUI thread stops it
//
// Calculate writes the result matrix (VellMatrix3, opened by the caller from fileName) and returns a result code:
// 0, 11, 50 (a selection that cannot run), 51 (a record outside a variable's values), 55 (cancelled) or 56 (a
// variable or count field missing from a data file); GetErrorText gives its text. A table too large and a statistic
// that cannot be computed (no standard population, a trend variable without ranges) raise a library exception.
//
// The run: set-up (inc_calc.cpp; the count table's shape is TIncLayout's: the record sources of the passes opened and
// the fields they read registered, and the standard population of age-adjusted statistics,
// inc_calc_standard_population.cpp), the count pass over the case or summary files and for rates the population pass
// over the population files (inc_calc_passes.cpp), the empty matrix, its statistics (TIncResults) and the title and
// footnote text (inc_calc_footnotes.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/inc_calc_layout.h"

class QmFile;
class QmString;
class TIncResults;
class VellMatrix3;

class TIncCalc : public TCalc {
 public:
  // A merged group's statement with the lines on fields the file lacks made always true (the group is then not
  // valid); empty when no line's field is in the file.
  static std::string AdaptStatement(const char* statement, QmFile& file, bool& valid);
  // Whether a run of the session has a population pass (every statistic but a frequency), and whether it reads the
  // standard population to adjust for age.
  static bool ReadsPopulations(const TSession& session);
  static bool ReadsStandardPopulation(const TSession& session);
  // The record passes.
  enum CountType : int16_t { kCountCases = 0, kCountPopulations = 1, kCountStandardPopulation = 2 };

  TIncCalc(const TSession* session, TCalcProgressSink* window);
  ~TIncCalc() override;

  int32_t Calculate(const char* tempMatrixName) override;
  // The text of a result code ("ERROR:  Unknown Type - # %d" for a code without one), into text and returned.
  static const char* GetErrorText(int32_t code, QmString& text) { return GetIncCalcErrorText(code, text); }

  // The session's data files read by a pass, its variables with a special type, and the variables a pass counts by.
  int16_t GetNumCountFiles(CountType type) const;
  int16_t GetNumPopVars() const;
  int16_t GetNumCountVars(CountType type) const;
  // The selection statement of part p of a pass (part 0 of the standard population holds its year-and-age clause).
  std::string GetSubsetStmt(CountType type, int16_t part) const;

  // The shape of the last run's table (null before a run).
  const TIncLayout* GetLayout() const noexcept { return layout_.get(); }
  uint16_t GetAgeGroupCount() const noexcept { return ageGroupCount_; }

 private:
  // Set-up and the run (inc_calc.cpp).
  void CheckAgeAdjustment(bool hasAgeVariable) const;
  void PrepareRun() override;
  void Setup();
  void CalcNumJobSteps(bool hasMergedVariable, bool hasMergedPopulationVariable);
  int32_t RunPasses();
  int32_t SetupMatrix();
  void FillMatrix();
  bool IsRateStatistic() const;
  int32_t IntParameter(int32_t index) const { return static_cast<int32_t>(session_.GetParameter(index)); }
  void FreeArrays() noexcept;

  // The record passes (inc_calc_passes.cpp). The fields a pass reads registered with its record source: the base
  // field of each variable it counts by that is not merged, and the count field (none for cases counted one by one);
  // a field the source lacks is refused naming the key that makes the pass read it.
  void SetFieldNumbers(CountType type, TObCalcDatabase& source);
  int32_t CreateCounts(CountType type);
  int32_t SelectFileRecords(CountType type, int16_t fileCount, int16_t fileIndex, QmFile* file);
  void Accumulate(CountType type, int16_t fileCount, int16_t fileIndex);
  template <class Cell>
  void AccumulateCells(std::vector<Cell>& cells, int16_t n, const std::function<void(int64_t)>& progress);
  // Whether a pass adds up counts into population sums rather than counting cases.
  bool IsSumPass(CountType type) const;
  int32_t SetupPops();
  std::string GetStandardPopulationClause() const;
  // The group statements of the merged variables from the first variable on, adapted to the file.
  void AdaptMergedGroups(QmFile& file, int32_t firstVariable);

  // The standard population (inc_calc_standard_population.cpp); SetupStandardPopulation refuses one that cannot be
  // read for the age groups, or holds none of their ages.
  void SetupStandardPopulation();
  int32_t SetupStdMils(TObCalcDatabase& source);
  void CreateStdMilNums(const std::vector<int64_t>& table);
  void CreateStdMilDenoms(const std::vector<int64_t>& table, QmFile& file);
  // A merged User Age variable's denominators: each group's selection of the standard population file.
  void CreateMergedStdMilDenoms(const TCalcVar& userAge, QmFile& file);

  std::unique_ptr<TIncLayout> layout_;
  // The position of each variable of the calculation's session in the session it was given, and the type of each
  // variable of that session, for refusals.
  std::vector<size_t> positions_;
  std::vector<int32_t> givenTypes_;
  std::string matrixName_;
  std::vector<int32_t> caseCounts_;
  std::vector<double> popSums_;
  std::vector<int64_t> stdPopDenominators_;
  std::vector<int64_t> stdPopByAge_;
  uint16_t ageGroupCount_ = 0;
  int16_t popVarCount_ = 0;
  int32_t popDivisor_ = 1;
};
