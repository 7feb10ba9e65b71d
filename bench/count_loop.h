// The count loop of the rate and frequency calculations, shared by the benchmarks that measure against it: a
// calculation that counts every case of a generated registry database into the cells of five variables (sex, race
// or the related file's marital status, registry, 19 age groups, 30 years), through the record source's batch walk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "apps/make_database/registry_layout.h"
#include "bench/bench_size.h"
#include "bench/generated_registry.h"
#include "engine/calc/calc.h"
#include "engine/calc/calc_walk.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"

namespace count_loop {

inline constexpr int16_t kVariables = 5;
inline const int32_t kCases = bench_size::Scaled(10'000'000, 20'000);

namespace registry = synthetic_registry;

// The database of 10^7 cases the count loop and the benchmarks measured against it read, generated on first use.
inline const bench_registry::GeneratedDatabase& Database() {
  static const bench_registry::GeneratedDatabase database(kCases, 20240611);
  return database;
}

inline TSessionVar Variable(const char* name, int32_t maxValue, const std::vector<std::string>& values) {
  TSessionVar variable(name, TSessionVar::kRow, maxValue, TSessionVar::kNotSpecial);
  variable.SetName(name);
  for (const std::string& value : values) {
    variable.AddFormat(value.c_str(), value.c_str(), nullptr);
  }
  return variable;
}

inline std::vector<std::string> Codes(int32_t first, int32_t last) {
  std::vector<std::string> codes;
  for (int32_t code = first; code <= last; ++code) {
    codes.push_back(std::to_string(code));
  }
  return codes;
}

// The count session of five variables over the database's case files; with related, race gives way to the
// patients' marital status from the related patient file.
inline TSession CountSession(const bench_registry::GeneratedDatabase& database, bool related) {
  TSession session(statistic_codes::kFrequency);
  for (const std::string& file : database.CaseFiles()) {
    session.AddFile(TVellFile::kCase, file.c_str());
  }
  session.AddFile(TVellFile::kCaseHeader, database.File(registry::kCaseHeader).c_str());
  session.AddFile(TVellFile::kRelated, database.File(std::string(registry::kPatientName) + ".cbf").c_str());
  session.SetSpecialString(special_strings::kLinkVars, registry::CaseFieldName(registry::kPatientId));
  std::vector<std::string> ages;
  for (int32_t low = 0; low < 85; low += 5) {
    ages.push_back(std::to_string(low) + "-" + std::to_string(low + 4));
  }
  ages.push_back("85-110");
  session.AddVariable(Variable(registry::CaseFieldName(registry::kSex), 3, Codes(1, 2)));
  session.AddVariable(
      related ? Variable(registry::PatientFields()[registry::kPatientMaritalStatus].name, 15, {"1", "2", "3", "4", "9"})
              : Variable(registry::CaseFieldName(registry::kRace), 3, Codes(1, 3)));
  session.AddVariable(Variable(registry::CaseFieldName(registry::kRegistry), 7, Codes(1, 4)));
  session.AddVariable(Variable(registry::CaseFieldName(registry::kAgeAtDiagnosis), 255, ages));
  session.AddVariable(Variable(
      registry::CaseFieldName(registry::kYearOfDiagnosis), 255,
      Codes(registry::kFirstDiagnosisYear - registry::kYearBase, registry::kLastDiagnosisYear - registry::kYearBase)));
  return session;
}

// A calculation that counts the cases of every case file into the cells of its five variables.
class CountCalc : public TCalc {
 public:
  explicit CountCalc(const TSession& session) : TCalc(&session, nullptr) {}
  int32_t Calculate(const char*) override { return kNoError; }

  // workers 0: the one-thread loop of the calculation base; otherwise the record pass on that many worker threads,
  // each counting into cells of its own, added up at the end.
  std::vector<int64_t> Count(int32_t workers = 0) {
    TObCalcDatabase source(&session_, TObCalcDatabase::kCases);
    recordSource_ = &source;
    currentValues_.assign(kVariables, 0);
    fieldSlots_.assign(kVariables, FldVal_Struct{});
    vars_.clear();
    for (int16_t i = 0; i < kVariables; ++i) {
      TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(i)];
      vars_.push_back(std::make_unique<TCalcVar>(variable));
      fieldSlots_[static_cast<size_t>(i)] = FldVal_Struct{'\0', 'I', &currentValues_[static_cast<size_t>(i)]};
      if (source.RegisterField(variable.GetBaseName(), &fieldSlots_[static_cast<size_t>(i)], true) < 0) {
        std::abort();
      }
    }
    int32_t cells = 1;
    for (int16_t i = kVariables; i-- > 0;) {
      vars_[static_cast<size_t>(i)]->SetMultiplier(cells);
      cells *= vars_[static_cast<size_t>(i)]->GetGroupCount();
    }
    ScaleVarOffsets();
    SetNumVars(kVariables);
    std::vector<int64_t> counts(static_cast<size_t>(cells), 0);
    std::vector<std::vector<int64_t>> blocks(static_cast<size_t>(std::max(workers, 1)));
    for (int16_t file = 0; file < source.GetNumFiles(); ++file) {
      source.OpenFile(file);
      if (workers == 0) {
        CountSelectedRecords(kVariables, [&counts](int32_t cell, int32_t) { ++counts[cell]; });
        continue;
      }
      WalkSelectedRecords(
          kVariables, workers,
          [&blocks, cells](TCalcWalk& walk, int32_t worker) {
            std::vector<int64_t>& block = blocks[static_cast<size_t>(worker)];
            block.resize(static_cast<size_t>(cells), 0);
            for (int32_t read; (read = walk.Read()) > 0;) {
              walk.VisitCells(kVariables, read, [&block](int32_t cell, int32_t) { ++block[cell]; });
            }
          },
          [](int64_t) {});
    }
    for (const std::vector<int64_t>& block : blocks) {
      for (size_t c = 0; c < block.size(); ++c) {
        counts[c] += block[c];
      }
    }
    recordSource_ = nullptr;
    return counts;
  }
};

}  // namespace count_loop
