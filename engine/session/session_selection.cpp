// The session's selection clauses and table sizes.
#include <string>
#include <utility>
#include <vector>

#include "engine/session/case_listing_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/selection_exclusions.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/core/qm_string_tokenizer.h"

namespace {

// The clauses a statement may get, in the order they are appended.
struct Clauses {
  bool geographic = false;
  bool malignant = false;
  bool age = false;
  bool sex = false;
  bool limitedUse = false;
};

// Overwrites the three flags taken from the bits and leaves geographic and malignant alone, so
// callers may set those two before or after this call.
void AddStandardBits(Clauses& clauses, int32_t bits) {
  clauses.age = (bits & kKnownAgeBit) != 0;
  clauses.sex = (bits & kSexBit) != 0;
  clauses.limitedUse = (bits & kLimitedUseBit) != 0;
}

// Encloses what the statement holds so far before a further clause.
void AppendClause(std::string& out, const std::string& clause) {
  // The parentheses keep an Or in the earlier text from binding to the new clause. Adding B and
  // then C to A gives "(A) And B" and then "((A) And B) And C". The new clause itself is not
  // enclosed here.
  if (!out.empty()) {
    out = "(" + out + ") And ";
  }
  out += clause;
}

}  // namespace

std::vector<std::string> TSession::GetSpecialStringNames(int32_t index) const {
  std::vector<std::string> names;
  const char* text = GetSpecialString(index);
  if (*text == '\0') {
    return names;
  }
  QmStringTokenizer tokens(text, "~");
  while (tokens.HasMoreTokens()) {
    const QmString& token = tokens.GetNextToken();
    // Empty tokens are dropped, so a name's place in the result need not be its place in the text.
    // GetSpecialSubset keeps them because it addresses values by position.
    if (!token.IsEmpty()) {
      names.emplace_back(token.GetCString());
    }
  }
  return names;
}

const char* TSession::GetSpecialVariable(int32_t index, QmString& out) const {
  std::string text = GetSpecialString(index);
  const size_t tilde = text.find('~');
  // "Vital Status~1~4" is cut to "Vital Status". A text without "~", or with one as its first
  // character, is kept whole.
  if (tilde != std::string::npos && tilde > 0) {
    text.resize(tilde);
  }
  out = text.c_str();
  // The pointer comes from out, so the caller must keep out alive and unchanged while using it.
  return out.GetCString();
}

// Builds a comparison from one special string. valuePosition counts from 1 and includes the
// variable itself, so the first value is at 2: "Sex~1" with position 2 gives "{main.Sex}=1". A
// missing or empty variable or value raises an exception instead of giving an incomplete clause.
const char* TSession::GetSpecialSubset(int32_t index, QmString& out, int32_t valuePosition) const try {
  const std::string context = "Special Variable #" + std::to_string(index);
  std::vector<std::string> parts;
  const char* text = GetSpecialString(index);
  if (*text != '\0') {
    QmStringTokenizer tokens(text, "~");
    while (tokens.HasMoreTokens()) {
      parts.emplace_back(tokens.GetNextToken().GetCString());
    }
  }
  // This check makes both accesses below valid: a position of at least 1 with at least that many
  // parts means that parts is not empty. An empty special string ends here too.
  if (valuePosition < 1 || static_cast<int32_t>(parts.size()) < valuePosition) {
    QmException::Throw("Invalid Exclusion Statement Found", context.c_str());
  }
  if (parts.front().empty()) {
    QmException::Throw("No Variable in Exclusion Statement", context.c_str());
  }
  const std::string& value = parts[static_cast<size_t>(valuePosition - 1)];
  if (value.empty()) {
    QmException::Throw("No Value in Exclusion Statement", context.c_str());
  }
  out = ("{main." + parts.front() + "}=" + value).c_str();
  return out.GetCString();
}
// Belongs to the try on the function's signature and must stay directly after the body.
QM_TRAIL("GetSpecialSubset()", "Session")

