/*
 * Holds the vocabulary of the session text form as constant tables: section names, parameter keys
 * with their forms and ranges, special string names and the texts of coded values. Readers and
 * writers fetch the tables by session kind, while the checks ask whether a value is allowed and
 * get the wording of the broken rule. Allows accepts a value that means nothing chosen yet, and
 * ChoiceRefusal rejects that same value for a statistic that needs a choice. AllowedValues is the
 * common source of ranges for both the tests and the messages, so the two agree. The accessors
 * hand out views of static tables, which stay valid for the whole run and are never owned by the
 * caller.
 */
#include "engine/session/session_text_keys.h"

#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/session/session.h"
#include "engine/session/session_refusal.h"
#include "engine/session/standard_selection_bits.h"
#include "engine/session/survival_parameters.h"

namespace session_text {

// Adding a statistic or a dimension without extending its list of names fails here at compile time
// instead of giving empty names later.
static_assert(kStatistics.codes == TSession::kNumStatistics, "a statistic code without a name");
static_assert(kDimensions.codes == TSessionVar::kAltColumn + 1, "a dimension code without a name");

namespace {

using enum ValueForm;

// The limits are doubles because parameters are held as doubles; 32767 and 2147483647 are both
// exact in that type.
constexpr double kShortMax = std::numeric_limits<int16_t>::max();
constexpr double kLongMax = std::numeric_limits<int32_t>::max();
// The ranges the dialogs' edits and lists keep their values in (0 where an edit is empty or nothing is chosen yet).
constexpr ValueRange kIds = Within(0, kLongMax);           // catalogue IDs
// The same span as the IDs, but named apart so that either can be changed alone.
constexpr ValueRange kCounts = Within(0, kLongMax);        // counts, divisors, seconds
constexpr ValueRange kNotNegative = Within(0, kShortMax);  // years, ages, minimum counts
constexpr ValueRange kThreeDigits = Within(0, 999);
constexpr ValueRange kFourDigits = Within(0, 9999);
constexpr ValueRange kSevenDigits = Within(0, 9999999);
constexpr ValueRange kDecimalPlaces = Within(0, 9);
constexpr ValueRange kPercentages = Within(0, 100);  // a confidence level only some output reads
constexpr ValueRange kPLevels = Within(0, 1);
// Values that every run of the kind reads and no run can do without: a confidence level above 0 and below 100 (a new
// survival session holds the dialogs' default; a prevalence session's 0 stands for nothing chosen, kEvery); the month
// and year lists of the dates, the months and the year codes 1 to 250 after 1800 (0: nothing chosen).
constexpr ValueRange kLevels = Between(0, 100);
// A month of 0 lies outside this range. It is accepted while editing only because the keys that
// use the range carry kEvery.
constexpr ValueRange kOfferedMonths = Within(1, 12);
constexpr ValueRange kOfferedYears = Within(kFirstOfferedYear, kLastOfferedYear);

// The statistics a special string or a parameter's choice is needed by (bits of statistic codes).
constexpr uint32_t Statistics(std::initializer_list<int32_t> codes) {
  // Each code sets one bit: the codes 2 and 4 give 4 + 16 = 20. A code must lie between 0 and 31
  // to fit.
  uint32_t bits = 0;
  for (const int32_t code : codes) {
    bits |= uint32_t{1} << code;
  }
  return bits;
}
// One bit for each statistic from code 0 up. The shift works only while there are fewer than 32
// statistics. ChoiceRefusal compares with this value to tell a need of every statistic from a need
// of some.
constexpr uint32_t kAll = (uint32_t{1} << TSession::kNumStatistics) - 1;
constexpr uint32_t kAgeAdjustedRates = Statistics({2, 4});
constexpr uint32_t kExpectedRates = Statistics({5, 7});
// The codes 1 to 4 give 2 + 4 + 8 + 16 = 30, so the scale of rates is asked for by these four
// only.
constexpr uint32_t kRateStatistics = Statistics({1, 2, 3, 4});
constexpr const char* kRateScale = "a whole number of cases from 1 to 2147483647 that rates are per, or 0 for 100000";
// A choice every statistic of the kind needs.
constexpr Choice kEvery = {kAll, nullptr};

// In these lists the position of a name, counted from 0, is its code: "Population" is 1 here.
// Moving or inserting a name would give another meaning to codes that sessions already hold.
constexpr CodeList kPrimaryDataTypes = Listed("Case, Population, Std Population, Expected Rate, Accounting,");
constexpr CodeList kSelectionTypes = Listed("All Matches, Person, First Match,");
constexpr CodeList kSelectionOptions = Listed("Both, Prior, Subsequent,");
constexpr CodeList kSelectionOperators = Listed("Less Than, Equals, Greater Than,", 1);
constexpr CodeList kPersonSelectionTypes = Listed("None, Index Only, All But Index, All Records,");
constexpr CodeList kFileLinkTypes = Listed("None, Search, Table, Both Search and Table");
constexpr CodeList kPercentagesDimensions = Listed("None, Row, Column");
constexpr CodeList kGeographicIndicators = Listed("None, State Region, County");
constexpr CodeList kRateRatioOverlaps = Listed("None, Merged, Variable");
constexpr CodeList kSummaryIntervalDimensions = Listed("Row, Column, Page, NotApplicable");
constexpr CodeList kStandardSelectionTypes =
    Listed("First Primary, First Primary in DB, First Malignant, First Malignant in DB, First Criteria Match,");
constexpr CodeList kOutputTableTypes = Listed("Standard, Case Listing, Frequency,");
constexpr CodeList kMultiplePrimarySelectionTypes =
    Listed("First Malignant, All Tumors, First Primary Matching, First Primary Only, First Primary in DB,");
// The comma after the last name leaves an empty entry behind it, which ListEntry returns as an
// empty text.
constexpr CodeList kSurvivalMethods = Listed("Observed, Profile,");

// Each row gives the place in the parameter array, the key, the form, the list of a coded value,
// the range and the choice. A row without a range gets the one its form implies in AllowedValues.
// "Statistic" must stay first, because ReadFlags needs it before it can ask for the kind. These
// places run from 0 to 17, and the tables of the kinds start at 20.
constexpr ParameterKey kCommonKeys[] = {
    {0, "Statistic", kCoded, kStatistics},
    {1, "Database ID", kInteger, {}, kIds},
    {2, "Elapsed Seconds", kInteger, {}, kCounts},
    {3, "Use Summary Files", kFlag},
    {4, "Primary Data Type", kCoded, kPrimaryDataTypes},
    {5, "Selection Type", kCoded, kSelectionTypes},
    {6, "Selection Option", kCoded, kSelectionOptions},
    {7, "Execution Start", kReal},
    {8, "Selection Operator", kCoded, kSelectionOperators},
    {9, "Match Count", kShort, {}, kNotNegative},
    {10, "Person Selection Type", kCoded, kPersonSelectionTypes},
    {11, "File Link Type", kCoded, kFileLinkTypes},
    {12, "Modified", kFlag},
    {13, "Run With Pop Warning Var", kFlag},
    {14, "Linked Database ID", kInteger, {}, kIds},
    {15, "Population Divisor", kInteger, {}, kCounts},
    {16, "General Standard Selections", kBitSet},
    {17, "Standard Selections Enabled", kBitSet},
};

// Rate and Frequency sessions.
constexpr ParameterKey kRateKeys[] = {
    {20, "Percentages Dimension", kCoded, kPercentagesDimensions},
    {21, "Maximum Age Value", kShort, {}, kNotNegative},
    {22, "Geographic Indicator", kCoded, kGeographicIndicators},
    {23, "Standard Pop Year", kShort, {}, kNotNegative, {kAgeAdjustedRates, "the number of a standard population"}},
    {24, "P-Level Rate", kReal, {}, kPLevels},
    {25, "P-Level EAPC", kReal, {}, kPLevels},
    {26, "P-Level EAPC to Zero", kReal, {}, kPLevels},
    {27, "P-Level EAPC to EAPC", kReal, {}, kPLevels},
    {28, "Std Error, Conf. Intervals", kFlag},
    {29, "Min Cases For Rate", kShort, {}, kNotNegative},
    // A new session's -1 stands for the preferences' scale until the Output page stores one.
    {30, "Rates As Cases Per", kInteger, {}, Within(0, kLongMax), {kRateStatistics, kRateScale, -1}},
    {31, "P-Values for EAPC", kFlag},
    {32, "1 Year for PC's", kFlag},
    {33, "Non-weighted EAPCs", kFlag},
    {34, "Minimum Age Value", kShort, {}, kNotNegative},
    {35, "Default Decimal Places", kShort, {}, kDecimalPlaces},
    {36, "Trends on Frequencies", kFlag},
    {37, "Include Count Rows", kFlag},
    {38, "MPSIR Referent Rates", kFlag},
    {39, "Blank Rates and Pops", kFlag},
    {40, "Std Selection - Malignant Behavior", kFlag},
    {41, "Include Rate Ratios", kFlag},
    {42, "Rate Ratio Overlap", kCoded, kRateRatioOverlaps},
    {43, "Use Min Population For Rate", kFlag},
    {44, "Min Population For Rate", kInteger, {}, kSevenDigits},
    {45, "Modified Gamma For Conf. Intervals", kFlag},
    {46, "Normal Conf. Intervals For Ratios", kFlag},
};

// survival_parameters::kSePercentage and kMinimumCases have keys of their own: files of older versions hold the flags
// of kSePercentageOn and kSuppressUnderMinimum under keys that differ from theirs only in letter case, and those still
// read into the flags. kPeriodSingleYear has no key.
constexpr ParameterKey kSurvivalKeys[] = {
    {20, "Rate Table ID", kInteger, {}, kIds, {kExpectedRates, "the ID of an expected-rate table"}},
    {21, "Standard Selections", kSurvivalSelections, {}, Within(0, 1023)},
    {22, "Study Cut-off Month", kShort, {}, kOfferedMonths, kEvery},
    {23, "Study Cut-off Year", kShort, {}, kOfferedYears, kEvery},
    {24, "Month Lost to Follow-up", kShort, {}, kOfferedMonths, kEvery},
    {25, "Year Lost to Follow-up", kShort, {}, kOfferedYears, kEvery},
    {26, "Number of Intervals", kShort, {}, kFourDigits},
    // The record pass divides by it in every run.
    {27, "Months per Interval", kShort, {}, Within(1, 9999), kEvery},
    {28, "Z-test Interval", kShort, {}, kFourDigits},
    {29, "Standard Life Table", kFlag},
    {30, "Adjust Rates Over 1.0", kFlag},
    {31, "Adjust Increating Rates", kFlag},
    {32, "Standard Error Percentage Value", kShort, {}, kThreeDigits},
    {33, "Suppress Pages under Min Cases Value", kShort, {}, kFourDigits},
    {34, "Cum Observed Rate in Summary", kFlag},
    {35, "Cum Expected Rate in Summary", kFlag},
    {36, "Cum Relative Rate in Summary", kFlag},
    {37, "Cum SE for Obs and/or Rel Rate in Summary", kFlag},
    {38, "Cum Crude Rate in Summary", kFlag},
    {39, "Adjust for Heterogeneity", kIntegerOrFlag, {}, Within(0, 2)},
    {40, "Adjust for Crude Survival less than Zero", kFlag},
    {41, "Exclude Absent/Missing Cause of Death", kFlag},
    {42, "Censor Absent/Missing Cause of Death", kFlag},
    {43, "Num Decimal Places", kShort, {}, kDecimalPlaces},
    {44, "Case Listing", kFlag},
    {45, "Standard Error Percentage", kFlag},
    {46, "Suppress Pages under Min Cases", kFlag},
    {47, "Show Percentages", kFlag},
    {48, "Period Method", kFlag},
    {49, "Period Interval Years", kShort, {}, kFourDigits},
    {50, "Period Contribution Detail", kFlag},
    {51, "Confidence Intervals in Summary", kFlag},
    {52, "Confidence Interval Level", kReal, {}, kLevels},
    {54, "Kaplan-Meier Method", kFlag},
    {55, "Use Special Interval in Summary", kFlag},
    {56, "Include Zeroth Interval", kFlag},
    {57, "Interval Dimension In Summary", kCoded, kSummaryIntervalDimensions},
    {58, "Cumulative Summary Table", kFlag},
    {59, "Period Maximum Cohort Years", kShort, {}, kFourDigits},
    {60, "Include Other Cause of Death", kFlag},
    {61, "Summary Median Survival", kFlag},
};

// The same place means different things in different kinds: 21 is a selection type here, but a
// maximum age in rate sessions. A row must therefore be looked up with the kind it belongs to. The
// months and years of study start and cut-off carry kEvery, so they may be unchosen while a
// session is edited but not when a statistic is run.
constexpr ParameterKey kMpSirKeys[] = {
    {20, "Rate Table ID", kInteger, {}, kIds},
    {21, "Standard Selection Type", kCoded, kStandardSelectionTypes},
    {22, "Malignant Selections", kFlag},
    {23, "Month of Study Cut-off", kShort, {}, kOfferedMonths, kEvery},
    {24, "Year of Study Cut-off", kShort, {}, kOfferedYears, kEvery},
    {25, "Latency Exclusion Months", kShort, {}, kThreeDigits},
    {26, "Confidence Interval", kReal, {}, kPercentages},
    {27, "Exact Method for Confidence Interval", kFlag},
    {28, "Output Table Type", kCoded, kOutputTableTypes},
    {29, "Limit to Persons with Events", kFlag},
    {30, "Multiple Outcome Analysis", kFlag},
    {31, "Single Outcome Exit at Event", kFlag},
    {32, "Stop Analysis at Matching Record", kFlag},
    {33, "Month of Study Start", kShort, {}, kOfferedMonths, kEvery},
    {34, "Year of Study Start", kShort, {}, kOfferedYears, kEvery},
    {35, "Default Decimal Places", kShort, {}, kDecimalPlaces},
    {36, "Exclude Autopsy Only Selections", kFlag},
    {37, "Sex Included in Merged Event Variable", kFlag},
    {38, "Count Only Index Record for Frequency", kFlag},
    {39, "Count Specific Events for Frequency", kFlag},
    {40, "Count Records Before Index", kFlag},
    {41, "Count Non-event Records after Index for Frequency", kFlag},
    {42, "Historic Compatibility", kFlag},
    {43, "Percentages Dimension", kCoded, kPercentagesDimensions},
    {44, "Event On Index Record", kFlag},
    {45, "Stop Analysis at Malignant Tumor", kFlag},
};

// The keys are looked up as they are spelled here, so the spelling is part of the file format and
// a changed letter would orphan the value in existing files. "Duration Years" must be 1 to 999 for
// a run, while "Interval Years" and "Intervals to Totals" accept just 0 and 1.
constexpr ParameterKey kPrevalenceKeys[] = {
    {20, "Multuple Primary Selection Type", kCoded, kMultiplePrimarySelectionTypes},
    {21, "Month of Prevalence", kShort, {}, kOfferedMonths, kEvery},
    {22, "Year of Prevalence", kShort, {}, kOfferedYears, kEvery},
    {23, "Type of Prevalence Statistic", kCoded, kOutputTableTypes},
    {24, "Std Errors and Conf Intervals", kFlag},
    {25, "Geographic Indicator", kCoded, kGeographicIndicators},
    {26, "Confidence Limit", kReal, {}, kLevels, kEvery},
    {27, "Display by Time Prior to Pravalence Date", kFlag},
    {28, "Interval Years", kShort, {}, Within(0, 1)},
    {29, "Survival Method", kCoded, kSurvivalMethods},
    {30, "Exclude Death Cert and Autopsy Only", kFlag},
    {31, "Standard Prevalence Table", kFlag},
    {32, "Survival Summary", kFlag},
    {33, "Detailed Survival", kFlag},
    {34, "Decimal Places for Proportions", kShort, {}, kDecimalPlaces},
    {35, "Hide Stat Less Than Min", kFlag},
    {36, "Min Cases For Statistic", kInteger, {}, kCounts},
    {37, "Cases Alive First Interval", kFlag},
    {38, "Min Cases First Interval", kInteger, {}, kCounts},
    {39, "Cases Last Used Interval", kFlag},
    {40, "Min Cases Last Used Interval", kInteger, {}, kCounts},
    {41, "Max Value for Intervals", kShort, {}, kNotNegative},
    {42, "Mid-year Population Data", kFlag},
    {43, "Rate Table ID", kInteger, {}, kIds},
    {44, "Minimum Age Value", kShort, {}, kNotNegative},
    {45, "Maximum Age Value", kShort, {}, kNotNegative},
    {46, "Std Population Year", kShort, {}, kNotNegative},
    {47, "Duration Years", kShort, {}, Within(1, 999), kEvery},
    {48, "Intervals to Totals", kShort, {}, Within(0, 1)},
    {49, "Run with Age Dx Var", kFlag},
    {50, "Cut Point Months", kFlag},
    {51, "Use Min Population For Stats", kFlag},
    {52, "Min Population For Stats", kInteger, {}, kCounts},
};

// "Database Type" has neither a list nor a range, so AllowedValues lets it be any 32-bit whole
// number.
constexpr ParameterKey kCaseListingKeys[] = {
    {20, "Database Type", kInteger},     {21, "Geographic Indicator", kCoded, kGeographicIndicators},
    {22, "Expected Rate DB", kFlag},     {23, "Person Shading", kFlag},
    {24, "Malignant Cases Only", kFlag},
};

// The position is the index of the string: "Year Var" is 0, "Footnote" 36 and the last name 62.
// Leaving a name out would shift all later ones and still compile, with a null pointer at the end,
// because the array's size is fixed by the type.
constexpr std::array<const char*, TSession::kNumSpecialStrings> kSpecialStringNames = {
    "Year Var",
    "Age Var",
    "Geographic Var",
    "Count Var",
    "Other Rate Var1",
    "Birth Month Var",
    "Begin Date",
    "Begin Month Var",
    "Begin Year Var",
    "End Date",
    "End Month Var",
    "End Year Var",
    "Vital Status Var",
    "Microscopic Confirmation Var",
    "Active Follow-up Var",
    "Tumor Behavior Var",
    "Record Sequence Var",
    "Report Source Var",
    "Other Rate Var2",
    "Age In Years Var",
    "Age Calc Month Var",
    "Age Calc Year Var",
    "Survival Month Var",
    "Survival Year Var",
    "Rate Var",
    "Person ID Vars",
    "Record Number Var",
    "Record Order Var",
    "Other Rate Var3",
    "Other Rate Var4",
    "Other Rate Var5",
    "Other Rate Var6",
    "Other Rate Var7",
    "Other Rate Var8",
    "Other Rate Var9",
    "Other Rate Var10",
    "Footnote",
    "MPSIR Event Var",
    "Latency",
    "Attained Age",
    "Attained Years",
    "First Malignant Var",
    "Link Vars",
    "Birth Year",
    "Exposure Date",
    "Exposure Month Var",
    "Exposure Year Var",
    "MPSIR Event Base Var",
    "Age Var Values",
    "Citation",
    "MPSIR Frequency Event Var",
    "MPSIR Follow-Up Year Var",
    "MPSIR Event Date",
    "MPSIR Event Month Var",
    "MPSIR Event Year Var",
    "Prevalence Exp Age Var",
    "Prevalence Exp Year Var",
    "Survival Interval",
    "Survival Summary Interval",
    "Age Selection Var",
    "Sex Selection Var",
    "Public Cases Selection Var",
    "Period Survival Estimate Years",
};

// The numbered sections are given by prefix only; the number from 1 is added by whoever reads or
// writes them.
constexpr SectionNames kMainSections = {"Session", "Files", "Subset", "Var", "SpecialStrings", "Flags"};
// KeyRule recognises a nested session by the leading "Rate", so all names here must start with it
// and none of the main ones may.
constexpr SectionNames kRateSections = {"Rate Session", "Rate Files",  "RateSubset",
                                        "RateVar",      "RateStrings", "RateFlags"};

// Each kind's first, the union after them.
constexpr const char* kCalculatedNames[] = {
    // Prevalence.
    "Age at Prevalence Date (Calculated)",
    "Time Prior To Prevalence Date",
    // MP-SIR.
    "Latency",
    "Attained Age",
    "Attained Calendar Year",
    "Selected Events",
    "Event Number",
    "Reason for Exit",
    "Total Number of Events",
    "Sequence Number (Calculated)",
    "Months Since Index (Calculated)",
    "Person Time Years (Calculated)",
    "Age at Event in Months (Calculated)",
    // Survival.
    survival_parameters::kOutcomeName,
    survival_parameters::kAdjustedAgeName,
    survival_parameters::kIntervalCountName,
    survival_parameters::kCumulativeExpectedName,
    survival_parameters::kFinalExpectedName,
    survival_parameters::kContributingYearsName,
    survival_parameters::kPeriodEstimateName,
    survival_parameters::kIntervalName,
    survival_parameters::kSummaryIntervalName,
    // A rate session of MP-SIR referent rates (its statistics' columns).
    "Stat/Rate",
    "Stat/Count",
    "Stat/Population",
};
// Each constant is the place where a group of names begins, and the next constant is where it
// ends. The groups hold 2, 11, 9 and 3 names, which gives the starts 0, 2, 13 and 22 and the total
// 25. Adding a name means moving every later constant.
constexpr size_t kPrevalenceNames = 0;
constexpr size_t kMpSirNames = 2;
constexpr size_t kSurvivalNames = 13;
constexpr size_t kRateNames = 22;
constexpr size_t kAllNames = 25;
// Catches a changed total only; a name moved from one group to another would still pass.
static_assert(std::size(kCalculatedNames) == kAllNames);

using enum Names;

// The special strings each kind's calculation reads: the database's fields its record passes read, the fields of its
// population files and expected-rate table (which files a run reads each from, and whether it reads it at all, follow
// from the session), the variables of the session that play a role.
constexpr SpecialStringRule kRateStrings[] = {
    {0, kField},
    {1, kField, kAgeAdjustedRates},
    {2, kDictionaryVariable},
    {3, kDictionaryVariable},
    {15, kField},
    {25, kFields},
    {26, kField},
    {27, kField},
    {37, kVariable},
    {47, kVariable},
    {59, kField},
    {60, kField},
    {61, kField},
};
// Unlike a rate session, a frequency session has no rule for the age field, index 1, nor for the
// event variables at 37 and 47. A string without a rule here is plain text to KeyRule.
constexpr SpecialStringRule kFrequencyStrings[] = {
    {0, kField},
    {2, kDictionaryVariable},
    {3, kDictionaryVariable},
    {15, kField},
    {25, kFields},
    {26, kField},
    {27, kField},
    {59, kField},
    {60, kField},
    {61, kField},
};
// The record order field, index 27, carries kAll here, whereas for rate and frequency sessions it
// names no statistics.
constexpr SpecialStringRule kCaseListingStrings[] = {
    {2, kDictionaryVariable},
    {3, kDictionaryVariable},
    {15, kField},
    {25, kFields},
    {26, kField},
    {27, kField, kAll},
    {59, kField},
    {60, kField},
    {61, kField},
};
// Indexes 0 and 1 are looked up as dictionary variables here but as database fields in a rate
// session, which is why each kind has a table of its own. The rows with kAll, such as the months
// and years at 7, 8, 10 and 11, are needed by every statistic. Indexes 57 and 58 name variables of
// the session itself.
constexpr SpecialStringRule kSurvivalStrings[] = {
    {0, kDictionaryVariable},
    {1, kDictionaryVariable},
    {4, kDictionaryVariable},
    {7, kField, kAll},
    {8, kField, kAll},
    {10, kField, kAll},
    {11, kField, kAll},
    {12, kField, kAll},
    {13, kField},
    {14, kField},
    {15, kField},
    {16, kField},
    {17, kField},
    {18, kDictionaryVariable},
    {19, kField, kAll},
    {20, kField, kAll},
    {21, kField, kAll},
    {24, kDictionaryVariable},
    {25, kFields},
    {26, kField},
    {27, kField},
    {28, kDictionaryVariable},
    {29, kDictionaryVariable},
    {30, kDictionaryVariable},
    {31, kDictionaryVariable},
    {32, kDictionaryVariable},
    {33, kDictionaryVariable},
    {34, kDictionaryVariable},
    {35, kDictionaryVariable},
    {57, kVariable},
    {58, kVariable},
    {59, kField},
    {60, kField},
    {61, kField},
};
// The person ID fields at 25 are required here and may be several, as the plural form says. The
// event month at 53 carries no need, while the event year at 54 does.
constexpr SpecialStringRule kMpSirStrings[] = {
    {5, kField, kAll},   {7, kField, kAll},  {8, kField, kAll},  {10, kField, kAll},    {11, kField, kAll},
    {12, kField, kAll},  {15, kField},       {16, kField, kAll}, {17, kField},          {19, kField, kAll},
    {25, kFields, kAll}, {26, kField},       {27, kField, kAll}, {37, kVariable, kAll}, {41, kField},
    {43, kField, kAll},  {45, kField, kAll}, {46, kField, kAll}, {51, kField, kAll},    {53, kField},
    {54, kField, kAll},  {59, kField},       {60, kField},       {61, kField},
};
// The year at index 0 is a field of the database, but the age at index 1 comes from the
// dictionary, so the two differ from the pairing in the survival table.
constexpr SpecialStringRule kPrevalenceStrings[] = {
    {0, kField},
    {1, kDictionaryVariable},
    {2, kDictionaryVariable},
    {3, kDictionaryVariable},
    {5, kField, kAll},
    {7, kField, kAll},
    {8, kField, kAll},
    {10, kField, kAll},
    {11, kField, kAll},
    {12, kField, kAll},
    {15, kField},
    {16, kField},
    {17, kField},
    {19, kField, kAll},
    {25, kFields, kAll},
    {26, kField},
    {27, kField, kAll},
    {41, kField},
    {43, kField, kAll},
    {59, kField},
    {60, kField},
    {61, kField},
};

// The keys of the sections other than the flags, numbers replaced by "#", and the rules of their values.
struct SectionKeyRule {
  // Written without a nested session's prefix; KeyRule maps "RateSubset#" to "Subset#" before it
  // compares.
  const char* section;
  const char* key;
  // Exactly one of the rule and the list is set in each row. KeyRule tests the list first, so the
  // null is never turned into a string.
  const char* rule;                // the rule, or for a coded value null
  const CodeList* list = nullptr;  // the list of a coded value
};
// Searched from the top with both patterns having to match in full. The rule for the version is
// fixed text, whereas ReadTextSections builds its message from the constants, so a new version has
// to be entered here as well.
constexpr SectionKeyRule kSectionKeyRules[] = {
    {"Session", "Version", "123 or 124"},
    {"Session", "Type", "the name of the kind of the statistic"},
    {"Session", "Files", "the number of files"},
    {"Session", "Subsets", "the number of subset sections"},
    {"Session", "Variables", "the number of variable sections"},
    {"Session", "SpecialStrings", "the number of special strings"},
    {"Session", "Flags", "the number of parameter lines"},
    {"Session", "Title#", "a title line"},
    {"Session", "Database", "the name of the database"},
    {"Session", "RateTable", "the name of the rate table"},
    {"Session", "Interval", "the special intervals"},
    {"Session", "MatrixInterval", "the summary intervals"},
    {"Session", "StandardYear", "the name of the standard population"},
    {"Files", "#", "a path, or \"Empty\""},
    {"Files", "Type#", nullptr, &kFileTypes},
    {"Subset#", "Type", nullptr, &kSubsetTypes},
    {"Subset#", "Line#", "a line of a selection statement on the database's fields"},
    {"Subset#", "Display#", "a line of text"},
    {"Var#", kVariableKeys.name, "the variable's name; a calculated one names what its calculation makes"},
    {"Var#", kVariableKeys.baseName, "a field of the database (Base and User origins)"},
    {"Var#", "UserDescription", "text"},
    {"Var#", kVariableKeys.type, nullptr, &kSpecialTypes},
    {"Var#", "Conversion", "text"},
    {"Var#", kVariableKeys.dimension, nullptr, &kDimensions},
    {"Var#", kVariableKeys.dimensionLevel, "a level of its own in its dimension, from 0 to the variables there less 1"},
    {"Var#", "AddOther", "\"true\" or \"false\""},
    {"Var#", kVariableKeys.origin, nullptr, &kOrigins},
    {"Var#", "RecordType", nullptr, &kRecordTypes},
    {"Var#", kVariableKeys.maxValue, "a whole number from 0 on"},
    {"Var#", "Ungrouped", "a number from -32768 to 32767"},
    {"Var#", "NonDiscrete", "a number from -32768 to 32767"},
    {"Var#", "Value#", kGroupingValues},
    {"Var#", "Label#", "a grouping's label"},
    {"Var#", "RawLabel#", "a grouping's raw label"},
    {"Var#", "Label#Line#", "a line of a merged group's selection statement"},
    {"Var#", "RawLabel#Line#", "a line of a merged group's raw selection statement"},
    {"Var#", "Selected", "an event count from 0 to 32767 with the selected events"},
};

// The name with every run of digits replaced by "#".
std::string Pattern(std::string_view name) {
  // A run of digits gives one "#" whatever its length: "RawLabel2Line13" becomes "RawLabel#Line#",
  // and the file key "12" becomes "#".
  std::string pattern;
  for (size_t i = 0; i < name.size(); ++i) {
    const bool digit = name[i] >= '0' && name[i] <= '9';
    if (!digit) {
      pattern += name[i];
    } else if (i == 0 || name[i - 1] < '0' || name[i - 1] > '9') {
      // Reached only at the first digit of a run; the later digits add nothing.
      pattern += '#';
    }
  }
  return pattern;
}

// Ties one bit of a selection value to the words the text form shows for it.
struct NamedBit {
  int32_t bit;
  const char* name;
};

// In writing order.
constexpr NamedBit kStandardSelectionBits[] = {
    {kMalignantBit, "Only Malignant Behavior"},
    {kKnownAgeBit, "Not Unknown Age"},
    {kSexBit, "Male of Female only"},
    {kLimitedUseBit, "Cases in Limited-Use Database only"},
    {kReportingSourceBit, "Not Death Cert or Autopsy only"},
};

// The bits the standard selections may hold: those with names.
constexpr int32_t StandardSelectionMask() {
  // Derived from the table, so giving a new bit a name also makes it an allowed one.
  int32_t mask = 0;
  for (const NamedBit& named : kStandardSelectionBits) {
    mask |= named.bit;
  }
  return mask;
}

// The bit for multiple primaries is not in this table, because SurvivalSelectionsText states it in
// both of its settings. The malignant and reporting source bits are the same constants the
// standard selections use.
constexpr NamedBit kSurvivalSelectionBits[] = {
    {survival_selection::kMicroscopicBit, "Only Micro Confirmed"},
    {survival_selection::kActiveFollowBit, "Only Actively Followed"},
    {kMalignantBit, "Only Malignant Behavior"},
    {survival_selection::kAgeNotFoundBit, "Not Unknown Age"},
    {survival_selection::kInvalidYearBit, "Not Invalid Year"},
    {survival_selection::kOtherNotFoundBit, "Not Unknown Value"},
    {survival_selection::kOldOtherNotFoundBit, "Not Unknown value"},
    {kReportingSourceBit, "Not Death Cert or Autopsy only"},
    {survival_selection::kLaterPrimariesBit, "Not Second Primaries"},
};

// The code-th entry of a list, without the blank that follows each ","; empty outside the list.
std::string_view ListEntry(const CodeList& list, int32_t code) {
  // Walks the commas until the wanted position. In "Observed, Profile," code 1 gives "Profile"
  // without its blank, code 2 the empty text after the last comma, and code 3 leaves the loop. A
  // negative code never enters it. The view points into the list's own text, so nothing is copied.
  std::string_view rest(list.names);
  for (int32_t i = 0; code >= 0; ++i) {
    const size_t comma = rest.find(',');
    if (i == code) {
      std::string_view entry = rest.substr(0, comma);
      if (!entry.empty() && entry.front() == ' ') {
        entry.remove_prefix(1);
      }
      return entry;
    }
    if (comma == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(comma + 1);
  }
  return {};
}

}  // namespace

// Words the rule for a special string. A single field is the case left for the final return, which
// also serves any value outside the enumeration.
std::string NamesText(Names names) {
  switch (names) {
    case kVariable:
      return "the name of a variable of the session";
    case kFields:
      return "fields of the database, separated by \"~\"";
    case kDictionaryVariable:
      return "a field of the files the run reads it from";
    case kField:
      break;
  }
  return "a field of the database";
}

// Gives the rule for any key of the text form, from a bare section name such as "Flags" or
// "Subset3". Three routes lead to it: the parameter tables for the flags, the index after "~" for
// the special strings, and the pattern table for the rest. An empty result means that the key is
// not known.
std::string KeyRule(int32_t kind, std::string_view section, std::string_view key) {
  const bool rate = section.starts_with("Rate");
  const SectionNames& names = SectionsOf(rate);
  if (section == names.flags) {
    // A nested session is judged by the rate tables whatever kind the outer session has.
    for (const auto keys : {CommonParameterKeys(), KindParameterKeys(rate ? TSession::kRate : kind)}) {
      for (const ParameterKey& parameter : keys) {
        if (key == parameter.key) {
          return RuleText(parameter);
        }
      }
    }
    return {};
  }
  if (section == names.specialStrings) {
    const size_t tilde = key.find('~');
    for (int32_t index = 0; tilde != std::string_view::npos && index < TSession::kNumSpecialStrings; ++index) {
      // The digits must match exactly, so "Footnote~36" is found but "Footnote~036" is not.
      // Without a "~" the loop is not entered and the result is empty.
      if (key.substr(tilde + 1) != std::to_string(index)) {
        continue;
      }
      for (const SpecialStringRule& rule : SpecialStringRules(rate ? TSession::kRate : kind)) {
        if (rule.index == index) {
          return NamesText(rule.names);
        }
      }
      // The index is valid, but this kind has no rule for it, so any text will do.
      return "text";
    }
    return {};
  }
  // The generic names of the other sections, a rate session's without its prefix.
  std::string generic = Pattern(section);
  // For "RateSubset3" the pattern is "RateSubset#", which equals the nested prefix plus "#" and
  // becomes "Subset#". "Rate Session" has no number and becomes "Session". A section that matches
  // no pair keeps its pattern and then finds no row.
  for (const auto& [own, plain] : {std::pair{names.session, "Session"}, std::pair{names.files, "Files"},
                                   std::pair{names.subset, "Subset"}, std::pair{names.variable, "Var"}}) {
    if (Pattern(section) == own || Pattern(section) == std::string(own) + "#") {
      generic = std::string(plain) + (Pattern(section) == own ? "" : "#");
    }
  }
  const std::string keyPattern = Pattern(key);
  for (const SectionKeyRule& rule : kSectionKeyRules) {
    if (generic == rule.section && keyPattern == rule.key) {
      // A coded value's rule is made from its list, so the upper bound follows when the list
      // grows.
      return rule.list != nullptr ? "a code from 0 to " + std::to_string(rule.list->codes - 1) : rule.rule;
    }
  }
  return {};
}

// An unknown kind gets an empty span, which callers can loop over without a special case.
std::span<const SpecialStringRule> SpecialStringRules(int32_t kind) {
  switch (kind) {
    case TSession::kRate:
      return kRateStrings;
    case TSession::kFrequency:
      return kFrequencyStrings;
    case TSession::kCaseListing:
      return kCaseListingStrings;
    case TSession::kSurvival:
      return kSurvivalStrings;
    case TSession::kMpSir:
      return kMpSirStrings;
    case TSession::kPrevalence:
      return kPrevalenceStrings;
    default:
      return {};
  }
}

const SectionNames& SectionsOf(bool rate) {
  return rate ? kRateSections : kMainSections;
}

// Position 0 gives "[Subset1]" for the prefix "Subset". The brackets are for messages; the lookup
// of a section in a document uses the name without them.
std::string NumberedSection(const char* prefix, size_t position) {
  return "[" + std::string(prefix) + std::to_string(position + 1) + "]";
}

// The length of a group is the distance to the next start: survival takes 22 - 13 = 9 names.
// Frequency and case listing sessions have no group and get an empty span.
std::span<const char* const> CalculatedVariableNames(int32_t kind) {
  const std::span<const char* const> names(kCalculatedNames);
  switch (kind) {
    case TSession::kPrevalence:
      return names.subspan(kPrevalenceNames, kMpSirNames - kPrevalenceNames);
    case TSession::kMpSir:
      return names.subspan(kMpSirNames, kSurvivalNames - kMpSirNames);
    case TSession::kSurvival:
      return names.subspan(kSurvivalNames, kRateNames - kSurvivalNames);
    case TSession::kRate:
      return names.subspan(kRateNames, kAllNames - kRateNames);
    default:
      return {};
  }
}

std::span<const char* const> AllCalculatedVariableNames() {
  // Takes the first 22 names and so leaves out the three "Stat/" columns, which only a rate
  // session's own group contains.
  return std::span<const char* const>(kCalculatedNames).first(kRateNames);
}

std::span<const ParameterKey> CommonParameterKeys() {
  return kCommonKeys;
}

std::span<const ParameterKey> KindParameterKeys(int32_t kind) {
  switch (kind) {
    case TSession::kRate:
    // Rate and frequency sessions share one table, so a row changed for one kind changes for the
    // other.
    case TSession::kFrequency:
      return kRateKeys;
    case TSession::kSurvival:
      return kSurvivalKeys;
    case TSession::kMpSir:
      return kMpSirKeys;
    case TSession::kPrevalence:
      return kPrevalenceKeys;
    case TSession::kCaseListing:
      return kCaseListingKeys;
    default:
      return {};
  }
}

// Returns null for a place without a key, such as 18 or 19 in any kind and 53 in a survival
// session, so the result has to be tested before use. The pointer leads into a static table.
const ParameterKey* FindParameterKey(int32_t kind, int32_t index) {
  for (const auto keys : {CommonParameterKeys(), KindParameterKeys(kind)}) {
    for (const ParameterKey& key : keys) {
      if (key.index == index) {
        return &key;
      }
    }
  }
  return nullptr;
}

const char* SpecialStringName(int32_t index) {
  // The checked access throws std::out_of_range for a wrong index. A negative one becomes a huge
  // number in the cast and is caught in the same way.
  return kSpecialStringNames.at(static_cast<size_t>(index));
}

std::string SpecialStringKey(int32_t index) {
  // Builds the same key that WriteText writes, for instance "Latency~38", so a message can quote
  // it as it stands in the file.
  return SpecialStringName(index) + std::string("~") + std::to_string(index);
}

std::string_view ListEntryOf(const CodeList& list, int32_t code) {
  return ListEntry(list, code);
}

std::string CodedValue(int32_t code, const CodeList& list) {
  // Code 1 of the survival methods gives "1 (Profile)". A code outside the list gives empty
  // brackets instead of an error, so the range has to be checked elsewhere.
  return std::to_string(code) + " (" + std::string(ListEntry(list, code)) + ")";
}

// The names follow the order of the table, not that of the bits. No bit at all gives "0 (None)",
// and a bit without a name shows in the number only.
std::string StandardSelectionsText(int32_t bits) {
  std::string names;
  for (const NamedBit& named : kStandardSelectionBits) {
    if ((bits & named.bit) != 0) {
      names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
  }
  return std::to_string(bits) + " (" + (bits == 0 ? "None" : names) + ")";
}

// The text opens with one of two phrases for multiple primaries, so even 0 has words: "0 (Multiple
// Primaries)". The names of the other set bits follow, each after a comma.
std::string SurvivalSelectionsText(int32_t bits) {
  std::string text =
      std::to_string(bits) +
      ((bits & survival_selection::kMultiplePrimariesBit) != 0 ? " (Not Multiple Primaries" : " (Multiple Primaries");
  for (const NamedBit& named : kSurvivalSelectionBits) {
    if ((bits & named.bit) != 0) {
      text += std::string(", ") + named.name;
    }
  }
  return text + ")";
}

ValueRange AllowedValues(const ParameterKey& key) {
  // A range whose low end is above its high end marks a key without one of its own; the limits
  // then come from the form.
  if (key.range.low <= key.range.high) {
    return key.range;
  }
  switch (key.form) {
    case kShort:
      return Within(std::numeric_limits<int16_t>::min(), kShortMax);
    case kFlag:
      return Within(0, 1);
    case kCoded:
      return Within(0, key.list.codes - 1);
    case kBitSet:
      // The highest value is the sum of all named bits. Values below it can still contain a bit
      // without a name, which WithinRange tests separately.
      return Within(0, StandardSelectionMask());
    case kSurvivalSelections:
      return Within(0, kLongMax);
    case kReal:
      return Within(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    case kInteger:
    case kIntegerOrFlag:
      break;
  }
  // The forms that leave the switch by break may hold any 32-bit whole number.
  return Within(std::numeric_limits<int32_t>::min(), kLongMax);
}

namespace {

bool WithinRange(const ParameterKey& key, double value) {
  const ValueRange range = AllowedValues(key);
  // A NaN fails these comparisons in either form, so it never counts as inside.
  const bool inside = range.open ? value > range.low && value < range.high : value >= range.low && value <= range.high;
  // Every form except a real must be whole. The bit test stands last because the cast to int32_t
  // is defined only for a value already known to be finite and in range.
  return std::isfinite(value) && (key.form == kReal || std::trunc(value) == value) && inside &&
         (key.form != kBitSet || (static_cast<int32_t>(value) & ~StandardSelectionMask()) == 0);
}

}  // namespace

// The second part lets an unchosen value through although it breaks the range: the rate scale may
// be -1 while its range starts at 0. The test for statistics keeps a key without any choice from
// gaining an extra allowed value that way.
bool Allows(const ParameterKey& key, double value) {
  return WithinRange(key, value) || (value == key.choice.unchosen && key.choice.statistics != 0);
}

// Returns an empty text when there is nothing to refuse. Age-adjusted rates have the bits 20:
// statistic 2 finds its bit set, since 20 >> 2 is 5, while statistic 3 gets 20 >> 3, which is 2
// and even. The bounds of 0 and 32 keep the shift defined.
std::string ChoiceRefusal(const ParameterKey& key, double value, int32_t statistic) {
  const bool needed = statistic >= 0 && statistic < 32 && ((key.choice.statistics >> statistic) & 1) != 0;
  if (value != key.choice.unchosen || !needed) {
    return {};
  }
  // A choice without words of its own falls back on the range, so a missing month reads "a whole
  // number from 1 to 12".
  const std::string rule = key.choice.what != nullptr ? key.choice.what : RuleText(key);
  // When every statistic needs the value, naming the current one would wrongly suggest that
  // another could do without it.
  if (key.choice.statistics == kAll) {
    return rule;
  }
  return rule + ", which the statistic \"" + std::string(ListEntry(kStatistics, statistic)) + "\" needs";
}

// Words the same limits that WithinRange applies, so a message cannot name a range other than the
// one tested. The unchosen value is not mentioned, since it is no answer for someone correcting
// the value.
std::string RuleText(const ParameterKey& key) {
  const ValueRange range = AllowedValues(key);
  const std::string span = ValueText(range.low) + " to " + ValueText(range.high);
  switch (key.form) {
    case kFlag:
      return "0 or 1 (a flag)";
    case kCoded:
      return "a code from " + span;
    case kBitSet: {
      std::string bits;
      // The bits are listed singly, because a plain range would wrongly admit sums with a bit that
      // has no name.
      for (const NamedBit& named : kStandardSelectionBits) {
        bits += (bits.empty() ? "" : ", ") + std::to_string(named.bit);
      }
      return "a sum of the bits " + bits;
    }
    case kReal:
      if (range.open) {
        return "a number above " + ValueText(range.low) + " and below " + ValueText(range.high);
      }
      // Looks at the key's own range, not the derived one, which would put the largest double into
      // the message.
      return key.range.low <= key.range.high ? "a number from " + span : "a finite number";
    default:
      // Covers the whole-number forms, survival selections among them: "Months per Interval" gives
      // "a whole number from 1 to 9999".
      return "a whole number from " + span;
  }
}

// Shows the value as the text form spells it, so that the quoted text can be found in the file:
// "true" for a flag and the number with its name for a code.
std::string QuotedValue(const ParameterKey& key, double value) {
  switch (key.form) {
    case kFlag:
      return value > 0 ? "true" : "false";
    case kCoded:
      return CodedValue(static_cast<int32_t>(value), key.list);
    default:
      return ValueText(value);
  }
}

std::string ValueText(double value) {
  // Whole numbers in digits, as the text form writes them; others in the shortest form that reads back.
  constexpr double kDigitsUpTo = 1e17;
  // Large enough for both ways of writing: the fixed form is used for at most 17 digits and a
  // sign, and the shortest form of a double is only a few characters longer. The error code is
  // therefore not looked at.
  char text[400];
  // The fixed form is needed because the shortest form of 100000 is "1e+05". A value such as 0.05
  // is not whole and stays "0.05", and from 1e17 on the shortest form is used for whole numbers
  // too. Infinity and NaN also take that path.
  const bool whole = std::trunc(value) == value && std::fabs(value) < kDigitsUpTo;
  const std::to_chars_result written = whole ? std::to_chars(text, text + sizeof text, value, std::chars_format::fixed)
                                             : std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminating null, so the length has to come from the end pointer it
  // returns.
  return std::string(text, written.ptr);
}

}  // namespace session_text
