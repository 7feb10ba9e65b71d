/*
 * Loads a referent-rate table with its session and answers rate lookups from it. The table is
 * treated as a multidimensional array: each table variable is a TCalcVar in calcVars_, with the
 * event variable last, and a cell's offset is the sum of the variables' group numbers times their
 * multipliers. LoadRateFile adds the file's rows to the cells at those offsets, and GetRate finds
 * a cell again from codes. The constructor runs the whole load, and the setup steps depend on one
 * another's results, so their order matters.
 */
#include "engine/sir/mpsir_rates.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/case_list_header.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "engine/session/variable_values.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "MPSIRRates";

constexpr const char* kSelectedEvents = "Selected Events";
constexpr const char* kTempEventVar = "temp event var";
constexpr const char* kNoEventVariable = "Could not find Event Variable in Session.";

bool IsTableDimension(int32_t dimension) {
  return dimension == TSessionVar::kPage || dimension == TSessionVar::kRow || dimension == TSessionVar::kColumn;
}

bool EqualsCaseless(const char* left, const char* right) {
  return strcasecmp(left, right) == 0;
}

// The largest code a replacement label names, read as a grouping's values ("1-5,8" names 8), or -1.
int64_t LabelMaximum(const char* label) {
  return grouping_ranges::ReadGrouping(label).Largest().value_or(-1);
}

// The values a grouping's line holds, each once, written as a grouping's values ("0-5,8"); the line itself when it
// holds none.
std::string HeldValuesText(const std::string& line) {
  std::string text;
  for (const grouping_ranges::ValueRange& range : grouping_ranges::ReadGrouping(line.c_str()).values) {
    text += (text.empty() ? "" : ",") + std::to_string(range.first);
    // A range of one value is written as a bare number, 8 and not 8-8.
    if (range.last != range.first) {
      text += "-" + std::to_string(range.last);
    }
  }
  return text.empty() ? line : text;
}

}  // namespace

MPSIRRates::MPSIRRates(TSession& mpsirSession) : mpsirSession_(mpsirSession) {
  SetupRateFile();
}

MPSIRRates::~MPSIRRates() = default;

// The order of the steps is fixed. The event's MaxValue from the rate session goes into the
// temporary event variable, whose TCalcVar SetupVarReferenceArrays moves to the end of calcVars_.
// SetupCohortReference needs that complete list to work out the multipliers and the number of
// cells, and LoadRateFile needs both.
void MPSIRRates::SetupRateFile() try {
  CBFFile file;
  const char* path = mpsirSession_.GetFileName(TVellFile::kRate, 0);
  // A missing file name is passed on as an empty path, so it ends in the same error as a file that
  // cannot be opened.
  if (ReadCaseListMatrixHeader(path != nullptr ? path : "", rateSession_, file) != kCaseListOpened) {
    QmException::Throw("Could not open the Referent Rate File and associated session.", "MPSIRRates::SetupRateFile()");
  }
  SetupEventVarCBFArray();
  SetupMPSirSessionEventVar();
  SetupTimeDependentVariables();
  SetupVarReferenceArrays(file);
  SetupCohortReference();
  LoadRateFile(file);
  file.Close();
}
QM_TRAIL("Setup()", kClassName)

void MPSIRRates::SetupEventVarCBFArray() try {
  QmString name;
  const TSessionVar* event =
      rateSession_.GetVariable(rateSession_.GetSpecialVariable(special_strings::kMpSirEventVar, name));
  if (event == nullptr) {
    QmException::Throw("The rate session has no MP-SIR event variable.", kClassName);
  }
  eventMaxValue_ = event->GetMaxValue();
  // Indexed by the position of a format line, which is what the rows of an unmerged table hold as
  // their event. If the third line is "7", entry 2 is 7 and a row with event 2 counts for code 7.
  // A line of several values, such as "5-7", keeps -1, and LoadRateFile skips its rows.
  eventLabelValues_.assign(static_cast<size_t>(event->GetNumFormats()), -1);
  for (int32_t i = 0; i < event->GetNumFormats(); ++i) {
    // A grouping of one value: "5", or one that holds 5 alone, such as "5-<6".
    const std::vector<grouping_ranges::ValueRange> held =
        grouping_ranges::ReadGrouping(event->GetFormat(i)->GetValue()).values;
    if (held.size() == 1 && held.front().first == held.front().last) {
      eventLabelValues_[static_cast<size_t>(i)] = static_cast<int32_t>(held.front().first);
    }
  }
}
QM_TRAIL("SetupEventVarCBFArray()", kClassName)