const char* TSession::GetSelectionStatement(int32_t subsetType, QmString& out, bool populationFlag) const {
  std::string statement;
  // With kAny and no subsets the lookup is skipped. A lookup that finds nothing leaves the
  // statement empty, and the clauses below can still fill it.
  if (subsetType != TSubset::kAny || !subsets_.empty()) {
    if (const TSubset* subset = GetSubset(subsetType, 0)) {
      statement = subset->GetStatement();
    }
  }
  const int32_t bits = IntParameter(session_parameters::kGeneralStandardSelections);
  const bool populationData = GetPrimaryDataType() == 1;
  // Position 2 is the value right after the variable. This raises an exception if the special
  // string lacks either, so a clause that is switched on needs its special string filled in.
  const auto subsetClause = [this](int32_t index) {
    QmString clause;
    return std::string(GetSpecialSubset(index, clause, 2));
  };
  Clauses clauses;
  // The switch mostly decides which clauses apply; they are appended after it in one fixed order.
  // Prevalence also rewrites the statement here. A kind not listed gets the subset's own statement
  // without additions.
  switch (GetSessionType()) {
    case kFrequency:
      // A person-specific subset gets the standard clauses unless the selection operator is 3; a
      // secondary subset gets them regardless of the operator.
      if (subsetType == TSubset::kSecondary ||
          (subsetType == TSubset::kPersonSpecific && IntParameter(session_parameters::kSelectionOperator) != 3)) {
        clauses.malignant = IntParameter(rate_parameters::kStdSelectionMalignant) != 0;
        AddStandardBits(clauses, bits);
        clauses.geographic = populationData;
      }
      break;
    case kRate:
      // The primary subset gets clauses only when the population is asked for, and then no
      // malignant clause. The secondary subset gets the malignant clause but no geographic one.
      if (subsetType == TSubset::kPrimary && populationFlag) {
        clauses.geographic = true;
        AddStandardBits(clauses, bits);
      } else if (subsetType == TSubset::kSecondary) {
        clauses.malignant = IntParameter(rate_parameters::kStdSelectionMalignant) != 0;
        AddStandardBits(clauses, bits);
      }
      break;
    case kCaseListing:
      if (subsetType == TSubset::kCaseList || subsetType == TSubset::kPersonSpecific) {
        clauses.geographic = populationData;
        clauses.malignant = IntParameter(case_listing_parameters::kMalignantOnly) != 0;
        AddStandardBits(clauses, bits);
      }
      break;
    case kPrevalence:
      if (subsetType != TSubset::kPrimary) {
        break;
      }
      // The population statement leaves here, before the clauses on tumor sequence, report source
      // and behavior are considered.
      if (populationFlag) {
        clauses.geographic = true;
        AddStandardBits(clauses, bits);
        break;
      }
      // The pieces below are joined by hand rather than by AppendClause, so the subset's text must
      // be enclosed first. With subset A, primary clause P and source clause S the result is
      // "(P)", a line end, "And (A) And (S)" and a line end.
      if (!statement.empty()) {
        statement = "(" + statement + ")";
      }
      {
        std::string primary;
        // Values other than 3 and 0 add no clause on the primaries.
        if (IntParameter(prevalence_parameters::kMultiplePrimaryType) == 3) {
          primary = subsetClause(special_strings::kRecordSequenceVar);
        } else if (IntParameter(prevalence_parameters::kMultiplePrimaryType) == 0) {
          primary = subsetClause(special_strings::kFirstMalignantVar);
        }
        if (!primary.empty()) {
          statement = statement.empty() ? primary : "(" + primary + ")\r\nAnd " + statement;
        }
      }
      if (IntParameter(prevalence_parameters::kExcludeDeathCertificates) != 0) {
        const std::string source = subsetClause(special_strings::kReportSourceVar);
        statement += statement.empty() ? source + "\r\n" : " And (" + source + ")\r\n";
      }
      // Prevalence takes its malignant choice from the standard selection bits; the other kinds
      // above read a parameter of their own.
      clauses.malignant = (bits & kMalignantBit) != 0;
      AddStandardBits(clauses, bits);
      break;
    default:
      break;
  }
  if (clauses.geographic) {
    QmString geographicVar;
    GetSpecialVariable(special_strings::kGeographicVar, geographicVar);
    // An empty geographic variable drops the clause quietly, unlike the exclusions below, whose
    // special strings must be complete.
    if (!geographicVar.IsEmpty()) {
      AppendClause(statement, "{main." + std::string(geographicVar.GetCString()) +
                                  "} = " + std::to_string(GetGeographicIndicator()) + "\r\n");
    }
  }
  // The order of this table is the order of nesting in the statement, after the geographic clause.
  const std::pair<bool, int32_t> exclusions[] = {{clauses.malignant, special_strings::kTumorBehaviorVar},
                                                 {clauses.age, special_strings::kAgeSelectionVar},
                                                 {clauses.sex, special_strings::kSexSelectionVar},
                                                 {clauses.limitedUse, special_strings::kPublicCasesSelectionVar}};
  for (const auto& [chosen, index] : exclusions) {
    if (chosen) {
      AppendClause(statement, subsetClause(index) + "\r\n");
    }
  }
  out = statement.c_str();
  return out.GetCString();
}

