// The survival case listing (survival_parameters::kCaseListing): instead of the foundation matrix, one table record per
// usable case with the case's row, column and page variables (merged ones as the index of their group, 2140000000
// outside every group), its case-listing variables copied from the case file, and the values the record pass worked
// out: "End Calc Vital Status (Adjusted)" (the outcome), "Begin Calc Age (Adjusted)", "Number of Intervals
// (Calculated)" (the stop interval) and, for statistics 5 and 7, "Cumulative Expected (Calculated)" and "Final Interval
// Expected (Lookup)" (exp[1] and exp[0] of the stop interval's work row). The records are sorted by the row, column and
// page variables; the table's information text holds the title lines, "<|", the "[OTHER]" note, "<|" and the "Case
// Exclusion Counts" report, rewritten in place (same length) with the record pass's counts at the end.
#include <cassert>
#include <cmath>
#include <string>

#include "engine/calc/case_list_table.h"
#include "engine/calc/math_helpers.h"
#include "engine/session/survival_parameters.h"
#include "engine/survival/surv_calc.h"
#include "engine/survival/surv_calc_parameters.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_file_record.h"

namespace {

using namespace surv_calc;

constexpr const char* kClassName = "SurvCalc";
constexpr int32_t kOwnFieldLimit = 10000000;

}  // namespace

// Decision on the copies: the first D - c listing variables (c the calculated ones) are copies of database fields
// and every calculated variable is a field of its own (a copy of the vital-status field could not hold outcomes 3
// and 4).
void SurvCalc::DefineCaseListFields() try {
  TCaseListTable& table = *caseListTable_;
  int16_t keys = 0;
  for (const int32_t dimension : {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn}) {
    keys = static_cast<int16_t>(keys + session_.GetNumVariablesInDimension(dimension));
  }
  int16_t m = 0;
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetDimension() > TSessionVar::kPage) {
      continue;
    }
    if (variable->GetOrigin() == TSessionVar::kMerged) {
      table.AddField(*variable, false, false, false);
      table.AddMergedField(m);
    } else {
      const int16_t number = recordSource_->GetFieldNumber(variable->GetBaseName());
      table.AddField(recordSource_->GetField(number), fieldSlots_[static_cast<size_t>(m)], variable->GetName(), 0,
                     false, 0, false);
    }
    table.AddSortField(variable->GetName(), keys);
    ++m;
  }
  const int32_t listed = session_.GetNumVariablesInDimension(TSessionVar::kCaseListing);
  int32_t calculated = 0;
  for (const auto& variable : session_.GetVariables()) {
    calculated += variable->GetOrigin() == TSessionVar::kCalculated ? 1 : 0;
  }
  listingValues_.assign(static_cast<size_t>(listed), 0);
  for (int16_t level = 0; level < listed; ++level) {
    // The session readers refuse levels that do not number the listed variables 0, 1, 2 ...
    TSessionVar* listedVariable = session_.GetVariableAt(TSessionVar::kCaseListing, level);
    assert(listedVariable != nullptr);
    TSessionVar& variable = *listedVariable;
    if (level < listed - calculated) {
      const char* name = variable.GetBaseName();
      FldVal_Struct* slot = recordSource_->GetFieldSlot(name);
      FldVal_Struct own{'\0', 'I', &listingValues_[static_cast<size_t>(level)]};
      if (slot == nullptr) {
        if (recordSource_->RegisterField(name, &own, true) < 0) {
          throw QmFieldNotFoundException(name);
        }
        slot = recordSource_->GetFieldSlot(name);
      }
      table.AddField(recordSource_->GetField(recordSource_->GetFieldNumber(name)), *slot, variable.GetName(), 0, false,
                     0, false);
    } else if (variable.GetMaxValue() < kOwnFieldLimit) {
      table.AddField(variable, false, false, false);
    } else {
      const auto decimals = static_cast<int16_t>(IntParameter(survival_parameters::kDecimalPlaces));
      table.AddField(variable.GetName(), decimals, static_cast<int32_t>(std::pow(10, decimals)), false);
    }
  }
}
QM_TRAIL("DefineCaseListFields()", kClassName)

std::string SurvCalc::CaseListInformation() const {
  std::string information;
  for (int32_t i = 0; i < session_.GetNumTitleLines(); ++i) {
    const std::string line = session_.GetTitleLine(i);
    if (!line.empty()) {
      information += (information.empty() ? "" : "~") + line;
    }
  }
  information += "<|";
  if (hasOtherGroup_) {
    information += "[OTHER] is calculated at run time.";
  }
  QmString report;
  WriteExclCounts(report);
  return information + "<|" + TCaseListTable::InformationLines(report.GetCString());
}