void MPSIRRates::SetupMPSirSessionEventVar() try {
  TSessionVar* selected = nullptr;
  for (const auto& variable : mpsirSession_.GetVariables()) {
    if (IsTableDimension(variable->GetDimension()) && std::strcmp(variable->GetName(), kSelectedEvents) == 0) {
      selected = variable.get();
      break;
    }
  }
  selectedEvents_ = selected != nullptr;
  TSessionVar* event = nullptr;
  // With table type 1 and no Selected Events dimension, an event variable is accepted just in the
  // kNotApplicable dimension. Otherwise the first event variable is taken, whatever its dimension.
  const bool listing = mpsirSession_.GetParameter(mpsir_parameters::kOutputTableType) == 1 && !selectedEvents_;
  for (const auto& variable : mpsirSession_.GetVariables()) {
    if (variable->GetType() == TSessionVar::kMpSirEvent &&
        (!listing || variable->GetDimension() == TSessionVar::kNotApplicable)) {
      event = variable.get();
      break;
    }
  }
  if (event == nullptr) {
    QmException::Throw(kNoEventVariable, "MPSIRRates::SetupMPSirSessionEventVar()");
  }
  // The referent-rate table holds its rates by the groups of a merged event variable, else by the event's codes.
  QmString name;
  const TSessionVar* rateEvent =
      rateSession_.GetVariable(rateSession_.GetSpecialVariable(special_strings::kMpSirEventVar, name));
  // Both merged or both unmerged is accepted. A mix is refused because LoadRateFile would read a
  // group number as a code, or the reverse. The position found below serves to name the variable's
  // section in the error.
  if (rateEvent != nullptr &&
      (rateEvent->GetOrigin() == TSessionVar::kMerged) != (event->GetOrigin() == TSessionVar::kMerged)) {
    const auto& variables = mpsirSession_.GetVariables();
    const auto position = static_cast<size_t>(
        std::find_if(variables.begin(), variables.end(), [event](const auto& own) { return own.get() == event; }) -
        variables.begin());
    TTextSection::RaiseInvalid(
        kClassName, session_text::NumberedSection(session_text::SectionsOf(false).variable, position),
        session_text::kVariableKeys.origin, session_text::CodedValue(event->GetOrigin(), session_text::kOrigins),
        (rateEvent->GetOrigin() == TSessionVar::kMerged ? "" : "an origin other than ") +
            session_text::CodedValue(TSessionVar::kMerged, session_text::kOrigins) +
            ", as the referent-rate table's event variable \"" + rateEvent->GetName() +
            "\" is: the table holds its rates by " +
            (rateEvent->GetOrigin() == TSessionVar::kMerged ? "its groups" : "the event's codes"));
  }
  if (selectedEvents_) {
    const bool merged = event->GetOrigin() == TSessionVar::kMerged;
    // The session's own variable carries the merged origin while the TCalcVar is built from it,
    // and is set to kCalculated afterwards. SetupVarReferenceArrays later asks that TCalcVar
    // whether the event is merged.
    if (merged) {
      selected->SetOrigin(TSessionVar::kMerged);
    }
    eventCalcVar_ = std::make_unique<TCalcVar>(*selected);
    if (merged) {
      selected->SetOrigin(TSessionVar::kCalculated);
    }
  } else {
    QmSet* events = event->GetEvents();
    // With no Selected Events dimension, a stand-alone variable describes the selection. A merged
    // event keeps one format line per selected group, while the codes of an unmerged one are
    // joined into a single line and so form one group.
    TSessionVar temp(kTempEventVar, TSessionVar::kNotApplicable, eventMaxValue_, TSessionVar::kMpSirEvent);
    temp.SetName(kTempEventVar);
    temp.SetOrigin(event->GetOrigin());
    // The set counts events from 1, the format lines from 0.
    const auto isSelected = [&](int32_t j) { return events != nullptr && events->GetIsInSet(j + 1); };
    if (event->GetOrigin() == TSessionVar::kMerged) {
      for (int32_t j = 0; j < event->GetNumFormats(); ++j) {
        if (isSelected(j)) {
          temp.AddFormat(event->GetFormat(j)->GetRawLabel(), event->GetFormat(j)->GetValue(), nullptr);
        }
      }
    } else {
      // If the lines "3" and "5-7" are selected, the joined text is "3,5-7".
      std::string values;
      for (int32_t j = 0; j < event->GetNumFormats(); ++j) {
        if (!isSelected(j)) {
          continue;
        }
        if (!values.empty()) {
          values += ',';
        }
        values += event->GetFormat(j)->GetValue();
      }
      // Reached when nothing is selected and also when the variable has no event set.
      if (values.empty()) {
        QmException::ThrowFormatted("The MP-SIR event variable %s has no selected events.",
                                    "MPSIRRates::SetupMPSirSessionEventVar()", event->GetName());
      }
      // The selected events' values once each, as the session's checks read the groupings; the rows reach the
      // event variable's MaxValue, to which those checks hold its groupings.
      temp.AddFormat("All Selected Values", HeldValuesText(values).c_str(), nullptr);
      temp.SetMaxValue(std::max(temp.GetMaxValue(), event->GetMaxValue()));
    }
    eventCalcVar_ = std::make_unique<TCalcVar>(temp);
  }
}
QM_TRAIL("SetupMPSirSessionEventVar()", kClassName)

