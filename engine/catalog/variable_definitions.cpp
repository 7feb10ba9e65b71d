#include "engine/catalog/variable_definitions.h"

#include <set>
#include <string>

#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string.h"

namespace {

// A printed line of a definition holds this many characters.
constexpr size_t kLineLength = 140;
// Special strings: the rate session's variable without a definition, and the referent-rate session's event
// variable.
constexpr int32_t kRateSpecialVariable = 47;
constexpr int32_t kEventVariable = 37;
// The MP-SIR session's output table kind.
constexpr int32_t kTableKindParameter = 28;
// Sessions of this record version or older write user variables the old way.
constexpr int16_t kLastOldVersion = 114;
constexpr const char* kEventSuffix = " (Event Variable)";

std::string WithoutEventSuffix(const std::string& name) {
  const std::string suffix = kEventSuffix;
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return name.substr(0, name.size() - suffix.size());
  }
  return name;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first);
}

class TEstimator {
 public:
  TEstimator(const TSession& session, bool printUserVarDefs)
      : session_(session), printUserVarDefs_(printUserVarDefs), oldStyle_(session.GetVersion() <= kLastOldVersion) {}

  TVariableDefinitionEstimate Run() {
    for (const auto& variable : session_.GetVariables()) {
      if (variable->GetDimension() != TSessionVar::kNotApplicable) {
        ++estimate_.variables;
      }
      if (IsDefined(*variable)) {
        CountDefinition(*variable);
      }
    }
    return estimate_;
  }

 private:
  bool IsDefined(const TSessionVar& variable) {
    if (!printUserVarDefs_ || !variable.IsUserDefined() || variable.GetOrigin() == TSessionVar::kBase) {
      return false;
    }
    const int32_t type = variable.GetType();
    const int32_t dimension = variable.GetDimension();
    const int32_t origin = variable.GetOrigin();
    if (type == TSessionVar::kTrend || (type == TSessionVar::kPopulation && dimension == TSessionVar::kNotApplicable)) {
      return false;
    }
    switch (session_.GetSessionType()) {
      case TSession::kSurvival:
        return type != TSessionVar::kCauseOfDeath && type != TSessionVar::kSort;
      case TSession::kRate: {
        QmString excluded;
        session_.GetSpecialVariable(kRateSpecialVariable, excluded);
        return origin != TSessionVar::kCalculated && excluded != variable.GetName();
      }
      case TSession::kMpSir:
        return IsDefinedInMpSir(variable);
      case TSession::kPrevalence:
        return origin != TSessionVar::kCalculated &&
               std::string(variable.GetName()) != "Age at Prevalence Date (Calculated)";
      default:
        return true;
    }
  }

  bool IsDefinedInMpSir(const TSessionVar& variable) {
    const int32_t dimension = variable.GetDimension();
    const int32_t tableKind = session_.IntParameter(kTableKindParameter);
    const bool onTable =
        (tableKind == 0 && dimension < TSessionVar::kNotApplicable) ||
        (tableKind == 2 && dimension > TSessionVar::kCaseListingSpecial) ||
        (tableKind == 1 && (dimension == TSessionVar::kCaseListing || dimension == TSessionVar::kCaseListingSpecial));
    if (!onTable && !IsRedefinedEventVariable(variable)) {
      return false;
    }
    QmString name(variable.GetName());
    int32_t recordType = 0;
    ConvertVarPrefix(name, recordType, true);
    if (name == variable.GetBaseName() || variable.GetOrigin() == TSessionVar::kCalculated) {
      return false;
    }
    if (recordType != 0) {
      const std::string key = std::string(name.GetCString()) + "]";
      return counted_.insert(key).second;
    }
    return true;
  }

  // The event variable, when the referent-rate session's event variable is user-defined there or another one.
  bool IsRedefinedEventVariable(const TSessionVar& variable) const {
    const TSession* rates = session_.GetRateSession();
    if (variable.GetType() != TSessionVar::kMpSirEvent || rates == nullptr) {
      return false;
    }
    QmString eventName;
    rates->GetSpecialVariable(kEventVariable, eventName);
    if (eventName.IsEmpty()) {
      return false;
    }
    const TSessionVar* event = rates->GetVariable(eventName);
    return (event != nullptr && event->IsUserDefined()) ||
           WithoutEventSuffix(variable.GetName()) != eventName.GetCString();
  }

  void CountDefinition(const TSessionVar& variable) {
    estimate_.lines += 2;
    if (variable.GetOrigin() == TSessionVar::kUser && oldStyle_) {
      ++estimate_.lines;
    }
    if (!counted_.insert(variable.GetName()).second) {
      return;
    }
    for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
      const TVariableFormat& grouping = *variable.GetFormat(i);
      if (variable.GetOrigin() == TSessionVar::kMerged) {
        for (const QmString& piece : SplitText(grouping.GetLabel(), '~')) {
          const auto length = static_cast<size_t>(piece.GetLength());
          estimate_.lines += 1 + static_cast<int32_t>(length > kLineLength ? length / kLineLength : 0);
        }
      } else if (oldStyle_) {
        if (i == 0) {
          ++estimate_.lines;
        }
      } else {
        ++estimate_.lines;
        if (variable.GetOrigin() != TSessionVar::kCalculated && IsUnconverted(variable)) {
          const size_t length = ValueLabels(variable, grouping.GetValue()).size();
          estimate_.lines += static_cast<int32_t>(length > kLineLength ? length / kLineLength : 0);
        }
      }
    }
  }

  // The first comma-separated number of the conversion text is 0, or there is none.
  static bool IsUnconverted(const TSessionVar& variable) {
    return ReadLeadingNumber(SplitText(variable.GetConversion(), ',').front().GetCString()) == 0;
  }

  // The grouping's values written as the base variable's group labels, joined by a comma and two blanks; an item
  // whose value has no group is written as it stands, and its range ends there.
  std::string ValueLabels(const TSessionVar& variable, const char* values) const {
    const TSessionVar* base = session_.GetVariable(variable.GetBaseName());
    std::string joined;
    const auto append = [&joined](const std::string& text) { joined += (joined.empty() ? "" : ",  ") + text; };
    for (const QmString& piece : SplitText(values, ',')) {
      const std::string item = piece.GetCString();
      int32_t low = 0;
      int32_t high = 0;
      ParseRange(item.c_str(), low, high);
      // Each value found needs a grouping of its own, so a range ends after at most one value per grouping.
      bool ended = low > high;
      for (int64_t value = low; !ended && value <= high; ++value) {
        const TVariableFormat* group =
            base != nullptr ? base->FindFormat(std::to_string(value).c_str(), true) : nullptr;
        if (group != nullptr) {
          append(Trimmed(group->GetLabel()));
        } else {
          ended = true;
        }
      }
      if (ended) {
        append(item);
      }
    }
    return joined;
  }

  const TSession& session_;
  const bool printUserVarDefs_;
  const bool oldStyle_;
  std::set<std::string> counted_;
  TVariableDefinitionEstimate estimate_;
};

}  // namespace

TVariableDefinitionEstimate EstimateVariableDefinitions(const TSession& session, bool printUserVarDefs) {
  return TEstimator(session, printUserVarDefs).Run();
}
