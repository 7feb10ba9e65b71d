#include "engine/session/session_text_keys.h"

#include <array>
#include <string_view>

#include "engine/session/session.h"

namespace session_text {

static_assert(kStatistics.codes == TSession::kNumStatistics, "a statistic code without a name");
static_assert(kDimensions.codes == TSessionVar::kAltColumn + 1, "a dimension code without a name");

namespace {

using enum ValueForm;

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
constexpr CodeList kSurvivalMethods = Listed("Observed, Profile,");

constexpr ParameterKey kCommonKeys[] = {
    {0, "Statistic", kCoded, kStatistics},
    {1, "Database ID", kInteger},
    {2, "Elapsed Seconds", kInteger},
    {3, "Use Summary Files", kFlag},
    {4, "Primary Data Type", kCoded, kPrimaryDataTypes},
    {5, "Selection Type", kCoded, kSelectionTypes},
    {6, "Selection Option", kCoded, kSelectionOptions},
    {7, "Execution Start", kReal},
    {8, "Selection Operator", kCoded, kSelectionOperators},
    {9, "Match Count", kShort},
    {10, "Person Selection Type", kCoded, kPersonSelectionTypes},
    {11, "File Link Type", kCoded, kFileLinkTypes},
    {12, "Modified", kFlag},
    {13, "Run With Pop Warning Var", kFlag},
    {14, "Linked Database ID", kInteger},
    {15, "Population Divisor", kInteger},
    {16, "General Standard Selections", kBitSet},
    {17, "Standard Selections Enabled", kBitSet},
};

// Rate and Frequency sessions.
constexpr ParameterKey kRateKeys[] = {
    {20, "Percentages Dimension", kCoded, kPercentagesDimensions},
    {21, "Maximum Age Value", kShort},
    {22, "Geographic Indicator", kCoded, kGeographicIndicators},
    {23, "Standard Pop Year", kShort},
    {24, "P-Level Rate", kReal},
    {25, "P-Level EAPC", kReal},
    {26, "P-Level EAPC to Zero", kReal},
    {27, "P-Level EAPC to EAPC", kReal},
    {28, "Std Error, Conf. Intervals", kFlag},
    {29, "Min Cases For Rate", kShort},
    {30, "Rates As Cases Per", kInteger},
    {31, "P-Values for EAPC", kFlag},
    {32, "1 Year for PC's", kFlag},
    {33, "Non-weighted EAPCs", kFlag},
    {34, "Minimum Age Value", kShort},
    {35, "Default Decimal Places", kShort},
    {36, "Trends on Frequencies", kFlag},
    {37, "Include Count Rows", kFlag},
    {38, "MPSIR Referent Rates", kFlag},
    {39, "Blank Rates and Pops", kFlag},
    {40, "Std Selection - Malignant Behavior", kFlag},
    {41, "Include Rate Ratios", kFlag},
    {42, "Rate Ratio Overlap", kCoded, kRateRatioOverlaps},
    {43, "Use Min Population For Rate", kFlag},
    {44, "Min Population For Rate", kInteger},
    {45, "Modified Gamma For Conf. Intervals", kFlag},
    {46, "Normal Conf. Intervals For Ratios", kFlag},
};

// Parameters 32 and 33 have keys of their own: files of older versions hold the flags of 45 and 46 under keys that
// differ from theirs only in letter case, and those still read into 45 and 46. Parameter 53 has no key.
constexpr ParameterKey kSurvivalKeys[] = {
    {20, "Rate Table ID", kInteger},
    {21, "Standard Selections", kSurvivalSelections},
    {22, "Study Cut-off Month", kShort},
    {23, "Study Cut-off Year", kShort},
    {24, "Month Lost to Follow-up", kShort},
    {25, "Year Lost to Follow-up", kShort},
    {26, "Number of Intervals", kShort},
    {27, "Months per Interval", kShort},
    {28, "Z-test Interval", kShort},
    {29, "Standard Life Table", kFlag},
    {30, "Adjust Rates Over 1.0", kFlag},
    {31, "Adjust Increating Rates", kFlag},
    {32, "Standard Error Percentage Value", kShort},
    {33, "Suppress Pages under Min Cases Value", kShort},
    {34, "Cum Observed Rate in Summary", kFlag},
    {35, "Cum Expected Rate in Summary", kFlag},
    {36, "Cum Relative Rate in Summary", kFlag},
    {37, "Cum SE for Obs and/or Rel Rate in Summary", kFlag},
    {38, "Cum Crude Rate in Summary", kFlag},
    {39, "Adjust for Heterogeneity", kIntegerOrFlag},
    {40, "Adjust for Crude Survival less than Zero", kFlag},
    {41, "Exclude Absent/Missing Cause of Death", kFlag},
    {42, "Censor Absent/Missing Cause of Death", kFlag},
    {43, "Num Decimal Places", kShort},
    {44, "Case Listing", kFlag},
    {45, "Standard Error Percentage", kFlag},
    {46, "Suppress Pages under Min Cases", kFlag},
    {47, "Show Percentages", kFlag},
    {48, "Period Method", kFlag},
    {49, "Period Interval Years", kShort},
    {50, "Period Contribution Detail", kFlag},
    {51, "Confidence Intervals in Summary", kFlag},
    {52, "Confidence Interval Level", kReal},
    {54, "Kaplan-Meier Method", kFlag},
    {55, "Use Special Interval in Summary", kFlag},
    {56, "Include Zeroth Interval", kFlag},
    {57, "Interval Dimension In Summary", kCoded, kSummaryIntervalDimensions},
    {58, "Cumulative Summary Table", kFlag},
    {59, "Period Maximum Cohort Years", kShort},
    {60, "Include Other Cause of Death", kFlag},
    {61, "Summary Median Survival", kFlag},
};

constexpr ParameterKey kMpSirKeys[] = {
    {20, "Rate Table ID", kInteger},
    {21, "Standard Selection Type", kCoded, kStandardSelectionTypes},
    {22, "Malignant Selections", kFlag},
    {23, "Month of Study Cut-off", kShort},
    {24, "Year of Study Cut-off", kShort},
    {25, "Latency Exclusion Months", kShort},
    {26, "Confidence Interval", kReal},
    {27, "Exact Method for Confidence Interval", kFlag},
    {28, "Output Table Type", kCoded, kOutputTableTypes},
    {29, "Limit to Persons with Events", kFlag},
    {30, "Multiple Outcome Analysis", kFlag},
    {31, "Single Outcome Exit at Event", kFlag},
    {32, "Stop Analysis at Matching Record", kFlag},
    {33, "Month of Study Start", kShort},
    {34, "Year of Study Start", kShort},
    {35, "Default Decimal Places", kShort},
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

constexpr ParameterKey kPrevalenceKeys[] = {
    {20, "Multuple Primary Selection Type", kCoded, kMultiplePrimarySelectionTypes},
    {21, "Month of Prevalence", kShort},
    {22, "Year of Prevalence", kShort},
    {23, "Type of Prevalence Statistic", kCoded, kOutputTableTypes},
    {24, "Std Errors and Conf Intervals", kFlag},
    {25, "Geographic Indicator", kCoded, kGeographicIndicators},
    {26, "Confidence Limit", kReal},
    {27, "Display by Time Prior to Pravalence Date", kFlag},
    {28, "Interval Years", kShort},
    {29, "Survival Method", kCoded, kSurvivalMethods},
    {30, "Exclude Death Cert and Autopsy Only", kFlag},
    {31, "Standard Prevalence Table", kFlag},
    {32, "Survival Summary", kFlag},
    {33, "Detailed Survival", kFlag},
    {34, "Decimal Places for Proportions", kShort},
    {35, "Hide Stat Less Than Min", kFlag},
    {36, "Min Cases For Statistic", kInteger},
    {37, "Cases Alive First Interval", kFlag},
    {38, "Min Cases First Interval", kInteger},
    {39, "Cases Last Used Interval", kFlag},
    {40, "Min Cases Last Used Interval", kInteger},
    {41, "Max Value for Intervals", kShort},
    {42, "Mid-year Population Data", kFlag},
    {43, "Rate Table ID", kInteger},
    {44, "Minimum Age Value", kShort},
    {45, "Maximum Age Value", kShort},
    {46, "Std Population Year", kShort},
    {47, "Duration Years", kShort},
    {48, "Intervals to Totals", kShort},
    {49, "Run with Age Dx Var", kFlag},
    {50, "Cut Point Months", kFlag},
    {51, "Use Min Population For Stats", kFlag},
    {52, "Min Population For Stats", kInteger},
};

constexpr ParameterKey kCaseListingKeys[] = {
    {20, "Database Type", kInteger},     {21, "Geographic Indicator", kCoded, kGeographicIndicators},
    {22, "Expected Rate DB", kFlag},     {23, "Person Shading", kFlag},
    {24, "Malignant Cases Only", kFlag},
};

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

struct NamedBit {
  int32_t bit;
  const char* name;
};

// In writing order.
constexpr NamedBit kStandardSelectionBits[] = {
    {0x4, "Only Malignant Behavior"},         {0x40, "Not Unknown Age"},
    {0x400, "Male of Female only"},           {0x800, "Cases in Limited-Use Database only"},
    {0x10, "Not Death Cert or Autopsy only"},
};

constexpr int32_t kNotMultiplePrimaries = 0x200;
constexpr NamedBit kSurvivalSelectionBits[] = {
    {0x1, "Only Micro Confirmed"},    {0x2, "Only Actively Followed"},
    {0x4, "Only Malignant Behavior"}, {0x40, "Not Unknown Age"},
    {0x100, "Not Invalid Year"},      {0x20, "Not Unknown Value"},
    {0x80, "Not Unknown value"},      {0x10, "Not Death Cert or Autopsy only"},
    {0x8, "Not Second Primaries"},
};

// The code-th entry of a list, without the blank that follows each ","; empty outside the list.
std::string_view ListEntry(const CodeList& list, int32_t code) {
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

std::span<const ParameterKey> CommonParameterKeys() {
  return kCommonKeys;
}

std::span<const ParameterKey> KindParameterKeys(int32_t kind) {
  switch (kind) {
    case TSession::kRate:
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

const char* SpecialStringName(int32_t index) {
  return kSpecialStringNames.at(static_cast<size_t>(index));
}

std::string CodedValue(int32_t code, const CodeList& list) {
  return std::to_string(code) + " (" + std::string(ListEntry(list, code)) + ")";
}

std::string StandardSelectionsText(int32_t bits) {
  std::string names;
  for (const NamedBit& named : kStandardSelectionBits) {
    if ((bits & named.bit) != 0) {
      names += (names.empty() ? "" : ", ") + std::string(named.name);
    }
  }
  return std::to_string(bits) + " (" + (bits == 0 ? "None" : names) + ")";
}

std::string SurvivalSelectionsText(int32_t bits) {
  std::string text = std::to_string(bits) +
                     ((bits & kNotMultiplePrimaries) != 0 ? " (Not Multiple Primaries" : " (Multiple Primaries");
  for (const NamedBit& named : kSurvivalSelectionBits) {
    if ((bits & named.bit) != 0) {
      text += std::string(", ") + named.name;
    }
  }
  return text + ")";
}

}  // namespace session_text