void MPSIRRates::SetupTimeDependentVariables() try {
  // The year and age variables, taken at the index LocateVariable gives: they must be table variables.
  const auto tableVariable = [&](int32_t specialString, const char* what) -> const TSessionVar* {
    QmString name;
    const TSessionVar* named = rateSession_.GetVariable(rateSession_.GetSpecialVariable(specialString, name));
    if (named == nullptr) {
      return nullptr;
    }
    const int16_t index = LocateVariable(named->GetBaseName());
    if (index < 0) {
      QmException::ThrowFormatted("The %s variable %s of the rate session is not a page, row or column variable.",
                                  kClassName, what, named->GetBaseName());
    }
    return rateSession_.GetVariables()[static_cast<size_t>(index)].get();
  };
  // A table without a year variable skips this block, and HasYearBands() then stays false. The age
  // variable is handled in the same way.
  if (const TSessionVar* year = tableVariable(special_strings::kYearVar, "year")) {
    yearVarPos_ = LocateTableVariable(year->GetBaseName());
    bands_.SetupYearCutPoints(*year);
  }
  if (const TSessionVar* age = tableVariable(special_strings::kAgeVar, "age")) {
    ageVarPos_ = LocateTableVariable(age->GetBaseName());
    bands_.SetupAgeGroups(*age, rateSession_.GetSpecialString(special_strings::kAgeVarValues));
  }
}
QM_TRAIL("SetupTimeDependentVariables()", kClassName)

int16_t MPSIRRates::LocateTableVariable(const char* name) const try {
  // Counts the page, row and column variables apart from the event base, which is the order
  // SetupVarReferenceArrays gives calcVars_, so the result also indexes the values passed to
  // GetRate. If the session lists event base, age, count and year, the year is at position 1 here
  // but at index 3 in LocateVariable.
  int16_t position = 0;
  for (const auto& variable : rateSession_.GetVariables()) {
    if (!IsTableDimension(variable->GetDimension()) || variable->GetType() == TSessionVar::kMpSirEventBase) {
      continue;
    }
    if (EqualsCaseless(variable->GetBaseName(), name)) {
      return position;
    }
    ++position;
  }
  return -1;
}
QM_TRAIL("LocateTableVariable()", kClassName)

int16_t MPSIRRates::LocateVariable(const char* name) const try {
  // Counts all variables of the session, including those that cannot match, because the result
  // indexes GetVariables().
  int16_t index = 0;
  for (const auto& variable : rateSession_.GetVariables()) {
    if (IsTableDimension(variable->GetDimension()) && variable->GetType() != TSessionVar::kMpSirEventBase &&
        EqualsCaseless(variable->GetBaseName(), name)) {
      return index;
    }
    ++index;
  }
  return -1;
}
QM_TRAIL("LocateVariable()", kClassName)

