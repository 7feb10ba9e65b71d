// The record passes of TIncCalc: the count pass over the case (or summary) files and the population pass over the
// population files. Each data file is opened through the record source, its records selected and walked once in
// batches, every selected record adding its count (1, or the Count Var value) to each entry its values reach. Where
// the statements can be tested on the records' bytes, the walk reads every record and the batch loop tests them, so
// that the file is read once; otherwise they are searched first.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/calc/calc_walk.h"
#include "engine/calc/inc_calc.h"
#include "engine/calc/inc_calc_parameters.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"

namespace {

using namespace inc_calc;

template <class... Arguments>
std::string Printed(const char* format, Arguments... arguments) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, arguments...);
  return buffer;
}

// The labels of the statement parts in progress texts.
constexpr const char* kPartLabels[] = {"Std-mil/pop/case", "Pop/case", "Case only"};

// The always-true line of a file: its first field is never -1.
std::string AlwaysTrueLine(QmFile& file) {
  const QmField& field = file.FieldGetInfo(0);
  std::string prefix;
  if (field.GetCategory() >= 0) {
    prefix = std::string(file.GetCategory(static_cast<uint16_t>(field.GetCategory() - 1)).GetCString()) + ".";
  }
  return "({" + prefix + field.GetName().GetCString() + "} != -1)\r\n";
}

bool HasField(QmFile& file, const char* name) {
  try {
    file.GetFieldNumber(name);
    return true;
  } catch (const QmFieldNotFoundException&) {
    return false;
  }
}

// The kind word of a pass in its progress texts.
const char* KindWord(TIncCalc::CountType type, int32_t dataType, bool accumulation) {
  if (type == TIncCalc::kCountStandardPopulation) {
    return "std-pop";
  }
  if (dataType == kAccountingData && (accumulation || type == TIncCalc::kCountCases)) {
    return "accounting";
  }
  return type == TIncCalc::kCountPopulations || dataType == kPopulationData ? "population" : "case";
}

}  // namespace

void TIncCalc::SetFieldNumbers(CountType type, TObCalcDatabase& source) try {
  const int16_t n = GetNumCountVars(type);
  const int32_t first = type == kCountCases ? 0 : session_.GetNumVariables() - n;
  const bool summaries = type == kCountCases && IntParameter(session_parameters::kUseSummaryFiles) != 0;
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  const std::string flags = "[" + std::string(names.flags) + "]";
  const std::string useSummaries = session_text::ValueText(session_.GetParameter(session_parameters::kUseSummaryFiles));
  for (int16_t i = 0; i < n; ++i) {
    const TSessionVar& variable = *session_.GetVariables()[static_cast<size_t>(first + i)];
    if (variable.GetOrigin() == TSessionVar::kMerged ||
        source.RegisterField(variable.GetBaseName(), &fieldSlots_[static_cast<size_t>(i)], true) >= 0) {
      continue;
    }
    const size_t position = positions_[static_cast<size_t>(first + i)];
    const std::string section = session_text::NumberedSection(names.variable, position);
    if (summaries) {
      TTextSection::RaiseInvalid(kClassName, flags, KeyOf(session_, session_parameters::kUseSummaryFiles), useSummaries,
                                 "\"false\", as the variable \"" + std::string(variable.GetName()) + "\" of section " +
                                     section + " counts the field \"" + variable.GetBaseName() +
                                     "\", which the summary files lack");
    }
    if (type == kCountPopulations) {
      RefusePopulationField(position, givenTypes_[position], variable.GetBaseName());
    }
    RefuseBaseField(kClassName, position, variable,
                    source.GetRelatedFile() != nullptr
                        ? "a field of the case files or of the file related to them, which the count reads"
                        : "a field of the case files, which the count reads (the session names no file related to "
                          "them)");
  }
  if (type == kCountPopulations || IntParameter(session_parameters::kUseSummaryFiles) != 0) {
    QmString countVar;
    session_.GetSpecialVariable(special_strings::kCountVar, countVar);
    if (source.RegisterField(countVar.GetCString(), &fieldSlots_[static_cast<size_t>(n)], true) >= 0) {
      return;
    }
    if (summaries) {
      TTextSection::RaiseInvalid(kClassName, flags, KeyOf(session_, session_parameters::kUseSummaryFiles), useSummaries,
                                 "\"false\", as the summary files lack the count field \"" +
                                     std::string(countVar.GetCString()) + "\" (" +
                                     session_text::SpecialStringKey(special_strings::kCountVar) + ")");
    }
    RefusePopulationCount();
  } else {
    currentValues_[static_cast<size_t>(n)] = 1;
  }
}
QM_TRAIL("SetFieldNumbers(CountType nCountType)", kClassName)