// A case-listing session counts by its kind alone. A survival session counts when its parameter is
// not 0, and a kMpSir session only when its output table type is exactly 1.
int32_t TSession::IsCaseListing() const noexcept {
  switch (GetSessionType()) {
    case kCaseListing:
      return 1;
    case kSurvival:
      return GetParameter(survival_parameters::kCaseListing) != 0 ? 1 : 0;
    case kMpSir:
      return IntParameter(mpsir_parameters::kOutputTableType) == 1 ? 1 : 0;
    default:
      return 0;
  }
}

// Multiplies the statistics shown per cell by the number of formats of each variable in the
// dimension, then adds the extra columns or rows that do not repeat per format. A dimension
// without variables keeps its starting product, which is 1 where no statistic applies. Using
// double lets large tables be sized beyond the range of int32_t.
double TSession::GetDimensionSize(int32_t dimension) const {
  const int32_t statistic = GetStatistic();
  const auto parameter = [this](int32_t index) { return IntParameter(index); };
  double product = 1;
  double addend = 0;
  if (dimension == TSessionVar::kColumn || dimension == TSessionVar::kAltColumn) {
    if (statistic == statistic_codes::kCrudeRates || statistic == statistic_codes::kAgeAdjustedRates) {
      // The rate ratios come on top of either choice, so the possible products are 3, 6, 7 and 10.
      product = parameter(rate_parameters::kStdErrorsAndIntervals) != 0 ? 6 : 3;
      if (parameter(rate_parameters::kIncludeRateRatios) != 0) {
        product += 4;
      }
    } else if (statistic == statistic_codes::kCrudeTrends || statistic == statistic_codes::kAgeAdjustedTrends) {
      product = parameter(rate_parameters::kStdErrorsAndIntervals) != 0 ? 4 : 1;
    } else if (statistic == statistic_codes::kMpSir) {
      if (parameter(mpsir_parameters::kOutputTableType) == 0) {
        product = 13;
      } else if (parameter(mpsir_parameters::kOutputTableType) == 2 &&
                 parameter(mpsir_parameters::kPercentagesDimension) != 0) {
        product = 3;
        // The addend stays outside the product: one column variable with 4 formats gives 4 * 3 + 3
        // = 15 columns.
        if (parameter(mpsir_parameters::kPercentagesDimension) == 1) {
          addend = 3;
        }
      }
    } else if (statistic == statistic_codes::kCrudePrevalence || statistic == statistic_codes::kAgeAdjustedPrevalence) {
      product = parameter(prevalence_parameters::kStdErrorsAndLimits) != 0 ? 13 : 7;
    } else if (statistic == statistic_codes::kPrevalenceCounts) {
      product = parameter(prevalence_parameters::kStdErrorsAndLimits) != 0 ? 5 : 1;
    } else if (parameter(rate_parameters::kPercentagesDimension) != 0) {
      product = 3;
      // The three extra columns need a column variable; without one the size is just 3.
      if (parameter(rate_parameters::kPercentagesDimension) == 1 &&
          GetNumVariablesInDimension(TSessionVar::kColumn) > 0) {
        addend = 3;
      }
    } else if (parameter(rate_parameters::kTrendsOnFrequencies) != 0) {
      product = parameter(rate_parameters::kStdErrorsAndIntervals) != 0 ? 4 : 2;
    }
  } else if (dimension == TSessionVar::kRow || dimension == TSessionVar::kAltRow) {
    // A percentages value of 2 adds a single row after the multiplication, whatever the number of
    // row formats.
    if ((statistic == statistic_codes::kFrequency && parameter(rate_parameters::kPercentagesDimension) == 2) ||
        (statistic == statistic_codes::kMpSir && parameter(mpsir_parameters::kOutputTableType) == 2 &&
         parameter(mpsir_parameters::kPercentagesDimension) == 2)) {
      addend = 1;
    }
  }

  const bool eventNumbers = statistic == statistic_codes::kMpSir && parameter(mpsir_parameters::kOutputTableType) == 2;
  // Read for every kind of session but used only together with eventNumbers, where the parameter
  // belongs to the session's kind.
  const bool expanded = parameter(mpsir_parameters::kPercentagesDimension) != 0;
  // Here the size is a sum of two optional blocks, multiplied by the cohorts. With 10 intervals,
  // survival method 0 and the summary, it is 10 * 7 + 8 = 78; a cohort variable with 3 formats and
  // an added other makes it 78 * 4 = 312. With both blocks off it stays 0.
  if (dimension == TSessionVar::kNotApplicable && GetSessionType() == kPrevalence) {
    product = 0;
    if (parameter(prevalence_parameters::kDetailedSurvival) != 0) {
      product += parameter(prevalence_parameters::kMaxIntervals) *
                 (parameter(prevalence_parameters::kSurvivalMethod) != 0 ? 11 : 7);
    }
    if (parameter(prevalence_parameters::kSurvivalSummary) != 0) {
      product += 8;
    }
    for (const auto& variable : variables_) {
      if (variable->GetType() == TSessionVar::kCohort) {
        product *= variable->GetNumFormats() + (variable->GetAddOther() ? 1 : 0);
      }
    }
    return product + addend;
  }
  for (const auto& variable : variables_) {
    // For the row dimension a trend variable counts whatever its own dimension is. For other
    // dimensions it is treated like the rest and must match.
    const bool trend = dimension == TSessionVar::kRow && variable->GetType() == TSessionVar::kTrend;
    if (variable->GetDimension() != dimension && !trend) {
      continue;
    }
    if (trend) {
      // When trends are shown on frequencies without the count rows, only the non-discrete formats
      // take up rows. An added other is not counted for trends in either case.
      product *=
          parameter(rate_parameters::kTrendsOnFrequencies) != 0 && parameter(rate_parameters::kIncludeCountRows) == 0
              ? variable->GetNonDiscrete()
              : variable->GetNumFormats();
      continue;
    }
    bool extra = variable->GetAddOther();
    // The variable is recognised by its exact name, so renaming it would change the table's size.
    // It gains one format when percentages are off; otherwise that depends on the dimension it
    // sits in and the percentages value.
    if (eventNumbers && std::string(variable->GetName()) == "Event Number") {
      if (!expanded) {
        extra = true;
      } else if ((variable->GetDimension() == TSessionVar::kAltRow &&
                  parameter(mpsir_parameters::kPercentagesDimension) == 1) ||
                 (variable->GetDimension() == TSessionVar::kAltColumn &&
                  parameter(mpsir_parameters::kPercentagesDimension) == 2) ||
                 variable->GetDimension() == TSessionVar::kAltPage) {
        extra = true;
      }
    }
    // The extra format is counted once, even if the variable has an added other and also qualifies
    // as the event number.
    product *= variable->GetNumFormats() + (extra ? 1 : 0);
  }
  return product + addend;
}

