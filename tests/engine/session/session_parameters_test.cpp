// Each kind's parameter map against the text form's keys: every named parameter carries the key its name says, and
// every parameter that has a key for a kind has a name in that kind's map.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "engine/session/case_listing_parameters.h"
#include "engine/session/frequency_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/survival_parameters.h"

namespace {

// The parameters 0 to 19 are named once for every kind and seen through each kind's map.
static_assert(survival_parameters::kModified == session_parameters::kModified);
// Each kind header repeats the shared numbers under its own names. The table below checks the
// shared parameters once, under kCommon, so these equalities are what carry that check over to a
// kind's own names. A mismatch stops the build before a test can run.
static_assert(mpsir_parameters::kFileLinkType == session_parameters::kFileLinkType);
// EveryKeyedParameterHasAName looks for frequency keys among the rate rows, which works as long as
// a number means the same parameter in both maps. This line pins that for the percentages
// dimension at compile time.
static_assert(frequency_parameters::kPercentagesDimension == rate_parameters::kPercentagesDimension);

// The value is used like a kind in the table, in KeysOf and in the failure messages, so it has to
// differ from the TSession kinds it is compared with. A failure that prints "kind -1" concerns a
// row of the common parameters.
constexpr int32_t kCommon = -1;  // the parameters every kind has

// One row of the expected table. It has no constructor or default values, so rows can be written
// as plain braces in field order and the whole table can be a compile-time constant.
struct NamedParameter {
  // Either kCommon or a TSession kind. It selects the key list that KeysOf returns, so a row filed
  // under another kind is compared with that kind's keys.
  int32_t kind;
  // A number is unique within one kind, not across kinds: 35 is the default decimal places of a
  // rate session and the cumulative expected rate flag of a survival session. A row is therefore
  // identified by kind and index together.
  int32_t index;
  // The text is compared character by character, so capitals, spaces, punctuation and spelling
  // have to follow the text form's key exactly as it stands.
  const char* key;  // null: the parameter has no key in the text form
};

// Both tests run over this one table. The names on the left come from the parameter headers and
// the texts on the right are written out by hand, so a renumbered parameter or a changed key shows
// up as a difference. A parameter that gains a key needs a row here; one that must stay out of the
// text form gets nullptr. Frequency has four rows of its own, which check its names, while the
// search for unnamed keys uses the rate rows in its place.
constexpr NamedParameter kNamedParameters[] = {
    {kCommon, session_parameters::kStatistic, "Statistic"},
    {kCommon, session_parameters::kDatabaseId, "Database ID"},
    {kCommon, session_parameters::kElapsedSeconds, "Elapsed Seconds"},
    {kCommon, session_parameters::kUseSummaryFiles, "Use Summary Files"},
    {kCommon, session_parameters::kPrimaryDataType, "Primary Data Type"},
    {kCommon, session_parameters::kSelectionType, "Selection Type"},
    {kCommon, session_parameters::kSelectionOption, "Selection Option"},
    {kCommon, session_parameters::kExecutionStart, "Execution Start"},
    {kCommon, session_parameters::kSelectionOperator, "Selection Operator"},
    {kCommon, session_parameters::kMatchCount, "Match Count"},
    {kCommon, session_parameters::kPersonSelectionType, "Person Selection Type"},
    {kCommon, session_parameters::kFileLinkType, "File Link Type"},
    {kCommon, session_parameters::kModified, "Modified"},
    {kCommon, session_parameters::kRunWithPopWarning, "Run With Pop Warning Var"},
    {kCommon, session_parameters::kLinkedDatabaseId, "Linked Database ID"},
    {kCommon, session_parameters::kPopulationDivisor, "Population Divisor"},
    {kCommon, session_parameters::kGeneralStandardSelections, "General Standard Selections"},
    {kCommon, session_parameters::kStandardSelectionsEnabled, "Standard Selections Enabled"},
    {kCommon, session_parameters::kPackedDescriptions, nullptr},
    {TSession::kRate, rate_parameters::kPercentagesDimension, "Percentages Dimension"},
    {TSession::kRate, rate_parameters::kMaximumAge, "Maximum Age Value"},
    {TSession::kRate, rate_parameters::kGeographicIndicator, "Geographic Indicator"},
    {TSession::kRate, rate_parameters::kStandardPopulationYear, "Standard Pop Year"},
    {TSession::kRate, rate_parameters::kPLevelRate, "P-Level Rate"},
    {TSession::kRate, rate_parameters::kPLevelApc, "P-Level EAPC"},
    {TSession::kRate, rate_parameters::kPLevelApcToZero, "P-Level EAPC to Zero"},
    {TSession::kRate, rate_parameters::kPLevelApcToApc, "P-Level EAPC to EAPC"},
    {TSession::kRate, rate_parameters::kStdErrorsAndIntervals, "Std Error, Conf. Intervals"},
    {TSession::kRate, rate_parameters::kMinCasesForRate, "Min Cases For Rate"},
    {TSession::kRate, rate_parameters::kRatesAsCasesPer, "Rates As Cases Per"},
    {TSession::kRate, rate_parameters::kPValuesForApc, "P-Values for EAPC"},
    {TSession::kRate, rate_parameters::kOneYearForPc, "1 Year for PC's"},
    {TSession::kRate, rate_parameters::kNonWeightedApcs, "Non-weighted EAPCs"},
    {TSession::kRate, rate_parameters::kMinimumAge, "Minimum Age Value"},
    {TSession::kRate, rate_parameters::kDefaultDecimalPlaces, "Default Decimal Places"},
    {TSession::kRate, rate_parameters::kTrendsOnFrequencies, "Trends on Frequencies"},
    {TSession::kRate, rate_parameters::kIncludeCountRows, "Include Count Rows"},
    {TSession::kRate, rate_parameters::kMpSirReferentRates, "MPSIR Referent Rates"},
    {TSession::kRate, rate_parameters::kBlankRatesAndPops, "Blank Rates and Pops"},
    {TSession::kRate, rate_parameters::kStdSelectionMalignant, "Std Selection - Malignant Behavior"},
    {TSession::kRate, rate_parameters::kIncludeRateRatios, "Include Rate Ratios"},
    {TSession::kRate, rate_parameters::kRateRatioOverlap, "Rate Ratio Overlap"},
    {TSession::kRate, rate_parameters::kUseMinPopulation, "Use Min Population For Rate"},
    {TSession::kRate, rate_parameters::kMinPopulation, "Min Population For Rate"},
    {TSession::kRate, rate_parameters::kModifiedGamma, "Modified Gamma For Conf. Intervals"},
    {TSession::kRate, rate_parameters::kNormalRatioIntervals, "Normal Conf. Intervals For Ratios"},
    {TSession::kCaseListing, case_listing_parameters::kDatabaseType, "Database Type"},
    {TSession::kCaseListing, case_listing_parameters::kGeographicIndicator, "Geographic Indicator"},
    {TSession::kCaseListing, case_listing_parameters::kExpectedRateDatabase, "Expected Rate DB"},
    {TSession::kCaseListing, case_listing_parameters::kPersonShading, "Person Shading"},
    {TSession::kCaseListing, case_listing_parameters::kMalignantOnly, "Malignant Cases Only"},
    {TSession::kCaseListing, case_listing_parameters::kOldMatchCount, nullptr},
    {TSession::kSurvival, survival_parameters::kRateTableId, "Rate Table ID"},
    {TSession::kSurvival, survival_parameters::kSurvivalSelections, "Standard Selections"},
    {TSession::kSurvival, survival_parameters::kCutoffMonth, "Study Cut-off Month"},
    {TSession::kSurvival, survival_parameters::kCutoffYear, "Study Cut-off Year"},
    {TSession::kSurvival, survival_parameters::kLostMonth, "Month Lost to Follow-up"},
    {TSession::kSurvival, survival_parameters::kLostYear, "Year Lost to Follow-up"},
    {TSession::kSurvival, survival_parameters::kIntervalCount, "Number of Intervals"},
    {TSession::kSurvival, survival_parameters::kMonthsPerInterval, "Months per Interval"},
    {TSession::kSurvival, survival_parameters::kZTestInterval, "Z-test Interval"},
    {TSession::kSurvival, survival_parameters::kStandardLifeTable, "Standard Life Table"},
    {TSession::kSurvival, survival_parameters::kAdjustOverOne, "Adjust Rates Over 1.0"},
    {TSession::kSurvival, survival_parameters::kAdjustIncreasing, "Adjust Increating Rates"},
    {TSession::kSurvival, survival_parameters::kSePercentage, "Standard Error Percentage Value"},
    {TSession::kSurvival, survival_parameters::kMinimumCases, "Suppress Pages under Min Cases Value"},
    {TSession::kSurvival, survival_parameters::kCumObserved, "Cum Observed Rate in Summary"},
    {TSession::kSurvival, survival_parameters::kCumExpected, "Cum Expected Rate in Summary"},
    {TSession::kSurvival, survival_parameters::kCumRelative, "Cum Relative Rate in Summary"},
    {TSession::kSurvival, survival_parameters::kCumStandardErrors, "Cum SE for Obs and/or Rel Rate in Summary"},
    {TSession::kSurvival, survival_parameters::kCumCrude, "Cum Crude Rate in Summary"},
    {TSession::kSurvival, survival_parameters::kHeterogeneity, "Adjust for Heterogeneity"},
    {TSession::kSurvival, survival_parameters::kCrudeBelowZero, "Adjust for Crude Survival less than Zero"},
    {TSession::kSurvival, survival_parameters::kExcludeUnknownCause, "Exclude Absent/Missing Cause of Death"},
    {TSession::kSurvival, survival_parameters::kCensorUnknownCause, "Censor Absent/Missing Cause of Death"},
    {TSession::kSurvival, survival_parameters::kDecimalPlaces, "Num Decimal Places"},
    {TSession::kSurvival, survival_parameters::kCaseListing, "Case Listing"},
    {TSession::kSurvival, survival_parameters::kSePercentageOn, "Standard Error Percentage"},
    {TSession::kSurvival, survival_parameters::kSuppressUnderMinimum, "Suppress Pages under Min Cases"},
    {TSession::kSurvival, survival_parameters::kShowPercentages, "Show Percentages"},
    {TSession::kSurvival, survival_parameters::kPeriodMethod, "Period Method"},
    {TSession::kSurvival, survival_parameters::kPeriodIntervalYears, "Period Interval Years"},
    {TSession::kSurvival, survival_parameters::kPeriodDetail, "Period Contribution Detail"},
    {TSession::kSurvival, survival_parameters::kSummaryIntervals, "Confidence Intervals in Summary"},
    {TSession::kSurvival, survival_parameters::kConfidenceLevel, "Confidence Interval Level"},
    {TSession::kSurvival, survival_parameters::kPeriodSingleYear, nullptr},
    {TSession::kSurvival, survival_parameters::kKaplanMeier, "Kaplan-Meier Method"},
    {TSession::kSurvival, survival_parameters::kSpecialInSummary, "Use Special Interval in Summary"},
    {TSession::kSurvival, survival_parameters::kZerothInterval, "Include Zeroth Interval"},
    {TSession::kSurvival, survival_parameters::kSummaryDimension, "Interval Dimension In Summary"},
    {TSession::kSurvival, survival_parameters::kCumulativeSummary, "Cumulative Summary Table"},
    {TSession::kSurvival, survival_parameters::kPeriodMaxYears, "Period Maximum Cohort Years"},
    {TSession::kSurvival, survival_parameters::kIncludeOtherCause, "Include Other Cause of Death"},
    {TSession::kSurvival, survival_parameters::kSummaryMedian, "Summary Median Survival"},
    {TSession::kPrevalence, prevalence_parameters::kMultiplePrimaryType, "Multuple Primary Selection Type"},
    {TSession::kPrevalence, prevalence_parameters::kPrevalenceMonth, "Month of Prevalence"},
    {TSession::kPrevalence, prevalence_parameters::kPrevalenceYear, "Year of Prevalence"},
    {TSession::kPrevalence, prevalence_parameters::kStatisticType, "Type of Prevalence Statistic"},
    {TSession::kPrevalence, prevalence_parameters::kStdErrorsAndLimits, "Std Errors and Conf Intervals"},
    {TSession::kPrevalence, prevalence_parameters::kGeographicIndicator, "Geographic Indicator"},
    {TSession::kPrevalence, prevalence_parameters::kConfidenceLimit, "Confidence Limit"},
    {TSession::kPrevalence, prevalence_parameters::kDisplayByTimePrior, "Display by Time Prior to Pravalence Date"},
    {TSession::kPrevalence, prevalence_parameters::kIntervalYears, "Interval Years"},
    {TSession::kPrevalence, prevalence_parameters::kSurvivalMethod, "Survival Method"},
    {TSession::kPrevalence, prevalence_parameters::kExcludeDeathCertificates, "Exclude Death Cert and Autopsy Only"},
    {TSession::kPrevalence, prevalence_parameters::kStandardPrevalenceTable, "Standard Prevalence Table"},
    {TSession::kPrevalence, prevalence_parameters::kSurvivalSummary, "Survival Summary"},
    {TSession::kPrevalence, prevalence_parameters::kDetailedSurvival, "Detailed Survival"},
    {TSession::kPrevalence, prevalence_parameters::kDecimalPlaces, "Decimal Places for Proportions"},
    {TSession::kPrevalence, prevalence_parameters::kHideBelowMinimum, "Hide Stat Less Than Min"},
    {TSession::kPrevalence, prevalence_parameters::kMinimumCases, "Min Cases For Statistic"},
    {TSession::kPrevalence, prevalence_parameters::kCasesAliveFirstInterval, "Cases Alive First Interval"},
    {TSession::kPrevalence, prevalence_parameters::kMinimumFirstInterval, "Min Cases First Interval"},
    {TSession::kPrevalence, prevalence_parameters::kCasesLastUsedInterval, "Cases Last Used Interval"},
    {TSession::kPrevalence, prevalence_parameters::kMinimumLastInterval, "Min Cases Last Used Interval"},
    {TSession::kPrevalence, prevalence_parameters::kMaxIntervals, "Max Value for Intervals"},
    {TSession::kPrevalence, prevalence_parameters::kMidYearPopulations, "Mid-year Population Data"},
    {TSession::kPrevalence, prevalence_parameters::kRateTableId, "Rate Table ID"},
    {TSession::kPrevalence, prevalence_parameters::kMinimumAge, "Minimum Age Value"},
    {TSession::kPrevalence, prevalence_parameters::kMaximumAge, "Maximum Age Value"},
    {TSession::kPrevalence, prevalence_parameters::kStandardPopulationYear, "Std Population Year"},
    {TSession::kPrevalence, prevalence_parameters::kDurationYears, "Duration Years"},
    {TSession::kPrevalence, prevalence_parameters::kIntervalsToTotals, "Intervals to Totals"},
    {TSession::kPrevalence, prevalence_parameters::kRunWithAgeDx, "Run with Age Dx Var"},
    {TSession::kPrevalence, prevalence_parameters::kCutPointMonths, "Cut Point Months"},
    {TSession::kPrevalence, prevalence_parameters::kUseMinPopulation, "Use Min Population For Stats"},
    {TSession::kPrevalence, prevalence_parameters::kMinPopulation, "Min Population For Stats"},
    {TSession::kMpSir, mpsir_parameters::kRateTableId, "Rate Table ID"},
    {TSession::kMpSir, mpsir_parameters::kIndexTumorRule, "Standard Selection Type"},
    {TSession::kMpSir, mpsir_parameters::kMalignantOnly, "Malignant Selections"},
    {TSession::kMpSir, mpsir_parameters::kCutoffMonth, "Month of Study Cut-off"},
    {TSession::kMpSir, mpsir_parameters::kCutoffYear, "Year of Study Cut-off"},
    {TSession::kMpSir, mpsir_parameters::kLatencyMonths, "Latency Exclusion Months"},
    {TSession::kMpSir, mpsir_parameters::kConfidenceLevel, "Confidence Interval"},
    {TSession::kMpSir, mpsir_parameters::kExactMethod, "Exact Method for Confidence Interval"},
    {TSession::kMpSir, mpsir_parameters::kOutputTableType, "Output Table Type"},
    {TSession::kMpSir, mpsir_parameters::kLimitToEvents, "Limit to Persons with Events"},
    {TSession::kMpSir, mpsir_parameters::kMultipleOutcome, "Multiple Outcome Analysis"},
    {TSession::kMpSir, mpsir_parameters::kExitAtEvent, "Single Outcome Exit at Event"},
    {TSession::kMpSir, mpsir_parameters::kStopAtMatchingRecord, "Stop Analysis at Matching Record"},
    {TSession::kMpSir, mpsir_parameters::kStudyStartMonth, "Month of Study Start"},
    {TSession::kMpSir, mpsir_parameters::kStudyStartYear, "Year of Study Start"},
    {TSession::kMpSir, mpsir_parameters::kDefaultDecimalPlaces, "Default Decimal Places"},
    {TSession::kMpSir, mpsir_parameters::kExcludeDeathCertificates, "Exclude Autopsy Only Selections"},
    {TSession::kMpSir, mpsir_parameters::kSexInEventVariable, "Sex Included in Merged Event Variable"},
    {TSession::kMpSir, mpsir_parameters::kIndexOnlyForFrequency, "Count Only Index Record for Frequency"},
    {TSession::kMpSir, mpsir_parameters::kEventRecordsForFrequency, "Count Specific Events for Frequency"},
    {TSession::kMpSir, mpsir_parameters::kPriorRecordsForFrequency, "Count Records Before Index"},
    {TSession::kMpSir, mpsir_parameters::kNonEventRecordsForFrequency,
     "Count Non-event Records after Index for Frequency"},
    {TSession::kMpSir, mpsir_parameters::kHistoricCompatibility, "Historic Compatibility"},
    {TSession::kMpSir, mpsir_parameters::kPercentagesDimension, "Percentages Dimension"},
    {TSession::kMpSir, mpsir_parameters::kEventOnIndexRecord, "Event On Index Record"},
    {TSession::kMpSir, mpsir_parameters::kStopAtMalignantTumor, "Stop Analysis at Malignant Tumor"},
    {TSession::kFrequency, frequency_parameters::kPercentagesDimension, "Percentages Dimension"},
    {TSession::kFrequency, frequency_parameters::kStdErrorsAndIntervals, "Std Error, Conf. Intervals"},
    {TSession::kFrequency, frequency_parameters::kTrendsOnFrequencies, "Trends on Frequencies"},
    {TSession::kFrequency, frequency_parameters::kIncludeCountRows, "Include Count Rows"},
};

// Turns a key list into a map from parameter number to key, so that both tests can look up by
// number. The common keys are returned for kCommon alone and are not mixed into a kind's result. A
// kind without keys gives an empty map: its rows with a text then fail and its null rows pass.
std::map<int32_t, std::string> KeysOf(int32_t kind) {
  std::map<int32_t, std::string> keys;
  // kCommon is a value of this test and no session kind, so it has to be branched off before
  // KindParameterKeys is asked. The chosen list is fetched once and stays alive until the loop
  // ends.
  for (const auto& key :
       kind == kCommon ? session_text::CommonParameterKeys() : session_text::KindParameterKeys(kind)) {
    // The subscript inserts or overwrites, so if two entries of a list shared a number, the later
    // key would be the one compared. The text is stored as a std::string, which lets the tests
    // compare it by content.
    keys[key.index] = key.key;
  }
  // The map is handed back by value and owns its strings, so callers may keep it, or iterators
  // into it, for as long as they hold the result.
  return keys;
}

// Goes from the names to the keys: for each row it asks the session code which key the number has
// and compares it with the text in the row. A constant moved to another number fails here because
// it then meets another parameter's key or none.
TEST(SessionParametersTest, EveryNameCarriesItsKey) {
  for (const auto& named : kNamedParameters) {
    // The map needs a name of its own because the iterator found below points into it. It is
    // rebuilt for each row, which costs little at this table's size and keeps the rows
    // independent.
    const auto keys = KeysOf(named.kind);
    // A lookup through the subscript would insert an empty key for an absent number, and would not
    // compile on a const map. With find, absence stays visible as the end iterator.
    const auto found = keys.find(named.index);
    // The null case has to be split off first, because comparing a std::string with a null
    // character pointer is undefined.
    if (named.key == nullptr) {
      // A row with nullptr claims that the number is missing from the text form, so finding any
      // key is the failure. The packed descriptions are such a case: parameter 18 is a count used
      // by the binary record, and a failure would read "kind -1, parameter 18".
      EXPECT_EQ(found, keys.end()) << "kind " << named.kind << ", parameter " << named.index;
    } else {
      // This has to be ASSERT, since the next line dereferences the iterator and the end iterator
      // must not be dereferenced. A missing key therefore ends the whole test, and the rows after
      // it are not checked in that run.
      ASSERT_NE(found, keys.end()) << "kind " << named.kind << ", parameter " << named.index;
      // A differing text does not end the loop, so one run lists the mismatches of all rows it
      // reaches. The left side is a std::string, so the characters are compared and not the
      // pointers.
      EXPECT_EQ(found->second, named.key) << "kind " << named.kind << ", parameter " << named.index;
    }
  }
}

// Goes the opposite way, from the keys to the names. The test above cannot notice a key that has
// no row, because it visits rows alone; here such a key fails. The text itself is not compared
// again, just kind and number.
TEST(SessionParametersTest, EveryKeyedParameterHasAName) {
  // The kinds are listed by hand, so a kind added to TSession is covered once it is added here as
  // well. The braces turn each constant into int32_t, which gives the list the single element type
  // the loop needs.
  for (const int32_t kind :
       {kCommon, int32_t{TSession::kRate}, int32_t{TSession::kFrequency}, int32_t{TSession::kSurvival},
        int32_t{TSession::kCaseListing}, int32_t{TSession::kMpSir}, int32_t{TSession::kPrevalence}}) {
    // A frequency session's keys are searched among the rate rows, because the two kinds share
    // their numbering. The rows filed under kFrequency are therefore not consulted here, and a key
    // that frequency alone has would need a rate row with the same number to pass.
    const int32_t mapKind = kind == TSession::kFrequency ? int32_t{TSession::kRate} : kind;
    // The map KeysOf returns is a temporary that lives until this loop ends, so the references to
    // index and key stay valid in the body.
    for (const auto& [index, key] : KeysOf(kind)) {
      // Has to start at false for each key; declared outside this loop, one match would carry over
      // and let later unnamed keys pass.
      bool named = false;
      for (const auto& parameter : kNamedParameters) {
        // Kind and number both have to match, since a number alone can belong to several kinds. A
        // kind's key is not satisfied by a kCommon row either: the common keys are checked in
        // their own pass.
        named = named || (parameter.kind == mapKind && parameter.index == index);
      }
      // The message prints the kind being walked and not mapKind, so a missing frequency key is
      // reported as frequency although the rate rows were searched. It shows the key's text
      // because an unnamed parameter has no constant to point to. The loop continues, so all
      // unnamed keys appear in one run.
      EXPECT_TRUE(named) << "kind " << kind << ": " << key;
    }
  }
}

}  // namespace
