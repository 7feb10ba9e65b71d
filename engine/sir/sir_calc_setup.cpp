// The set-up of the MP-SIR calculation's structures: person-ID fields, the event-value tables, the calculation and
// calculated variables with their cut points, the per-cell arrays, the frequency-only structures, the number
// filters and the fields the record source delivers.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/calc/value_rows.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_format.h"
#include "engine/session/variable_values.h"
#include "engine/sir/mpsir_rates.h"
#include "engine/sir/sir_calc.h"
#include "engine/sir/sir_calc_parameters.h"
#include "engine/sir/sir_events_of_interest.h"
#include "engine/sir/sir_freq_matrix.h"
#include "engine/sir/sir_oe_matrix.h"
#include "engine/sir/sir_time_groups.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_set.h"

using namespace sir_parameters;

namespace {

// The limit is tested against four bytes per cell with >=, so a table may have at most 536,870,911
// cells (2,147,483,644 bytes); one cell more is refused.
constexpr int64_t kMostBytes = 2147483647;
constexpr const char* kTooLarge = "Calculation would require over 2 gigabytes of contiguous memory!";

// Calculated variables are recognised by their exact, case-sensitive name, so the literals passed
// here must match the session's spelling.
bool IsNamed(const TSessionVar& variable, const char* name) {
  return std::strcmp(variable.GetName(), name) == 0;
}

// Which of the three dimension lists a table dimension belongs to (page, row, column), or -1.
int32_t ListOf(int32_t output, int32_t dimension) {
  // Frequency output reads the alternate dimension codes and other outputs the plain ones, so one
  // code can be in the table for one output and outside it for another. The result also indexes
  // dimensions_, which is why callers check for -1 or select variables in the table first.
  const bool frequency = output == SIRCalc::kFrequencyOutput;
  if (dimension == (frequency ? TSessionVar::kAltPage : TSessionVar::kPage)) {
    return 0;
  }
  if (dimension == (frequency ? TSessionVar::kAltRow : TSessionVar::kRow)) {
    return 1;
  }
  if (dimension == (frequency ? TSessionVar::kAltColumn : TSessionVar::kColumn)) {
    return 2;
  }
  return -1;
}

// Replaces the whole array with zero-valued elements, so a repeated set-up starts from clean
// counts. A failed allocation becomes a QmException carrying the text for that array, which the
// callers' error path understands.
template <class T>
void Allocate(std::vector<T>& array, int64_t cells, const char* failure) {
  try {
    array.assign(static_cast<size_t>(cells), T{});
  } catch (const std::bad_alloc&) {
    QmException::Throw(failure, "Setup");
  }
}

}  // namespace

