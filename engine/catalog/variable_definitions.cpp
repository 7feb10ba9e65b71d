/*
 * Walks a session's variables once, in session order, and adds up the printed lines for those the
 * definition filter accepts. For groupings of unconverted variables, the line counter looks up
 * labels to measure how long the values would be as text. The counter remembers names it has met,
 * and so does the filter in MP-SIR sessions, so the result can depend on variable order and a
 * filter object suits one pass. The label lookup holds a reference to its variable and pointers to
 * groupings, which must outlive it.
 */
#include "engine/catalog/variable_definitions.h"

#include <optional>
#include <set>
#include <string>

#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/survival_parameters.h"
#include "engine/values/value_conversion.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string.h"

namespace {

// A printed line of a definition holds this many characters.
constexpr size_t kLineLength = 140;
// Sessions of this record version or older write user variables the old way.
constexpr int16_t kLastOldVersion = 114;
constexpr const char* kEventSuffix = " (Event Variable)";

std::string WithoutEventSuffix(const std::string& name) {
  const std::string suffix = kEventSuffix;
  // The size test comes first because the subtraction is unsigned and would wrap for a name
  // shorter than the suffix.
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

std::string Trimmed(const std::string& text) {
  // Strips leading blanks and tabs but keeps trailing ones; a text of nothing else becomes empty.
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The first comma-separated number of the conversion text ("kind,min,max,offset"): 0 when unconverted.
int64_t ConversionKind(const TSessionVar& variable) {
  // front() relies on the split giving at least one piece, even for an empty conversion text.
  return ReadLeadingNumber(SplitText(variable.GetConversion(), ',').front().GetCString());
}

class TEstimator {
 public:
  TEstimator(const TSession& session, bool printUserVarDefs)
      : session_(session),
        printUserVarDefs_(printUserVarDefs),
        oldStyle_(session.GetVersion() <= kLastOldVersion),
        defined_(session) {}

  TVariableDefinitionEstimate Run() {
    for (const auto& variable : session_.GetVariables()) {
      if (variable->GetDimension() != TSessionVar::kNotApplicable) {
        ++estimate_.variables;
      }
      // Asked once per variable, because in an MP-SIR session accepting a prefixed name records it
      // and a second call would refuse it.
      if (printUserVarDefs_ && defined_.IsDefined(*variable)) {
        CountDefinition(*variable);
      }
    }
    return estimate_;
  }

 private:
  void CountDefinition(const TSessionVar& variable) {
    estimate_.lines += 2;
    if (variable.GetOrigin() == TSessionVar::kUser && oldStyle_) {
      ++estimate_.lines;
    }
    // The fixed lines are added before this test, so a repeated name still costs them but adds
    // nothing for its groupings.
    if (!counted_.insert(variable.GetName()).second) {
      return;
    }
    // Built at the first grouping that needs labels and reused for the rest, so other variables
    // never pay for the lookup.
    std::optional<TValueLabels> labels;
    for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
      const TVariableFormat& grouping = *variable.GetFormat(i);
      if (variable.GetOrigin() == TSessionVar::kMerged) {
        for (const QmString& piece : SplitText(grouping.GetLabel(), '~')) {
          const auto length = static_cast<size_t>(piece.GetLength());
          // A piece of 140 characters counts 1 line; one of 300 counts 1 + 300 / 140 = 3.
          estimate_.lines += 1 + static_cast<int32_t>(length > kLineLength ? length / kLineLength : 0);
        }
      } else if (oldStyle_) {
        if (i == 0) {
          ++estimate_.lines;
        }
      } else {
        ++estimate_.lines;
        // Calculated or converted variables keep the single line just counted, whatever the length
        // of their values.
        if (variable.GetOrigin() != TSessionVar::kCalculated && ConversionKind(variable) == 0) {
          if (!labels)
            labels.emplace(session_, variable);
          const size_t length = labels->Of(grouping.GetValue()).size();
          estimate_.lines += static_cast<int32_t>(length > kLineLength ? length / kLineLength : 0);
        }
      }
    }
  }

  const TSession& session_;
  const bool printUserVarDefs_;
  const bool oldStyle_;
  TDefinedVariables defined_;
  // Full names, prefix included, unlike the filter's own set, which holds names with the prefix
  // removed.
  std::set<std::string> counted_;
  TVariableDefinitionEstimate estimate_;
};

}  // namespace

// A new estimator per call, so no remembered name carries over to the next estimate.
TVariableDefinitionEstimate EstimateVariableDefinitions(const TSession& session, bool printUserVarDefs) {
  return TEstimator(session, printUserVarDefs).Run();
}

bool TDefinedVariables::IsDefined(const TSessionVar& variable) {
  if (!variable.IsUserDefined() || variable.GetOrigin() == TSessionVar::kBase) {
    return false;
  }
  const int32_t type = variable.GetType();
  const int32_t dimension = variable.GetDimension();
  const int32_t origin = variable.GetOrigin();
  if (type == TSessionVar::kTrend || (type == TSessionVar::kPopulation && dimension == TSessionVar::kNotApplicable)) {
    return false;
  }
  const std::string name = variable.GetName();
  switch (session_.GetSessionType()) {
    case TSession::kSurvival:
      return type != TSessionVar::kCauseOfDeath && type != TSessionVar::kSort &&
             name != survival_parameters::kIntervalName && name != survival_parameters::kSummaryIntervalName;
    case TSession::kRate: {
      QmString excluded;
      session_.GetSpecialVariable(special_strings::kMpSirEventBaseVar, excluded);
      return origin != TSessionVar::kCalculated && excluded != name.c_str();
    }
    case TSession::kMpSir:
      return IsDefinedInMpSir(variable);
    case TSession::kPrevalence:
      return origin != TSessionVar::kCalculated && name != "Age at Prevalence Date (Calculated)";
    default:
      return true;
  }
}

bool TDefinedVariables::IsDefinedInMpSir(const TSessionVar& variable) {
  const int32_t dimension = variable.GetDimension();
  const int32_t tableKind = session_.IntParameter(mpsir_parameters::kOutputTableType);
  const bool onTable =
      (tableKind == 0 && dimension < TSessionVar::kNotApplicable) ||
      (tableKind == 2 && dimension > TSessionVar::kCaseListingSpecial) ||
      (tableKind == 1 && (dimension == TSessionVar::kCaseListing || dimension == TSessionVar::kCaseListingSpecial));
  // An event variable is judged by the rate session alone, whatever axis it lies on; a table kind
  // other than 0, 1 or 2 leaves no other variable qualified.
  const bool qualifies = variable.GetType() == TSessionVar::kMpSirEvent ? IsRedefinedEventVariable(variable) : onTable;
  if (!qualifies || variable.GetOrigin() == TSessionVar::kCalculated) {
    return false;
  }
  // Works on a copy because the prefix is removed in place. "Index Record.Age" with base name
  // "Age" becomes "Age" and is refused below.
  QmString name(variable.GetName());
  int32_t recordType = 0;
  ConvertVarPrefix(name, recordType, true);
  if (name == variable.GetBaseName()) {
    return false;
  }
  // Recording comes last, so a variable refused earlier does not use up its name. After "Index
  // Record.Stage" is accepted, "First Event.Stage" is refused, while a plain "Stage" is neither
  // checked against the set nor added to it.
  return recordType == 0 || prefixed_.insert(name.GetCString()).second;
}

// The event variable, when the referent-rate session's event variable is user-defined there or another one.
bool TDefinedVariables::IsRedefinedEventVariable(const TSessionVar& variable) const {
  const TSession* rates = session_.GetRateSession();
  if (rates == nullptr) {
    return false;
  }
  QmString eventName;
  rates->GetSpecialVariable(special_strings::kMpSirEventVar, eventName);
  if (eventName.IsEmpty()) {
    return false;
  }
  // When the rate session has no variable of that name, the name comparison alone decides.
  const TSessionVar* event = rates->GetVariable(eventName);
  return (event != nullptr && event->IsUserDefined()) ||
         WithoutEventSuffix(variable.GetName()) != eventName.GetCString();
}

std::string ShownValueList(const TSessionVar& variable, const char* values) {
  const std::vector<QmString> conversion = SplitText(variable.GetConversion(), ',');
  const auto number = [&conversion](size_t i) {
    // Positions missing from a short conversion text read as 0, so an empty text means no
    // conversion.
    return static_cast<int16_t>(i < conversion.size() ? ReadLeadingNumber(conversion[i].GetCString()) : 0);
  };
  QmString text(values);
  if (number(0) != 0) {
    try {
      // The argument order differs from the stored order: a conversion "2,0,99,5" is passed as
      // kind 2, offset 5, minimum 0, maximum 99.
      ConvertValueList(text, 1, number(0), number(3), number(1), number(2));
    } catch (const xConvertInvalidValue&) {
      // A stored value the conversion refuses is written as it is stored.
    }
  }
  return text.GetCString();
}

TValueLabels::TValueLabels(const TSession& session, const TSessionVar& variable) : variable_(variable) {
  // Without a base variable the map stays empty, and every item is then written as its own text.
  if (const TSessionVar* base = session.GetVariable(variable.GetBaseName()))
    labels_ = base->GetSingleValueFormats();
}

// With labels for 1 and 2 only, "1-3" gives both labels followed by the whole item "1-3", not just
// the missing 3.
std::string TValueLabels::Of(const char* values) const {
  std::string joined;
  const auto append = [&joined](const std::string& text) { joined += (joined.empty() ? "" : ",  ") + text; };
  for (const QmString& piece : SplitText(values, ',')) {
    const std::string item = piece.GetCString();
    int32_t low = 0;
    int32_t high = 0;
    ParseRange(item.c_str(), low, high);
    // Each value found needs a grouping of its own, so a range ends after at most one value per grouping.
    bool ended = low > high;
    // The 64-bit counter can step past a high end equal to the largest 32-bit number, so the loop
    // still ends there.
    for (int64_t value = low; !ended && value <= high; ++value) {
      const auto found = labels_.find(value);
      if (found != labels_.end()) {
        append(Trimmed(found->second->GetLabel()));
      } else {
        ended = true;
      }
    }
    // Also reached for a reversed range such as "5-3", which skips the loop and is written as its
    // own text.
    if (ended) {
      append(ShownValueList(variable_, item.c_str()));
    }
  }
  return joined;
}