bool TIncCalc::IsSumPass(CountType type) const {
  const int32_t dataType = IntParameter(session_parameters::kPrimaryDataType);
  return type == kCountPopulations || dataType == kPopulationData || dataType == kAccountingData;
}

int32_t TIncCalc::CreateCounts(CountType type) try {
  const int16_t files = GetNumCountFiles(type);
  int32_t result = kNoError;
  for (int16_t i = 0; i < files && result == kNoError && IsRunning(); ++i) {
    struct BatchSelection {
      TCalc& calc;
      ~BatchSelection() { calc.EndBatchSelection(); }
    } batchSelection{*this};
    result = SelectFileRecords(type, files, i, nullptr);
    if (result == kNoError) {
      Accumulate(type, files, i);
      if (invalidRecords_ != 0) {
        result = kInvalidData;
      }
    }
  }
  // The population sums hold the whole counts: each is divided once, so that it is the one rounding of its exact
  // quotient.
  if (IsSumPass(type) && popDivisor_ != 1) {
    for (double& sum : popSums_) {
      sum /= popDivisor_;
    }
  }
  return IsRunning() ? result : kUserCancel;
}
QM_TRAIL("CreateCounts(CountType nCountType)", kClassName)

// The database selection subset of the pass, then the session's statement parts (or person selection), then first
// match: each search keeps what it finds as the file's selection. A statement that cannot run gives 50. Without
// person selection, first match, a related file or merged variables (whose passes need the selection itself), the
// statements are tested in the batch loop instead when they can be (TCalc::SelectBatchRecords), each shown as done.
int32_t TIncCalc::SelectFileRecords(CountType type, int16_t fileCount, int16_t fileIndex, QmFile* file) try {
  if (type != kCountStandardPopulation) {
    recordSource_->OpenFile(fileIndex);
    file = recordSource_->GetFile();
  }
  QmFile* related = type != kCountStandardPopulation ? SearchLink() : nullptr;
  QmFile& data = *file;
  const char* kind = KindWord(type, IntParameter(session_parameters::kPrimaryDataType), false);
  const int32_t number = fileIndex + 1;
  // A data file whose index went ends the run in its own words, which name the file.
  CheckIndexes(data);
  try {
    data.AllRecords();
    const int32_t subsetType = type == kCountCases         ? TSubset::kStdPrimary
                               : type == kCountPopulations ? TSubset::kStdSecondary
                                                           : TSubset::kStdAge;
    const int16_t parts = type == kCountCases ? 3 : type == kCountPopulations ? 2 : 1;
    std::vector<std::string> statements;
    for (int16_t part = 0; part < parts; ++part) {
      statements.push_back(GetSubsetStmt(type, part));
    }
    const auto nonEmpty = static_cast<int32_t>(
        std::count_if(statements.begin(), statements.end(), [](const std::string& s) { return !s.empty(); }));
    if (type != kCountStandardPopulation && related == nullptr && !hasMergedVars_ &&
        IntParameter(session_parameters::kSelectionType) == selection_type::kAllMatches) {
      // The statements over the data file alone, as the searches below would run them, tested in the batch loop.
      std::vector<std::string> tested;
      std::vector<std::string> titles;
      if (session_.GetNumSubsets(subsetType) > 0) {
        QmString statement;
        session_.GetSelectionStatement(subsetType, statement, false);
        tested.emplace_back(statement.GetCString());
        titles.push_back(Printed("Database selection - %s file (%d of %d)", kind, number, fileCount));
      }
      for (int16_t part = 0; part < parts; ++part) {
        if (!statements[static_cast<size_t>(part)].empty()) {
          tested.push_back(statements[static_cast<size_t>(part)]);
          titles.push_back(Printed("%s subset - %s file (%d of %d)", kPartLabels[part], kind, number, fileCount));
        }
      }
      if (tested.empty() || SelectBatchRecords(data, tested)) {
        for (const std::string& title : titles) {
          UpdateProgress(title.c_str(), 0);
          UpdateProgress(title.c_str(), 100);
          progress_->AdvanceStep();
        }
        return IsRunning() ? kNoError : kUserCancel;
      }
    }
    int32_t found = 1;
    int32_t ran = 0;
    if (session_.GetNumSubsets(subsetType) > 0) {
      QmString statement;
      session_.GetSelectionStatement(subsetType, statement, false);
      ObExecSimpleSearch(data, statement.GetCString(), progress_.get(),
                         Printed("Database selection - %s file (%d of %d)", kind, number, fileCount).c_str(), nullptr);
    }
    if (type == kCountCases && IntParameter(session_parameters::kSelectionType) == selection_type::kPerson) {
      int32_t persons = 0;
      found = ObExecExpandedSearch(data, statements[2].c_str(), progress_.get(),
                                   Printed("Subset - %s file (%d of %d)", kind, number, fileCount).c_str(), persons,
                                   related);
      ran = nonEmpty;
      if (found > 0 && data.GotoFirstRecord() == 0) {
        return kInvalidSearch;
      }
    } else {
      for (int16_t part = 0; part < parts && IsRunning() && found > 0; ++part) {
        if (statements[static_cast<size_t>(part)].empty()) {
          continue;
        }
        found = ObExecSimpleSearch(
            data, statements[static_cast<size_t>(part)].c_str(), progress_.get(),
            Printed("%s subset - %s file (%d of %d)", kPartLabels[part], kind, number, fileCount).c_str(), related);
        ++ran;
        if (found > 0 && data.GotoFirstRecord() == 0) {
          return kInvalidSearch;
        }
      }
    }
    if (found == 0 && ran < nonEmpty) {
      progress_->SetCurrentStep(static_cast<int16_t>(progress_->GetCurrentStep() + nonEmpty - ran));
    }
    found = data.GetRecordsInSelection();
    if (type == kCountCases && IntParameter(session_parameters::kSelectionType) == selection_type::kFirstMatch) {
      if (found > 0) {
        ObExecTakeFirstMatch(data, found,
                             Printed("First match subset - %s file (%d of %d)", kind, number, fileCount).c_str());
      } else {
        progress_->AdvanceStep();
      }
    }
    if (data.GetRecordsInSelection() > 0 && data.GotoFirstRecord() == 0) {
      return kInvalidSearch;
    }
  } catch (const QmFileException&) {
    // A file of the database that cannot be opened or read ends the run in its own words, which name the file.
    throw;
  } catch (const QmException&) {
    // A statement that does not parse or names an unknown field, a failed or cancelled search: the selection ends
    // here.
    return IsRunning() ? kInvalidSearch : kUserCancel;
  }
  return IsRunning() ? kNoError : kUserCancel;
}
QM_TRAIL("SelectFileRecords(...)", kClassName)