// Splits the session's '~'-separated list into names. "A~B" gives A and B, and an empty string
// gives no names. Since start may equal the length, "A~" gives A and an empty name; adjacent
// separators also keep their empty name. The order matters, because SetupVarRefArrays and
// SetFieldNumbers pair fields with names by position.
void SIRCalc::SetupPatientIDFields() try {
  personIdVars_.clear();
  const std::string names = session_.GetSpecialString(special_strings::kPersonIdVars);
  size_t start = 0;
  while (start <= names.size() && !names.empty()) {
    const size_t end = names.find('~', start);
    personIdVars_.push_back(names.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
}
QM_TRAIL("SetupPatientIDFields()", kClassName)

void SIRCalc::SetupEventVariable() try {
  TSessionVar* event = session_.GetVariableOfType(TSessionVar::kMpSirEvent);
  if (event == nullptr) {
    QmException::Throw("Could not find Event Variable in Session.", "SetupEventVariable");
  }
  const TSessionVar* rateEvent = rates_->GetRateSession().GetVariableOfType(TSessionVar::kMpSirEventBase);
  if (rateEvent == nullptr) {
    QmException::Throw("Could not find Rate File Event Variable.", "SetupEventVariable");
  }
  const bool merged = event->GetOrigin() == TSessionVar::kMerged;
  // The second table, of every grouping and not just the selected ones, is wanted when neither
  // multiple outcomes nor exit at the event is set.
  const bool allEvents =
      Parameter(mpsir_parameters::kMultipleOutcome) == 0 && Parameter(mpsir_parameters::kExitAtEvent) == 0;
  if (merged) {
    eventValueRows_ = 1;
    eventValueWidth_ = event->GetNumFormats() + 2;
  } else {
    // As far as the larger MaxValue, but no row past the largest value a grouping names: a value past the rows is
    // no event, as one whose row holds no group is.
    const int64_t largest = std::max<int64_t>(variable_values::LargestGroupingValue(*event), 0);
    // With MaxValues of 9999 and 200 and a largest grouped value of 50, this is min(9999, 50) + 1
    // = 51 rows, for values 0 to 50. If no grouping names a value above 0, one row for value 0
    // remains.
    eventValueRows_ = std::min<int64_t>(std::max(event->GetMaxValue(), rateEvent->GetMaxValue()), largest) + 1;
    eventValueWidth_ = ValueRowLength(*event);
  }
  eventValues_ = TValueRows(eventValueRows_, eventValueWidth_);
  // When not needed the table stays empty; allRanges then stays empty as well, so the common
  // filling loop below has nothing to put in it.
  allEvents_ = allEvents && !merged ? TValueRows(eventValueRows_, eventValueWidth_) : TValueRows();
  if (!merged) {
    const QmSet* selected = event->GetEvents();
    const bool selectedOnly = Parameter(mpsir_parameters::kExitAtEvent) != 0;
    std::vector<TValueRows::GroupRange> selectedRanges;
    std::vector<TValueRows::GroupRange> allRanges;
    for (int32_t g = 0; g < event->GetNumFormats(); ++g) {
      // The set numbers groups from 1 while g counts from 0. Without a set no group counts as
      // selected.
      const bool isSelected = selected != nullptr && const_cast<QmSet*>(selected)->GetIsInSet(g + 1);
      // Unselected groupings are passed over before they are read, so their text is not checked
      // either. No range of allEvents_ is lost by this, because allEvents requires kExitAtEvent to
      // be 0.
      if (selectedOnly && !isSelected) {
        continue;
      }
      const TVariableFormat& format = *event->GetFormat(g);
      const grouping_ranges::Grouping grouping = grouping_ranges::ReadGrouping(format.GetValue());
      if (grouping.RepeatsASingleValue()) {
        QmException::Throw(
            (std::string("Grouping ") + format.GetLabel() + " of " + event->GetName() + " is invalid!").c_str(),
            kClassName);
      }
      for (const grouping_ranges::ValueRange& held : grouping.values) {
        // The row count can be smaller than a grouping's values need, since MaxValue also limits
        // it. With a MaxValue of 30 there are 31 rows, and a grouping of 40-50 is refused here
        // before its range could reach Fill.
        if (held.first < 0 || held.last >= eventValueRows_) {
          QmException::ThrowFormatted("Grouping %s of %s holds values outside 0 to %lld", kClassName, format.GetLabel(),
                                      event->GetName(), static_cast<long long>(eventValueRows_ - 1));
        }
        if (isSelected) {
          selectedRanges.push_back({g, held.first, held.last});
        }
        if (allEvents) {
          allRanges.push_back({g, held.first, held.last});
        }
      }
    }
    // Fill returns the first value whose row has no room left. One entry of each row's width is
    // not available to a group, hence the width less one in the message.
    for (auto [table, ranges] : {std::pair{&eventValues_, &selectedRanges}, std::pair{&allEvents_, &allRanges}}) {
      if (const std::optional<int64_t> full = table->Fill(*ranges)) {
        QmException::ThrowFormatted("Value %lld of %s lies in more groupings than %d", kClassName,
                                    static_cast<long long>(*full), event->GetName(), eventValueWidth_ - 1);
      }
    }
    return;
  }
  if (allEvents) {
    freqEventCalcVar_ = std::make_unique<TCalcVar>(*event);
  }
  // TCalcVar is built according to the variable's origin, so the origin is switched to merged just
  // for the construction. It must go back to calculated afterwards, because SetupVarRefArrays
  // finds "Selected Events" among the calculated variables.
  if (TSessionVar* selectedEvents = session_.GetVariable("Selected Events")) {
    selectedEvents->SetOrigin(TSessionVar::kMerged);
    eventCalcVar_ = std::make_unique<TCalcVar>(*selectedEvents);
    selectedEvents->SetOrigin(TSessionVar::kCalculated);
  }
}
QM_TRAIL("SetupEventVariable()", kClassName)

void SIRCalc::SetupVarRefArrays() try {
  const int32_t output = OutputType();
  const bool table = output == kStandardOutput || output == kFrequencyOutput;
  const auto inTable = [output](int32_t dimension) { return ListOf(output, dimension) >= 0; };
  numCalculatedVars_ = 0;
  personTime_.ClearGroups();
  for (DimensionList& list : dimensions_) {
    list.session.clear();
    list.calc.clear();
  }
  if (table) {
    // An index of -1 means that the calculated variable is not in the table; the cohort set-up
    // tests for it before using the index.
    calculatedVarIndex_.fill(-1);
    for (const auto& variable : session_.GetVariables()) {
      if (!inTable(variable->GetDimension())) {
        continue;
      }
      // The events reach the table through "Selected Events"; the event variable itself has no cells.
      if (variable->GetType() == TSessionVar::kMpSirEvent) {
        const auto& variables = session_.GetVariables();
        const auto position =
            static_cast<size_t>(std::find(variables.begin(), variables.end(), variable) - variables.begin());
        TTextSection::RaiseInvalid(
            kClassName, session_text::NumberedSection(session_text::SectionsOf(false).variable, position),
            session_text::kVariableKeys.type,
            session_text::CodedValue(variable->GetType(), session_text::kSpecialTypes),
            "a type other than " + session_text::CodedValue(TSessionVar::kMpSirEvent, session_text::kSpecialTypes) +
                ": the event variable has no cells of the table, whose events reach it through "
                "\"Selected Events\"");
      }
      DimensionList& list = dimensions_[static_cast<size_t>(ListOf(output, variable->GetDimension()))];
      // Each variable reserves one free level, marked -1. The list's length is thereby the number
      // of levels that AddCalcVar accepts, and the actual places are filled from the dimension
      // levels there.
      list.session.push_back(-1);
      list.calc.push_back(-1);
      numCalculatedVars_ += variable->GetOrigin() == TSessionVar::kCalculated ? 1 : 0;
    }
  }
  numCalcVars_ = static_cast<int16_t>(dimensions_[0].session.size() + dimensions_[1].session.size() +
                                      dimensions_[2].session.size());
  // The targets collected below point into these vectors. Resizing any of them after this method
  // would leave fieldSlots_ with dangling pointers, so a change in their sizes requires running
  // the method again.
  currentValues_.assign(static_cast<size_t>(numCalcVars_) + 1, 0);
  personIdTemplate_.assign(personIdVars_.size() + 1, 0);
  personIdValues_.assign(personIdVars_.size() + 1, 0);
  recordBlock_.fill(0);
  rateTemplate_.assign(static_cast<size_t>(rates_->GetNumVars()), 0);
  vars_.clear();
  vars_.resize(static_cast<size_t>(numCalcVars_));
  SetNumVars(numCalcVars_);
  firstVar_ = 0;

  // The order of the targets is a contract with SetFieldNumbers, which registers fields against
  // fieldSlots_ with one running counter: session variables in session order, the record block
  // from kAge on, person IDs, then rate variables. A change to one side needs the same change on
  // the other.
  std::vector<int32_t*> targets;
  int16_t next = 0;
  bool eventSeen = false;
  const auto& variables = session_.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    TSessionVar& variable = *variables[i];
    if (variable.GetType() == TSessionVar::kMpSirEvent) {
      // Without a table just the first event variable gets a slot, matching SetFieldNumbers, which
      // stops its walk over the variables after the first one.
      if (table || !eventSeen) {
        targets.push_back(&recordBlock_[SIRInspectedRecord::kEventValue]);
      }
      eventSeen = true;
      continue;
    }
    if (!table || !inTable(variable.GetDimension())) {
      continue;
    }
    if (variable.GetOrigin() == TSessionVar::kCalculated) {
      static constexpr std::pair<const char*, CalculatedVar> kStandard[] = {{"Latency", kLatency},
                                                                            {"Attained Age", kAttainedAge},
                                                                            {"Attained Calendar Year", kAttainedYear},
                                                                            {"Selected Events", kSelectedEvents}};
      static constexpr std::pair<const char*, CalculatedVar> kFrequency[] = {{"Reason for Exit", kReasonForExit},
                                                                             {"Event Number", kEventNumber},
                                                                             {"Total Number of Events", kTotalEvents},
                                                                             {"Selected Events", kSelectedEvents}};
      // Both branches of the conditional must have the same type, and the type of such a span
      // includes its length. The two lists therefore need equally many entries; adding a name to
      // one alone does not compile.
      for (const auto& [name, which] : output == kStandardOutput ? std::span(kStandard) : std::span(kFrequency)) {
        if (!IsNamed(variable, name)) {
          continue;
        }
        calculatedVarIndex_[static_cast<size_t>(which)] = next;
        // Latency, age and year have cut points. The test relies on the enumeration placing these
        // at or below kAttainedYear and the other calculated variables after it.
        if (which <= kAttainedYear) {
          SetupCutPointStorage(i, which);
        }
      }
    } else if (variable.GetOrigin() != TSessionVar::kMerged) {
      // A merged variable reads no field: its groups come from its record sets.
      targets.push_back(&currentValues_[static_cast<size_t>(next)]);
    }
    // "Event Number" has a Total group unless its dimension carries the percentages (kPercentagesDimension: 0 none, 1
    // by row, 2 by column).
    const int32_t dimension = variable.GetDimension();
    const int32_t percentBy = Parameter(mpsir_parameters::kPercentagesDimension);
    // With percentages by row (1), the variable keeps its Total group on the row dimension but not
    // on the column dimension; with 2 it is the other way round. On the page dimension it has the
    // group in every case.
    const bool withTotalGroup = percentBy == 0 || (dimension == TSessionVar::kAltRow && percentBy == 1) ||
                                (dimension == TSessionVar::kAltColumn && percentBy == 2) ||
                                dimension == TSessionVar::kAltPage;
    if (output == kFrequencyOutput && variable.GetOrigin() == TSessionVar::kCalculated &&
        IsNamed(variable, "Event Number") && withTotalGroup && variable.GetNumFormats() > 0) {
      // The group is added to a copy so that the session's own variable keeps its formats. Its
      // range 0-50 overlaps the other groups, so an event number from 0 to 50 counts in Total as
      // well as in its own group.
      TSessionVar withTotal(variable);
      withTotal.AddFormat("Total", "0-50", nullptr);
      AddCalcVar(withTotal, static_cast<int16_t>(i), next);
    } else {
      AddCalcVar(variable, static_cast<int16_t>(i), next);
    }
  }
  for (size_t slot = SIRInspectedRecord::kAge; slot < SIRInspectedRecord::kSlots; ++slot) {
    targets.push_back(&recordBlock_[slot]);
  }
  for (size_t k = 0; k < personIdVars_.size(); ++k) {
    targets.push_back(&personIdTemplate_[k]);
  }
  for (int32_t& value : rateTemplate_) {
    targets.push_back(&value);
  }
  // The vector gets its final size before SetFieldNumbers hands out the addresses of its elements
  // to the record source; growing it later would invalidate them.
  fieldSlots_.assign(targets.size(), FldVal_Struct{});
  for (size_t k = 0; k < targets.size(); ++k) {
    fieldSlots_[k].targetType = 'I';
    fieldSlots_[k].target = targets[k];
  }
}
QM_TRAIL("SetupVarRefArrays()", kClassName)

void SIRCalc::AddCalcVar(TSessionVar& variable, int16_t sessionIndex, int16_t& next) {
  vars_[static_cast<size_t>(next)] = std::make_unique<TCalcVar>(variable);
  if (variable.GetOrigin() == TSessionVar::kMerged) {
    hasMergedVars_ = true;
    hasOtherGroup_ = hasOtherGroup_ || variable.GetAddOther();
  }
  DimensionList& list = dimensions_[static_cast<size_t>(ListOf(OutputType(), variable.GetDimension()))];
  const int16_t level = variable.GetDimensionLevel();
  // With two variables in a dimension the levels 0 and 1 are free. A negative level, level 2, or a
  // second variable at level 1 is refused, so a completed set-up has exactly one variable at each
  // level.
  if (level < 0 || static_cast<size_t>(level) >= list.session.size() ||
      list.session[static_cast<size_t>(level)] != -1) {
    QmException::ThrowFormatted("Variable %s has dimension level %d, which its dimension does not have free",
                                kClassName, variable.GetName(), level);
  }
  list.session[static_cast<size_t>(level)] = sessionIndex;
  list.calc[static_cast<size_t>(level)] = next;
  ++next;
}

// Reads the cut points of one time variable and passes them to personTime_. The casts rely on
// CalculatedVar and SIRPersonTime::Variable giving the time variables the same numbers.
void SIRCalc::SetupCutPointStorage(size_t position, CalculatedVar which) try {
  const SIRTimeGroups cuts = ReadTimeGroups(session_, position, static_cast<SIRPersonTime::Variable>(which));
  if (which == kAttainedAge) {
    // Age groups become a direct table from age to group. Groups 0-4 and 5-9 give ten entries,
    // five of 0 and five of 1. Ages between groups keep -1, where groups overlap the later one
    // wins, and the bound check cuts off ages past the last group's high end.
    std::vector<int16_t> lookup(cuts.high.empty() ? 0 : static_cast<size_t>(cuts.high.back()) + 1, -1);
    for (size_t g = 0; g < cuts.low.size(); ++g) {
      for (int32_t age = cuts.low[g]; age <= cuts.high[g] && static_cast<size_t>(age) < lookup.size(); ++age) {
        lookup[static_cast<size_t>(age)] = static_cast<int16_t>(g);
      }
    }
    personTime_.SetAgeLookup(lookup);
  }
  personTime_.SetGroups(static_cast<SIRPersonTime::Variable>(which), cuts);
}
QM_TRAIL("SetupCutPointStorage()", kClassName)

void SIRCalc::SetupMergedCalcVars() {
  // The count must still be 0 here: vars_ is rebuilt from scratch below, which would discard
  // variables set up for a table.
  if (numCalcVars_ != 0) {
    QmException::Throw("Calculation variables exist for multiple statistic types", "SetupMergedCalcVars");
  }
  const auto& variables = session_.GetVariables();
  numCalcVars_ = static_cast<int16_t>(std::count_if(variables.begin(), variables.end(), [](const auto& variable) {
    return variable->GetOrigin() == TSessionVar::kMerged &&
           (variable->GetDimension() == TSessionVar::kCaseListingSpecial ||
            variable->GetType() == TSessionVar::kMpSirEvent);
  }));
  if (numCalcVars_ > 0) {
    vars_.clear();
    // The new entries are null pointers; this method reserves the places and does not build the
    // variables.
    vars_.resize(static_cast<size_t>(numCalcVars_));
    hasMergedVars_ = true;
  }
}

// Gives each variable its stride in the flat cell arrays, so that a cell's index is the sum of
// group times stride. Working from the last variable back, group counts 2, 3 and 4 give strides
// 12, 4 and 1 and 24 cells.
void SIRCalc::SetupCellStrides() {
  if (!IsRunning()) {
    return;
  }
  numCells_ = 1;
  for (int16_t k = numCalcVars_; k-- > 0;) {
    TCalcVar& var = *vars_[static_cast<size_t>(k)];
    var.SetMultiplier(static_cast<int32_t>(numCells_));
    numCells_ *= var.GetGroupCount();
    // Testing after each multiplication keeps the count small enough for the int32_t cast of the
    // next stride and for the 64-bit product itself, whatever the number of variables.
    if (numCells_ * 4 >= kMostBytes) {
      QmException::Throw(kTooLarge, "Setup");
    }
  }
  ScaleVarOffsets();
  SetDimFactors();
}

// These strides are separate from the cell strides: they start again at 1 for each dimension and
// locate a group within its page, row or column. Two row variables with 3 and 4 groups get 4 and
// 1. Levels not filled are skipped.
void SIRCalc::SetDimFactors() {
  for (const DimensionList& list : dimensions_) {
    int32_t stride = 1;
    for (size_t level = list.calc.size(); level-- > 0;) {
      if (list.calc[level] < 0) {
        continue;
      }
      TCalcVar& var = *vars_[static_cast<size_t>(list.calc[level])];
      var.SetMatrixMultiplier(stride);
      stride *= var.GetGroupCount();
    }
  }
}

void SIRCalc::SetupCohortReference() try {
  // The strides come first because they yield numCells_, which sizes all arrays below, and because
  // the offsets of "Selected Events" are taken at its stride.
  SetupCellStrides();
  if (!IsRunning() || numCells_ <= 0) {
    return;
  }
  if (numCells_ * 4 >= kMostBytes) {
    QmException::Throw(kTooLarge, "Setup");
  }
  Allocate(countArray_, numCells_, "Could not allocate memory for Count Array.");
  Allocate(personTally_, numCells_, "Could not allocate memory for Person Tally Array.");
  Allocate(statisticRows_, numCells_, "Could not allocate memory for OE Double Statistics Array.");
  Allocate(rateFlags_, numCells_, "Could not allocate memory for Referent Rate Flag Array.");
  Allocate(zeroFlags_, numCells_, "Could not allocate memory for Zero Count, Zero Pop Flag Array.");
  const int16_t selected = calculatedVarIndex_[kSelectedEvents];
  if (selected >= 0) {
    SetupPTEventVarOffsets(*vars_[static_cast<size_t>(selected)]);
  }
}
QM_TRAIL("SetupCohortReference()", kClassName)

void SIRCalc::SetupFreqCohortReference() try {
  SetupCellStrides();
  if (!IsRunning() || numCells_ <= 0) {
    return;
  }
  Allocate(countArray_, numCells_, "Could not allocate memory for Count or Denominator Array.");
  const int16_t selected = calculatedVarIndex_[kSelectedEvents];
  if (selected >= 0) {
    SetupPTEventVarOffsets(*vars_[static_cast<size_t>(selected)]);
  }
}
QM_TRAIL("SetupFreqCohortReference()", kClassName)

void SIRCalc::SetupPTEventVarOffsets(TCalcVar& variable) try {
  // Both tables get room for every group and value 0's row of its own, so that either can be installed in the
  // variable.
  TValueRows own = variable.GetValueRows();
  // This overwrites the variable's offsets, which is why its own rows were copied beforehand. The
  // result, every value belonging to all groups, is saved in ptEventOffsets_ before SetOffsetTable
  // installs another table.
  variable.SetAllOffsets(0);
  const std::span<const int32_t> allGroups = variable.GetValueRows().GetEntries();
  ptEventOffsets_.assign(allGroups.begin(), allGroups.end());
  own.SeparateValue(0);
  // The copy is widened to the row length the variable has after SetAllOffsets, so both tables
  // have rows of the same length and can be exchanged.
  own.Widen(variable.GetRowLength());
  eventOwnOffsets_.assign(own.GetEntries().begin(), own.GetEntries().end());
  // The variable leaves this method with its own groups installed; the all-groups table waits in
  // ptEventOffsets_.
  variable.SetOffsetTable(eventOwnOffsets_);
  if (mergedEventVar_ && eventCalcVar_ != nullptr) {
    // A merged event variable's groups are those of "Selected Events": its offsets, at that variable's stride,
    // are a record's groups of the variable in the table.
    if (eventCalcVar_->GetGroupCount() > variable.GetGroupCount()) {
      QmException::ThrowFormatted("The merged event variable has %d groups, more than the %d of %s", kClassName,
                                  eventCalcVar_->GetGroupCount(), variable.GetGroupCount(), variable.GetVarName());
    }
    // This needs the stride that SetupCellStrides assigned, so the cohort set-up must have called
    // that method first.
    eventCalcVar_->SetMultiplier(variable.GetMultiplier());
  }
}
QM_TRAIL("SetupPTEventVarOffsets()", kClassName)

void SIRCalc::SetupFreqRecordIndicator() try {
  freqRecordIndicators_[0].clear();
  freqRecordIndicators_[1].clear();
  int16_t number = 0;
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetDimension() <= TSessionVar::kCaseListingSpecial) {
      continue;
    }
    if (variable->GetRecordType() == TSessionVar::kIndexRecord) {
      freqRecordIndicators_[0].push_back(number);
      if (variable->GetOrigin() == TSessionVar::kMerged) {
        freqRecordIndicators_[1].push_back(number);
      }
    }
    // Variables of other record types advance the number too, so that it remains a position among
    // all variables counted here.
    ++number;
  }
}
QM_TRAIL("SetupFreqRecordIndicator()", kClassName)