void MPSIRRates::SetupVarReferenceArrays(CBFFile& file) try {
  constexpr const char* kRaisedBy = "MPSIRRates::SetupVarReferenceArrays()";
  // This count includes the event variable, so the code below treats numVars_ - 1 as the number of
  // other variables and also as the event's index.
  numVars_ = static_cast<int16_t>(rateSession_.GetNumVariablesInDimension(TSessionVar::kPage) +
                                  rateSession_.GetNumVariablesInDimension(TSessionVar::kRow) +
                                  rateSession_.GetNumVariablesInDimension(TSessionVar::kColumn));
  calcVars_.clear();
  countField_ = -1;
  popField_ = -1;
  const TSessionVar* eventVariable = nullptr;
  int16_t eventField = -1;
  for (const auto& m : rateSession_.GetVariables()) {
    if (m->GetDimension() >= TSessionVar::kNotApplicable) {
      if (std::strcmp(m->GetName(), "Stat/Count") == 0) {
        countField_ = static_cast<int16_t>(file.GetFieldNumber(m->GetName()));
      } else if (std::strcmp(m->GetName(), "Stat/Population") == 0) {
        popField_ = static_cast<int16_t>(file.GetFieldNumber(m->GetName()));
      }
    } else if (m->GetType() == TSessionVar::kMpSirEventBase) {
      // The event is set aside and appended after the loop, wherever the session lists it, so that
      // it becomes the last dimension.
      eventVariable = m.get();
      eventField = static_cast<int16_t>(file.GetFieldNumber(m->GetName()));
    } else {
      tableVarNames_.emplace_back(m->GetBaseName());
      const TSessionVar* inclusion = nullptr;
      // The first inclusion variable with the same base name is used. Its replacement codes are
      // merged into the table variable before the TCalcVar is built.
      for (const auto& candidate : mpsirSession_.GetVariables()) {
        if (variable_values::IsRateInclusion(*candidate) &&
            std::strcmp(candidate->GetBaseName(), m->GetBaseName()) == 0) {
          inclusion = candidate.get();
          break;
        }
      }
      std::unique_ptr<TCalcVar> calcVar;
      if (inclusion != nullptr) {
        calcVar = ReplacementCalcVar(*m, *inclusion);
      } else {
        TSessionVar own(*m);
        calcVar = std::make_unique<TCalcVar>(own);
      }
      if (calcVar->IsMerged()) {
        QmException::Throw("One of the non-event variables is a merged variable.", kRaisedBy);
      }
      calcVars_.push_back(std::move(calcVar));
      fieldNumbers_.push_back(static_cast<int16_t>(file.GetFieldNumber(m->GetName())));
    }
  }
  if (countField_ == -1 || popField_ == -1) {
    QmException::Throw("Could not locate the count or population variable in the rate session.", kRaisedBy);
  }
  if (eventVariable == nullptr) {
    QmException::Throw("The rate session has no MP-SIR event variable.", kRaisedBy);
  }
  // The event is not in calcVars_ yet, hence the + 1. A second event base variable among the table
  // dimensions would also fail here, since it is counted in numVars_ but gets no TCalcVar.
  if (static_cast<int16_t>(calcVars_.size() + 1) != numVars_) {
    QmException::Throw("The rate session's table variables do not match its dimensions.", kRaisedBy);
  }
  tableVarNames_.emplace_back(eventVariable->GetName());
  // Must be read before the next line, which moves the pointer away and leaves eventCalcVar_ null.
  eventMerged_ = eventCalcVar_->IsMerged();
  calcVars_.push_back(std::move(eventCalcVar_));
  // The event has the same index in fieldNumbers_ as in calcVars_, which LoadRateFile relies on
  // when it pairs a row's values with their multipliers.
  eventIndex_ = static_cast<int16_t>(fieldNumbers_.size());
  fieldNumbers_.push_back(eventField);
  // Stands last, behind the table variables, and LoadRateFile leaves this entry out: it works the
  // rate out again from count and population.
  fieldNumbers_.push_back(static_cast<int16_t>(file.GetFieldNumber("Stat/Rate")));
}
QM_TRAIL("SetupVarReferenceArrays(CBFFile *pCaseFile)", kClassName)