// Tells whether the session's settings make it use the special string at this index. The
// prevalence conditions match those under which GetSelectionStatement builds the clauses, so a
// change to one needs the same change in the other.
bool ReadsExclusion(const TSession& session, int32_t index) {
  const int32_t bits = session.IntParameter(session_parameters::kGeneralStandardSelections);
  const int32_t kind = session.GetSessionType();
  const auto survivalBits = [&session, kind](uint32_t selected) {
    // The kind is tested first, so the survival parameter is not read for another kind, whose
    // parameters may mean something else at that index.
    return kind == TSession::kSurvival &&
           (static_cast<uint32_t>(session.IntParameter(survival_parameters::kSurvivalSelections)) & selected) != 0;
  };
  switch (index) {
    case special_strings::kAgeSelectionVar:
      return (bits & kKnownAgeBit) != 0;
    case special_strings::kSexSelectionVar:
      return (bits & kSexBit) != 0;
    case special_strings::kPublicCasesSelectionVar:
      return (bits & kLimitedUseBit) != 0;
    case special_strings::kReportSourceVar:
      return (kind == TSession::kMpSir && session.IntParameter(mpsir_parameters::kExcludeDeathCertificates) != 0) ||
             (kind == TSession::kPrevalence &&
              session.IntParameter(prevalence_parameters::kExcludeDeathCertificates) != 0) ||
             survivalBits(kReportingSourceBit);
    case special_strings::kFirstMalignantVar:
      return (kind == TSession::kPrevalence &&
              session.IntParameter(prevalence_parameters::kMultiplePrimaryType) == 0) ||
             (kind == TSession::kMpSir && session.IntParameter(mpsir_parameters::kIndexTumorRule) == 2);
    // The values 3 and 0 select this string for prevalence and kMpSir respectively. For survival
    // either of the two bits is enough.
    case special_strings::kRecordSequenceVar:
      return (kind == TSession::kPrevalence &&
              session.IntParameter(prevalence_parameters::kMultiplePrimaryType) == 3) ||
             (kind == TSession::kMpSir && session.IntParameter(mpsir_parameters::kIndexTumorRule) == 0) ||
             survivalBits(survival_selection::kLaterPrimariesBit | survival_selection::kMultiplePrimariesBit);
    case special_strings::kMicroscopicConfirmationVar:
      return survivalBits(survival_selection::kMicroscopicBit);
    case special_strings::kActiveFollowUpVar:
      return survivalBits(survival_selection::kActiveFollowBit);
    // Leaves the first switch for the second one, because the malignant choice is stored in a
    // different parameter depending on the kind.
    case special_strings::kTumorBehaviorVar:
      break;
    default:
      return false;
  }
  switch (kind) {
    case TSession::kRate:
    case TSession::kFrequency:
      return session.IntParameter(rate_parameters::kStdSelectionMalignant) != 0;
    case TSession::kCaseListing:
      return session.IntParameter(case_listing_parameters::kMalignantOnly) != 0;
    case TSession::kMpSir:
      return session.IntParameter(mpsir_parameters::kMalignantOnly) != 0;
    case TSession::kSurvival:
      return (session.IntParameter(survival_parameters::kSurvivalSelections) & kMalignantBit) != 0;
    // Prevalence falls in here and reads the standard selection bits, as it does in
    // GetSelectionStatement.
    default:
      return (bits & kMalignantBit) != 0;
  }
}