void SIRCalc::SetupFreqEventsOfInterest() try {
  // Clearing first means that an empty setting leaves no event of interest and that nothing
  // carries over from an earlier set-up.
  eventsOfInterest_.fill(0);
  const std::string text = session_.GetSpecialString(special_strings::kMpSirFrequencyEventVar);
  if (text.empty()) {
    return;
  }
  const sir_events::TEventsOfInterest reading = sir_events::ReadEventsOfInterest(text);
  if (!reading.valid) {
    QmException::Throw(sir_events::EventsOfInterestSentence(session_).c_str(), "SIRCalc::SetupFreqEventsOfInterest()");
  }
  for (const sir_events::TEventRange& range : reading.ranges) {
    // Ranges include both ends, hence the + 1: 2-4 sets the flags 2, 3 and 4. The fill has no
    // bounds check, so a valid reading must keep its ranges within the array.
    std::fill(eventsOfInterest_.begin() + range.first, eventsOfInterest_.begin() + range.last + 1, uint8_t{1});
  }
}
QM_TRAIL("SetupFreqEventsOfInterest()", kClassName)

int32_t SIRCalc::SetupMatrix() {
  try {
    UpdateProgress("Setting up matrix", 0);
    // The number filters must be ready before SetupMatrixPage, which receives them for either kind
    // of matrix.
    SetupFilters();
    // A set-up outside Calculate gets a result matrix of its own.
    if (resultMatrix_ == nullptr) {
      resultMatrix_ = std::make_unique<VellMatrix3>();
    }
    if (OutputType() == kFrequencyOutput) {
      freqMatrix_ = std::make_unique<SIR_FREQ_Matrix>(session_, vars_, TableLevels());
      freqMatrix_->SetupMatrixPage(*resultMatrix_, filters_);
      freqMatrix_->SetOtherFlag(hasOtherGroup_);
    } else {
      oeMatrix_ = std::make_unique<SIR_OE_Matrix>(session_, vars_, TableLevels());
      oeMatrix_->SetupMatrixPage(*resultMatrix_, filters_);
      oeMatrix_->SetOtherFlag(hasOtherGroup_);
    }
    UpdateProgress("Setting up matrix", 100);
    progress_->AdvanceStep();
    UpdateProgress("Creating empty matrix", 100);
    progress_->AdvanceStep();
    return kNoError;
  } catch (QmException& exception) {
    // Whatever was allocated is released before the outcome is decided. While the calculation is
    // still running the exception is a real failure and travels on; once it has been stopped, the
    // same exception is reported as a user cancel.
    FreeAll();
    if (IsRunning()) {
      exception.AddCallpath("SetupMatrix()", kClassName);
      throw;
    }
    return kUserCancel;
  }
}