std::string TIncCalc::GetSubsetStmt(CountType type, int16_t part) const try {
  QmString statement;
  switch (part) {
    case 0: {
      session_.GetSelectionStatement(TSubset::kAge, statement, false);
      std::string text = statement.GetCString();
      if (type != kCountStandardPopulation) {
        return text;
      }
      return (text.empty() ? "" : "(" + text + ")And ") + GetStandardPopulationClause() + "\r\n";
    }
    case 1:
      session_.GetSelectionStatement(TSubset::kPrimary, statement, type == kCountPopulations);
      return statement.GetCString();
    case 2:
      session_.GetSelectionStatement(TSubset::kSecondary, statement, false);
      return statement.GetCString();
    default:
      return "";
  }
}
QM_TRAIL("GetSubsetStmt(...)", kClassName)

// "{Year} = <standard year>", then "And {<age variable>} = " with every single age of the age groups.
std::string TIncCalc::GetStandardPopulationClause() const {
  const TSessionVar& age = *session_.GetVariables().back();
  std::string clause = "{Year} = " + std::to_string(IntParameter(rate_parameters::kStandardPopulationYear)) +
                       "\r\nAnd {" + age.GetBaseName() + "} = ";
  std::string ages;
  for (int32_t g = 0; g < ageGroupCount_ && g < age.GetNumFormats(); ++g) {
    for (const grouping_ranges::ValueRange& range :
         grouping_ranges::ReadGrouping(age.GetFormat(g)->GetValue()).ranges) {
      for (int64_t a = range.first; a <= range.last; ++a) {
        ages += std::to_string(a) + ",";
      }
    }
  }
  if (!ages.empty()) {
    ages.pop_back();
  }
  return clause + ages;
}