void SurvCalc::OpenCaseListFile() try {
  const std::string information = CaseListInformation();
  if (!caseListTable_->CreateTableFile(information.c_str(), static_cast<uint32_t>(totalSelected_), false, nullptr)) {
    QmException::Throw("Case Listing matrix size exceeds system limit.", kClassName);
  }
  caseListTable_->OpenForWriting();
  progress_->AdvanceStep();
}
QM_TRAIL("OpenCaseListFile()", kClassName)

void SurvCalc::WriteMergedFields(int32_t recordNumber) try {
  for (int32_t i = 0; i < caseListTable_->GetNumMergedFields(); ++i) {
    const int16_t field = caseListTable_->GetMergedField(i);
    const int32_t group = GetMergedGroup(field, recordNumber);
    caseListTable_->PutField(field, group >= 0 ? group : TCaseListTable::kMissingCode, false);
  }
}
QM_TRAIL("WriteMergedFields(long lRecord)", kClassName)

void SurvCalc::WriteCaseListRecord(int16_t stopInterval) try {
  TCaseListTable& table = *caseListTable_;
  const auto put = [&table](const char* name, double value) {
    if (table.HasField(name)) {
      table.PutField(name, value, false);
    }
  };
  put(survival_parameters::kOutcomeName, caseValues_[0]);
  put(survival_parameters::kAdjustedAgeName, caseValues_[5]);
  put(survival_parameters::kIntervalCountName, stopInterval);
  if (UsesExpectedRates()) {
    if (IsHakulinen()) {
      ExpandHakulinenIndividual(stopInterval);
    }
    const CohortIntervalRow& row = caseRows_[static_cast<size_t>(stopInterval)];
    put(survival_parameters::kCumulativeExpectedName, row.exp[1]);
    put(survival_parameters::kFinalExpectedName, row.exp[0]);
  }
  table.WriteRecord(false, false);
}
QM_TRAIL("WriteCaseListRecord()", kClassName)

// A case's own expected survival by the Hakulinen method from its work rows: with E, F, A, Q = exp[0] to exp[3] of
// row k, the exact form (39 = 1) solves the quadratic of the interval's expected survival p,
//   H = Q + E, O = A - Q - F - E, a = A - H / 2:  p = ((-E/2 + sqrt(E^2/4 + 4a(Q/2 + O))) / 2a)^2,
// the simplified form (39 = 2) takes p = 1 - (F + E) / (A - Q/2); p is 0 where the divisor is 0. Row s then holds
// the product of p over rows 1 to s in exp[1] and the last p in exp[0].
void SurvCalc::ExpandHakulinenIndividual(int16_t stopInterval) try {
  const bool exact = IntParameter(survival_parameters::kHeterogeneity) == 1;
  double cumulative = 1.0;
  double p = 0.0;
  for (int16_t k = 1; k <= stopInterval; ++k) {
    const CohortIntervalRow& row = caseRows_[static_cast<size_t>(k)];
    const double e = row.exp[0];
    const double f = row.exp[1];
    const double a0 = row.exp[2];
    const double q = row.exp[3];
    if (exact) {
      const double h = q + e;
      const double o = a0 - q - f - e;
      const double a = a0 - 0.5 * h;
      const double t = 2 * a;
      const double root = t == 0 ? 0.0 : (-0.5 * e + SafeSqrt(0.25 * e * e + 4 * a * (0.5 * q + o))) / t;
      p = root * root;
    } else {
      const double a = a0 - 0.5 * q;
      p = a == 0 ? 0.0 : 1 - (f + e) / a;
    }
    cumulative *= p;
  }
  CohortIntervalRow& stop = caseRows_[static_cast<size_t>(stopInterval)];
  stop.exp[1] = cumulative;
  stop.exp[0] = p;
}
QM_TRAIL("ExpandHakulinenIndividual(short nStopInterval)", kClassName)

void SurvCalc::FinishCaseList() try {
  caseListTable_->CloseForWriting();
  progress_->AdvanceStep();
  if (numCalcVars_ > 0) {
    UpdateProgress("Sorting Case Listing records", 0);
    caseListTable_->Sort(progress_.get(), false);
  }
  caseListTable_->CloseForSorting();
  QmString report;
  WriteExclCounts(report);
  caseListTable_->ReWriteTableInfo(TCaseListTable::InformationLines(report.GetCString()).c_str());
}
QM_TRAIL("FinishCaseList()", kClassName)