void SIRCalc::SetupFilters() {
  // Whole numbers round at the ones place: a rounding place of 0 does not exist.
  const auto places = static_cast<int16_t>(Parameter(mpsir_parameters::kDefaultDecimalPlaces));
  // Decimal places are passed as a negative rounding place: 2 places give -2, and 0 places give 1.
  const auto rounding = static_cast<int16_t>(places > 0 ? -places : 1);
  filters_[0].SetDecimalPlaces(0);
  filters_[0].SetRoundingVars(1);
  filters_[0].SetThousandSeparator(true);
  filters_[1].SetLeadingZero(true);
  filters_[1].SetThousandSeparator(true);
  filters_[1].SetDecimalPlaces(places);
  filters_[1].SetRoundingVars(rounding);
  // The third filter formats like the second, with the same places and rounding, but is not given
  // a thousand separator.
  filters_[2].SetLeadingZero(true);
  filters_[2].SetDecimalPlaces(places);
  filters_[2].SetRoundingVars(rounding);
}

// A variable's field the case files lack is refused naming its base name, or, for a variable of a calculated origin
// that MP-SIR does not calculate (only "Calculated" ones), its origin.
void SIRCalc::SetFieldNumbers() try {
  // The counter must step through the slots exactly as SetupVarRefArrays laid them out. A field
  // registered out of turn would deliver its values into another variable's target.
  size_t slot = 0;
  const bool table = OutputType() != kCaseListingOutput;
  const auto registerField = [this, &slot](const char* name) {
    assert(slot < fieldSlots_.size());
    // The slot is used up whether or not the field is found, which keeps the later fields aligned
    // with their targets.
    return recordSource_->RegisterField(name, &fieldSlots_[slot++], true) >= 0;
  };
  const auto& variables = session_.GetVariables();
  for (size_t v = 0; v < variables.size(); ++v) {
    const TSessionVar& variable = *variables[v];
    const bool event = variable.GetType() == TSessionVar::kMpSirEvent;
    // This condition has to select the same variables that received a target in SetupVarRefArrays:
    // the event, and table variables that are neither calculated nor merged.
    const bool read =
        event || (table && ListOf(OutputType(), variable.GetDimension()) >= 0 &&
                  variable.GetOrigin() != TSessionVar::kCalculated && variable.GetOrigin() != TSessionVar::kMerged);
    if (read && !registerField(variable.GetBaseName())) {
      const std::string section = session_text::NumberedSection(session_text::SectionsOf(false).variable, v);
      if (variable.GetOrigin() == TSessionVar::kCalculatedAge) {
        TTextSection::RaiseInvalid(kClassName, section, session_text::kVariableKeys.origin,
                                   session_text::CodedValue(variable.GetOrigin(), session_text::kOrigins),
                                   session_text::CodedValue(TSessionVar::kCalculated, session_text::kOrigins) +
                                       ", the origin of the variables MP-SIR calculates, or one of a field of the case "
                                       "files: the case files have no field \"" +
                                       variable.GetBaseName() + "\"");
      }
      RefuseBaseField(kClassName, v, variable, kCaseFieldRule);
    }
    if (event && !table) {
      break;
    }
  }
  // These names fill the record block slots from kAge on, so kRecordBlockStrings must follow the
  // order of those slots.
  for (const int32_t special : kRecordBlockStrings) {
    QmString name;
    registerField(session_.GetSpecialVariable(special, name));
  }
  for (const std::string& name : personIdVars_) {
    registerField(name.c_str());
  }
  // One name is expected for each element of rateTemplate_, which was sized by GetNumVars; the two
  // counts must agree for the slots to come out even.
  for (const std::string& name : rates_->GetTableVarNames()) {
    registerField(name.c_str());
  }
  if (!table) {
    SetCaseListFields();
  }
}
QM_TRAIL("SetFieldNumbers(CBFFile *pCaseFile)", kClassName)