void TIncCalc::Accumulate(CountType type, int16_t fileCount, int16_t fileIndex) try {
  const int16_t n = GetNumCountVars(type);
  const int32_t dataType = IntParameter(session_parameters::kPrimaryDataType);
  const int32_t number = fileIndex + 1;
  QmFile& file = *recordSource_->GetFile();
  CreateFormatSets(
      Printed("Setting up merged variables (%s file %d of %d)", KindWord(type, dataType, true), number, fileCount)
          .c_str(),
      n, file);
  const bool sums = IsSumPass(type);
  const std::string text = !sums
                               ? Printed("Accumulating cases (file %d of %d)", number, fileCount)
                               : Printed(dataType == kAccountingData ? "Accumulating accounting charges (file %d of %d)"
                                                                     : "Accumulating populations (file %d of %d)",
                                         number, fileCount);
  if (IsRunning()) {
    const int64_t selected = file.GetRecordsInSelection();
    const int64_t every = std::max<int64_t>(1, (selected * 4 + 99) / 100);
    UpdateProgress(text.c_str(), 0);
    int64_t reported = 0;
    const auto progress = [&](int64_t visited) {
      if (visited / every != reported / every) {
        UpdateProgress(text.c_str(), static_cast<int16_t>(visited * 100 / selected));
      }
      reported = visited;
    };
    if (sums) {
      AccumulateCells(popSums_, n, progress);
    } else {
      AccumulateCells(caseCounts_, n, progress);
    }
  }
  FreeMergedVarSets(n);
  UpdateProgress(text.c_str(), 100);
  progress_->AdvanceStep();
}
QM_TRAIL("Accumulate(...)", kClassName)

