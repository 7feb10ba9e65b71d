// Sessions, layouts and result matrices of the rate and frequency calculation's tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/inc_calc_footnotes.h"
#include "engine/calc/inc_calc_layout.h"
#include "engine/calc/inc_calc_results.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "library/io/qm_io.h"
#include "tests/support/io_test_support.h"

namespace inc_test {

using Formats = std::vector<std::pair<std::string, std::string>>;

// A variable with its groupings (label, value text).
inline TSessionVar Variable(const char* name, int32_t dimension, int32_t type, const Formats& formats) {
  TSessionVar variable(name, dimension, 2000, type);
  variable.SetName(name);
  for (const auto& [label, value] : formats) {
    variable.AddFormat(label.c_str(), value.c_str(), label.c_str());
  }
  return variable;
}

// n groups "G0" ... with the values 0 ... n - 1.
inline Formats Groups(int32_t n, const char* prefix = "G") {
  Formats formats;
  for (int32_t i = 0; i < n; ++i) {
    formats.emplace_back(prefix + std::to_string(i), std::to_string(i));
  }
  return formats;
}

// A session of the statistic with every level 0.05 and the variables added in the order given.
inline TSession Session(int32_t statistic, const std::vector<TSessionVar>& variables = {}) {
  TSession session(statistic);
  for (const int32_t level : {rate_parameters::kPLevelRate, rate_parameters::kPLevelApc,
                              rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc}) {
    session.SetParameter(level, 0.05);
  }
  session.SetParameter(rate_parameters::kDefaultDecimalPlaces, 2);
  for (const TSessionVar& variable : variables) {
    session.AddVariable(variable);
  }
  return session;
}

inline std::vector<int32_t> GroupCounts(const TSession& session) {
  std::vector<int32_t> counts;
  for (const auto& variable : session.GetVariables()) {
    counts.push_back(variable->GetNumFormats());
  }
  return counts;
}

class RecordingControl : public TIncRunControl {
 public:
  bool IsRunning() const override { return reportsBeforeCancel != 0; }
  void Report(const char* text, int16_t percent) override {
    reports.emplace_back(text, percent);
    if (reportsBeforeCancel > 0) {
      --reportsBeforeCancel;
    }
  }
  void AdvanceStep() override { ++steps; }

  std::vector<std::pair<std::string, int16_t>> reports;
  int32_t steps = 0;
  int32_t reportsBeforeCancel = -1;
};

// The counts of a run: cases per entry, populations per population entry, the standard population.
struct Counts {
  std::vector<int32_t> cases;
  std::vector<double> populations;
  std::vector<int64_t> standardByAge;
  std::vector<int64_t> standardDenominators;
};

// The matrix of a session's statistics over the counts, written, closed and read back.
class ResultMatrix {
 public:
  ResultMatrix(const TSession& session, const Counts& counts, int32_t memoryLimit = 512000,
               int32_t reportsBeforeCancel = -1)
      : layout(session, GroupCounts(session), 4), path_(dir_.Path("matrix")) {
    control.reportsBeforeCancel = reportsBeforeCancel;
    io_test::WriteAll(path_, "");
    layout.CreateEmptyMatrix(path_.c_str(), nullptr);
    {
      VellMatrix3 matrix;
      matrix.SetMemoryLimit(memoryLimit);
      matrix.OpenForCalc(path_.c_str());
      TIncResults results(layout, matrix, control);
      results.Fill({counts.cases, counts.populations, counts.standardByAge, counts.standardDenominators});
      results.SetFootnoteWidths();
      widths.assign(results.GetFootnoteWidths().begin(), results.GetFootnoteWidths().end());
      missingShown = results.IsMissingShown();
      populationSetToCountShown = results.IsPopulationSetToCountShown();
      apcNotTested = results.IsApcNotTested();
      footnote = IncCalcFootnote(layout, results, false);
      matrix.CloseForCalc();
    }
    QmIO file(path_.c_str(), QM_IO_READ);
    matrix_.Read(file);
  }

  VellMatrix2& Page(int32_t page) { return *matrix_.GetPage(page); }
  double Value(int32_t row, int32_t col, int32_t page = 0) { return Page(page).GetNumber(row, col); }
  uint16_t Flags(int32_t row, int32_t col, int32_t page = 0) { return Page(page).GetElementFlags(row, col); }
  VellMatrix3& Matrix() { return matrix_; }

  TIncLayout layout;
  RecordingControl control;
  std::vector<int16_t> widths;
  bool missingShown = false;
  bool populationSetToCountShown = false;
  bool apcNotTested = false;
  std::string footnote;

 private:
  io_test::TempDir dir_;
  std::string path_;
  VellMatrix3 matrix_;
};

}  // namespace inc_test