std::unique_ptr<TCalcVar> MPSIRRates::ReplacementCalcVar(const TSessionVar& tableVariable,
                                                         const TSessionVar& inclusion) {
  // Builds a variable like the table's own whose format lines also hold the replacement codes. The
  // number and order of the lines stay the same, so the group numbers in the file's rows still
  // fit.
  TSessionVar replaced(tableVariable.GetBaseName(), tableVariable.GetDimension(), tableVariable.GetMaxValue(),
                       tableVariable.GetType());
  replaced.SetName(tableVariable.GetName());
  replaced.SetDimensionLevel(tableVariable.GetDimensionLevel());
  replaced.SetOrigin(tableVariable.GetOrigin());
  int32_t matches = 0;
  for (int32_t f = 0; f < tableVariable.GetNumFormats(); ++f) {
    const TVariableFormat& format = *tableVariable.GetFormat(f);
    std::string value = format.GetValue();
    for (int32_t g = 0; g < inclusion.GetNumFormats(); ++g) {
      const TVariableFormat& extra = *inclusion.GetFormat(g);
      // The groupings are compared as text, so "5" and "5-5" do not match. When the table line "5"
      // meets an inclusion line with value "5" and label "8-9", the line becomes "5,8-9" and
      // MaxValue is raised to at least 9, so codes 8 and 9 use the rates of 5.
      if (std::strcmp(extra.GetValue(), format.GetValue()) != 0) {
        continue;
      }
      value += ',';
      value += extra.GetLabel();
      replaced.SetMaxValue(
          static_cast<int32_t>(std::max<int64_t>(replaced.GetMaxValue(), LabelMaximum(extra.GetLabel()))));
      ++matches;
    }
    replaced.AddFormat(format.GetLabel(), value.c_str(), nullptr);
  }
  // An inclusion line that equals no table line leaves the count short. Going on without it would
  // leave its codes with no rate.
  if (matches != inclusion.GetNumFormats()) {
    QmException::Throw(
        "Not all the MPSIR rate replacement values could be located in the associated rate table variable.",
        "MPSIRRates::SetupVarReferenceArrays()");
  }
  return std::make_unique<TCalcVar>(replaced);
}

void MPSIRRates::SetupCohortReference() try {
  numRates_ = 1;
  // Walks from the last variable to the first, so the event gets multiplier 1 and varies fastest.
  // With 18 ages, 10 years and 5 event groups the multipliers are 50, 5 and 1 and there are 900
  // cells; age group 2, year group 3, event group 4 is cell 100 + 15 + 4 = 119.
  for (auto variable = calcVars_.rbegin(); variable != calcVars_.rend(); ++variable) {
    // The product is formed in 64 bits so that an overflow is seen before it is narrowed. A
    // variable with no groups makes it 0, which SetupRateArray refuses.
    const int64_t product = int64_t{numRates_} * (*variable)->GetGroupCount();
    if (product > INT32_MAX) {
      QmException::Throw("Calculation would require over 2 gigabytes of contiguous memory!",
                         "MPSIRRates::SetupRateArray()");
    }
    (*variable)->SetMultiplier(numRates_);
    numRates_ = static_cast<int32_t>(product);
  }
  // CellOffset adds the OffsetAt results without multiplying them, so the multipliers have to be
  // set before this step.
  for (const auto& variable : calcVars_) {
    variable->ScaleOffsets();
  }
  SetDimFactors();
}
QM_TRAIL("SetupCohortReference()", kClassName)

void MPSIRRates::SetDimFactors() try {
  // The 32-bit product needs no check of its own, because SetupCohortReference has already bounded
  // the same products by INT32_MAX. It must therefore run after that loop.
  int32_t product = 1;
  for (auto variable = calcVars_.rbegin(); variable != calcVars_.rend(); ++variable) {
    (*variable)->SetMatrixMultiplier(product);
    product *= (*variable)->GetGroupCount();
  }
}
QM_TRAIL("SetDimFactors()", kClassName)