// Each record adds its count (1, or the Count Var value) to every cell its values reach. Each worker adds into a
// block of its own, integers (population sums too: their counts are whole numbers), and the blocks are added up once
// the walk is done, so every cell holds the same whatever the number of workers. The pass counts by value where it
// can (TCalc::SetAdditiveCells): its sums are whole numbers.
template <class Cell>
void TIncCalc::AccumulateCells(std::vector<Cell>& cells, int16_t n, const std::function<void(int64_t)>& progress) {
  using Block = std::conditional_t<std::is_floating_point_v<Cell>, double, int64_t>;
  const void* countTarget = &currentValues_[static_cast<size_t>(n)];
  const auto addCounts = [n, countTarget](TCalcWalk& walk, Block* counts) {
    for (int32_t count; (count = walk.Read()) > 0;) {
      if (const int32_t* values = walk.GetColumn(countTarget)) {
        walk.VisitCells(n, count, [counts, values](int32_t cell, int32_t row) { counts[cell] += values[row]; });
      } else {
        walk.VisitCells(n, count, [counts](int32_t cell, int32_t) { counts[cell] += 1; });
      }
    }
  };
  struct Additive {
    TCalc& calc;
    ~Additive() { calc.SetAdditiveCells(0); }
  } additive{*this};
  SetAdditiveCells(static_cast<int32_t>(cells.size()));
  const int32_t workers = GetBlockWorkers(static_cast<int64_t>(cells.size() * sizeof(Block)));
  std::vector<std::vector<Block>> blocks(static_cast<size_t>(workers));
  WalkSelectedRecords(
      n, workers,
      [&](TCalcWalk& walk, int32_t worker) {
        std::vector<Block>& block = blocks[static_cast<size_t>(worker)];
        if (block.empty()) {
          block.assign(static_cast<size_t>(GetVisitedCells()), 0);
        }
        addCounts(walk, block.data());
      },
      progress);
  for (const std::vector<Block>& block : blocks) {
    if (!block.empty()) {
      FoldVisitedCells<Cell, Block>(block, cells);
    }
  }
}

// The population pass counts by the population variables only: its entries are the population entries. A merged
// population variable's groups keep only the conditions on fields the population file has.
int32_t TIncCalc::SetupPops() try {
  popVarCount_ = GetNumPopVars();
  const int32_t first = session_.GetNumVariables() - popVarCount_;
  if (hasMergedVars_) {
    AdaptMergedGroups(*recordSource_->GetFile(), first);
  }
  hasMergedVars_ = false;
  for (int32_t v = first; v < session_.GetNumVariables(); ++v) {
    if (GetVar(v).IsMerged()) {
      hasMergedVars_ = true;
      hasOtherGroup_ = hasOtherGroup_ || GetVar(v).HasOtherGroup();
    }
  }
  firstVar_ = static_cast<int16_t>(first);
  popSums_.assign(static_cast<size_t>(layout_->GetPopEntryCount()), 0);
  return kNoError;
}
QM_TRAIL("SetupPops()", kClassName)

std::string TIncCalc::AdaptStatement(const char* statement, QmFile& file, bool& valid) {
  QmSearchStatement adapted(statement);
  const std::string alwaysTrue = AlwaysTrueLine(file);
  bool anyFound = false;
  valid = true;
  for (int32_t i = 0; i < adapted.GetNumLines(); ++i) {
    QmSearchLine& line = adapted.GetLine(i);
    if (HasField(file, line.GetFieldName())) {
      anyFound = true;
      continue;
    }
    QmSearchLine replacement(alwaysTrue.c_str());
    replacement.SetConjunction(line.GetConjunction());
    replacement.SetPrefix(line.GetPrefix());
    replacement.SetSuffix(line.GetSuffix());
    adapted.ReplaceLine(replacement, static_cast<int16_t>(i));
    valid = false;
  }
  return anyFound ? adapted.GetSearchStatement() : "";
}

void TIncCalc::AdaptMergedGroups(QmFile& file, int32_t firstVariable) {
  for (int32_t v = firstVariable; v < session_.GetNumVariables(); ++v) {
    TCalcVar& var = GetVar(v);
    if (!var.IsMerged()) {
      continue;
    }
    const int32_t groups = var.GetGroupCount() - (var.HasOtherGroup() ? 1 : 0);
    for (int32_t g = 0; g < groups; ++g) {
      bool valid = true;
      const std::string statement = AdaptStatement(var.GetGroupStatement(g), file, valid);
      var.SetGroupStatement(statement.c_str(), g);
      var.SetValidGroup(valid, g);
    }
  }
}