void MPSIRRates::LoadRateFile(CBFFile& file) try {
  // For a merged event, maps a group number to its rank among the selected groups, or to -1. With
  // groups 1 and 3 of 0 to 3 selected it holds -1, 0, -1, 1.
  std::vector<int32_t> positions;
  QmSet* events = nullptr;
  if (eventMerged_) {
    const TSessionVar* event = mpsirSession_.GetVariableOfType(TSessionVar::kMpSirEvent);
    if (event == nullptr) {
      QmException::Throw(kNoEventVariable, "MPSIRRates::LoadRateFile()");
    }
    events = event->GetEvents();
    const int32_t n = events != nullptr ? events->GetNumRecords() : 0;
    int32_t next = 0;
    for (int32_t i = 0; i < n; ++i) {
      positions.push_back(events->GetIsInSet(i + 1) ? next++ : -1);
    }
  }
  rates_.SetupRateArray(numRates_);
  const bool historic = mpsirSession_.GetParameter(mpsir_parameters::kHistoricCompatibility) != 0;
  const auto eventIndex = static_cast<size_t>(eventIndex_);
  // One entry fewer than fieldNumbers_, which leaves out the Stat/Rate field at its end.
  std::vector<int32_t> values(fieldNumbers_.size() - 1);
  for (int32_t r = 1; r <= file.GetNumRecords(); ++r) {
    file.GotoRecord(r);
    const QmFileRecord& record = *file.GetCurrentRecord();
    for (size_t h = 0; h < values.size(); ++h) {
      const auto field = static_cast<uint16_t>(fieldNumbers_[h]);
      // The event field of a merged table is read as a long, the other table variables as shorts.
      values[h] = h == eventIndex && eventMerged_ ? record.GetLong(field) : record.GetShort(field);
    }
    const int32_t count = record.GetLong(static_cast<uint16_t>(countField_));
    const int32_t population = record.GetLong(static_cast<uint16_t>(popField_));
    // A negative rate could pass for the marker of an unreached cell: a count of -5 over a
    // population of 5 gives exactly -1.0.
    if (count < 0 || population < 0) {
      QmException::ThrowFormatted("Record %d of the referent-rate table holds a negative count or population.",
                                  "MPSIRRates::LoadRateFile()", r);
    }
    const double rate = MPSIRRateArray::RowRate(count, population, historic);
    // Both have to be zero. A count of 3 over a population of 0 also gives rate 0, but does not
    // set the flag.
    const bool zero = count == 0 && population == 0;
    int64_t base = 0;
    // The row already holds group numbers, so they are multiplied here directly, whereas
    // CellOffset starts from codes and goes through OffsetAt.
    for (size_t k = 0; k < eventIndex; ++k) {
      base += int64_t{values[k]} * calcVars_[k]->GetMultiplier();
    }
    if (eventMerged_) {
      const int32_t v = values[eventIndex];
      // Comes before the positions lookup, where the -1 of an unselected group would shift the
      // rate into the preceding cell.
      if (events == nullptr || !events->GetIsInSet(v + 1)) {
        continue;
      }
      // With a Selected Events dimension a group has its own cell: if groups 1 and 3 are selected,
      // group 3 goes to base + 1. Without it the selected groups share event group 0, where
      // AddRate sums their rates.
      rates_.AddRate(base + (selectedEvents_ ? positions[static_cast<size_t>(v)] : 0), rate, zero);
      continue;
    }
    const int32_t label = values[eventIndex];
    if (label < 0 || label >= static_cast<int32_t>(eventLabelValues_.size())) {
      continue;
    }
    const int32_t code = eventLabelValues_[static_cast<size_t>(label)];
    const TCalcVar& event = *calcVars_.back();
    // Skips rows of a format line that held several values, and codes beyond those the event's
    // TCalcVar covers.
    if (code == -1 || code >= event.GetValueCount()) {
      continue;
    }
    // A code can belong to several event groups, and its rate is then added to the cell of each. A
    // -1 ends the list early. The entries need no scaling because the event's multiplier is 1.
    for (const int32_t entry : event.GetRow(code)) {
      if (entry == -1) {
        break;
      }
      rates_.AddRate(base + entry, rate, zero);
    }
  }
}
QM_TRAIL("LoadRateFile()", kClassName)

bool MPSIRRates::GetHasValidRateEntry(const int32_t* values) const try { return CellOffset(values) >= 0; }
QM_TRAIL("GetHasValidRateEntry()", kClassName)

int64_t MPSIRRates::CellOffset(const int32_t* values) const {
  // Sums the offsets of the variables before the event, whose values are codes. The result is -1
  // when a code is out of range or belongs to no group, so 0 is a valid offset and callers have to
  // test for a negative one.
  int64_t offset = 0;
  for (int16_t k = 0; k + 1 < numVars_; ++k) {
    const TCalcVar& variable = *calcVars_[static_cast<size_t>(k)];
    // The range test has to precede OffsetAt, which is given the code as an index.
    if (values[k] < 0 || values[k] >= variable.GetValueCount()) {
      return -1;
    }
    const int32_t entry = variable.OffsetAt(values[k]);
    if (entry == -1) {
      return -1;
    }
    offset += entry;
  }
  return offset;
}

void MPSIRRates::GetRate(const int32_t* values, double& rate, uint8_t& zeroFlag) const try {
  // Set first, so that a combination the table does not cover returns kNoRate with a clear flag
  // and raises nothing.
  rate = MPSIRRateArray::kNoRate;
  zeroFlag = 0;
  const int64_t offset = CellOffset(values);
  if (offset < 0) {
    return;
  }
  // The last value is the event's group number, not a code, and is added as it is. It has to lie
  // below the event's group count: with 5 groups, a 7 would address group 2 of the next
  // combination.
  rates_.GetRate(offset + values[numVars_ - 1], rate, zeroFlag);
}
QM_TRAIL("GetRate()", kClassName)
