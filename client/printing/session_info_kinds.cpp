// The session-information lines of each session kind.
#include <cstdio>
#include <string>
#include <vector>

#include "client/printing/session_info_lines.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/case_listing_parameters.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"

namespace {

// A number written with "%g".
std::string G(double value) {
  // "%g" keeps six significant digits and drops trailing zeros, so 95.0 gives "95" and 0.05 gives
  // "0.05"; a long result such as "-1.23457e-308" stays well inside 32 characters.
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Puts the separator in front of an item once there is text before it, so "A" and "B" with "; "
// give "A; B", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items)
    text += (text.empty() ? "" : separator) + item;
  return text;
}

std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

// Writes up to three optional blocks, Selection, Output and Table, each with its own blank line
// and heading only when its test holds; the user definitions close the list.
void TSessionInfoLines::AddCaseListingSessionInfo() {
  // The test names the sources the block can draw on. A new kind of selection has to be added here
  // as well as below, or a session with only that selection would show no Selection block.
  if (session_.GetNumSubsets(TSubset::kCaseList) > 0 ||
      Int(session_parameters::kSelectionType) == selection_type::kPerson ||
      IsSet(case_listing_parameters::kMalignantOnly) || IsSet(session_parameters::kGeneralStandardSelections)) {
    Blank();
    Heading("Selection");
    std::string list = IsSet(case_listing_parameters::kMalignantOnly) ? "Malignant Behavior" : "";
    AddStandardFlags(list);
    if (!list.empty()) {
      Blank();
      Item("Select Only:", list);
    }
    if (Int(session_parameters::kSelectionType) == selection_type::kPerson) {
      AddPersonSelection();
    } else {
      AddSubsetLines(TSubset::kCaseList, "Case:", true, false);
    }
  }
  if (PrintedTitleLines() > 0) {
    Blank();
    Heading("Output");
    Blank();
    AddTitles();
  }
  if (session_.GetNumVariables() > 0) {
    Blank();
    Heading("Table");
    AddVariableLines(TSessionVar::kColumn, "Column:", false, true);
    AddVariableLines(TSessionVar::kRow, "Sort:", false, true);
  }
  AddUserDefinitions();
}

// Describes the session held in session_, which is either a rate or frequency session of its own
// or the rate session behind an SIR session, reached through AddRateSessionPage.
void TSessionInfoLines::AddRateSessionInfo() {
  AddRateStatistic();
  AddRateSelection();
  if (AnyVariables(TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn)) {
    AddTableDimensions("Table", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  }
  AddUserDefinitions();
  AddRateOutput();
}

void TSessionInfoLines::AddRateStatistic() {
  const int32_t code = session_.GetStatistic();
  Heading("Statistic");
  Blank();
  std::string statistic = StatisticName();
  // Age-adjusted statistics also name their age variable, if there is one, and the standard: with
  // a variable "Age recode" and the standard year text "2000" the name gains " (Age recode) (2000
  // standard)".
  if (code == statistic_codes::kAgeAdjustedRates || code == statistic_codes::kAgeAdjustedTrends) {
    if (const TSessionVar* age = FirstVariableOfType(TSessionVar::kOriginalAge)) {
      statistic += std::string(" (") + age->GetName() + ")";
    }
    statistic += std::string(" (") + session_.GetStandardYear() + " standard)";
  }
  if (code == statistic_codes::kFrequency && IsSet(rate_parameters::kTrendsOnFrequencies))
    statistic = "Trends (Frequencies)";
  Item("Statistic:", statistic);
  if (IsSet(rate_parameters::kPercentagesDimension))
    Item("Percentages:", Int(rate_parameters::kPercentagesDimension) == 1 ? "Row" : "Column");
  // The frequency-trend option counts as a trend by itself, so the P-values, year variable, PC and
  // APC lines appear for trends on frequencies as well.
  const bool trends = code == statistic_codes::kCrudeTrends || code == statistic_codes::kAgeAdjustedTrends ||
                      IsSet(rate_parameters::kTrendsOnFrequencies);
  if (IsSet(rate_parameters::kStdErrorsAndIntervals) || trends) {
    std::string levels = G(session_.GetParameter(rate_parameters::kPLevelRate));
    const double first = session_.GetParameter(rate_parameters::kPLevelRate);
    // One level is shown when all four agree; otherwise all four follow in the fixed order rate,
    // APC, APC to zero, APC to APC. Levels 0.05, 0.05, 0.01, 0.05 give "0.05, 0.05, 0.01, 0.05",
    // and position alone tells which is which, so the order matters.
    if (session_.GetParameter(rate_parameters::kPLevelApc) != first ||
        session_.GetParameter(rate_parameters::kPLevelApcToZero) != first ||
        session_.GetParameter(rate_parameters::kPLevelApcToApc) != first) {
      for (const int parameter :
           {rate_parameters::kPLevelApc, rate_parameters::kPLevelApcToZero, rate_parameters::kPLevelApcToApc})
        levels += ", " + G(session_.GetParameter(parameter));
    }
    Item("P-Values:", levels);
  }
  if (trends) {
    AddVariableLines(TSessionVar::kNotApplicable, "Year variable:", false, true);
    Item("PC Option:", Int(rate_parameters::kOneYearForPc) == 0 ? "Calculated using 2 years for each end point"
                                                                : "Calculated using 1 year for each end point");
    Item("APC Option:", Int(rate_parameters::kNonWeightedApcs) == 0
                            ? "Calculated using weighted least squares method"
                            : "Calculated using non-weighted least squares method");
  }
  if (IsSet(rate_parameters::kIncludeRateRatios))
    Item("Include:", "Rate Ratios on Last Row Variable Groupings");
  // Everything in this line hangs on the intervals switch: the interval method, the standard
  // errors and the APC P-values go unmentioned without it. && binds tighter than ?:, so the
  // wording for ratios needs both ratio settings.
  if (IsSet(rate_parameters::kStdErrorsAndIntervals)) {
    std::string options = "Display Confidence Intervals";
    if (IsSet(rate_parameters::kModifiedGamma))
      options += IsSet(rate_parameters::kIncludeRateRatios) && IsSet(rate_parameters::kNormalRatioIntervals)
                     ? " (Tiwari mod with Normal for Ratios)"
                     : " (Tiwari mod)";
    if (Int(rate_parameters::kTrendsOnFrequencies) == 0)
      options += " and Standard Errors";
    if (IsSet(rate_parameters::kPValuesForApc))
      options += ";  Display P-Values for APC Significance Testing";
    Item("Options:", options);
  }
}

// Writes the Selection block, or nothing for a session without selections. The label of the
// secondary subsets depends on the statistic: "Case Only:" for rates and "Case:" for a frequency,
// where person selection takes their place.
void TSessionInfoLines::AddRateSelection() {
  const bool frequencies = session_.GetStatistic() == statistic_codes::kFrequency;
  // Leaves before the blank line and heading are written, so an empty block leaves no trace. Each
  // source printed below has to be tested here too.
  if (session_.GetNumSubsets(TSubset::kPrimary) == 0 && session_.GetNumSubsets(TSubset::kSecondary) == 0 &&
      session_.GetNumSubsets(TSubset::kAge) == 0 &&
      Int(session_parameters::kSelectionType) != selection_type::kPerson &&
      Int(session_parameters::kSelectionType) != selection_type::kFirstMatch &&
      !IsSet(rate_parameters::kStdSelectionMalignant) && !IsSet(session_parameters::kGeneralStandardSelections)) {
    return;
  }
  Blank();
  Heading("Selection");
  std::string list = IsSet(rate_parameters::kStdSelectionMalignant) ? "Malignant Behavior" : "";
  AddStandardFlags(list);
  if (Int(session_parameters::kSelectionType) == selection_type::kFirstMatch)
    list += std::string(list.empty() ? "" : ", ") + "First matching record for each person";
  if (!list.empty()) {
    Blank();
    Item("Select Only:", list);
  }
  AddSubsetLines(TSubset::kAge, "Std Pop/Pop/Case:", true, false);
  AddSubsetLines(TSubset::kPrimary, "Pop/Case:", true, false);
  if (!frequencies) {
    AddSubsetLines(TSubset::kSecondary, "Case Only:", true, false);
  } else if (Int(session_parameters::kSelectionType) == selection_type::kPerson) {
    AddPersonSelection();
  } else {
    AddSubsetLines(TSubset::kSecondary, "Case:", true, false);
  }
}

// Statistics other than a frequency always get an Output block, because their unit and precision
// are always shown. A frequency gets one only with trends, a suppression limit or titles.
void TSessionInfoLines::AddRateOutput() {
  const bool rates = session_.GetStatistic() != statistic_codes::kFrequency;
  if (!rates && !IsSet(rate_parameters::kTrendsOnFrequencies) && !IsSet(rate_parameters::kMinCasesForRate) &&
      !IsSet(rate_parameters::kUseMinPopulation) && PrintedTitleLines() == 0)
    return;
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  // The case minimum is its own switch, so kMinCasesForRate is passed both as switch and as value;
  // the population minimum has a separate switch and value.
  if (IsSet(rate_parameters::kMinCasesForRate) || IsSet(rate_parameters::kUseMinPopulation))
    Item("Suppress:",
         "Statistics based on " + SuppressionText(rate_parameters::kMinCasesForRate, rate_parameters::kMinCasesForRate,
                                                  " cases", rate_parameters::kUseMinPopulation,
                                                  rate_parameters::kMinPopulation));
  if (rates) {
    // 1000, 10000 and 1000000 have their own texts and any other value reads "100,000", so a new
    // denominator needs a branch of its own.
    const int per = Int(rate_parameters::kRatesAsCasesPer);
    Item("Display Rates as:", std::string("Cases per ") + (per == 1000      ? "1,000"
                                                           : per == 10000   ? "10,000"
                                                           : per == 1000000 ? "1,000,000"
                                                                            : "100,000"));
    Item("Precision:", PrecisionText(rate_parameters::kDefaultDecimalPlaces));
  } else if (IsSet(rate_parameters::kTrendsOnFrequencies)) {
    Item("Precision:", PrecisionText(rate_parameters::kDefaultDecimalPlaces));
    if (IsSet(rate_parameters::kIncludeCountRows))
      Item("Trend Option:", "Include individual year counts");
  }
}

// Writes the Statistic block itself and leaves the others to the methods called at the end, whose
// order is the order on paper. For the three statistics in exclusionsOnly the rate table is still
// named, with a note that it serves exclusions only.
void TSessionInfoLines::AddSurvivalSessionInfo() {
  const int32_t code = session_.GetStatistic();
  const bool exclusionsOnly = code == statistic_codes::kObservedSurvival ||
                              code == statistic_codes::kCauseSpecificSurvival ||
                              code == statistic_codes::kCauseSpecificProbSurvival;
  Heading("Statistic");
  Blank();
  Item("Statistic:", StatisticName() + (IsSet(survival_parameters::kCaseListing) ? " - Case Listing" : ""));
  Item("Method:", IsSet(survival_parameters::kKaplanMeier) ? "Kaplan-Meier" : "Actuarial");
  if (IsSet(survival_parameters::kConfidenceLevel))
    Item("Include:", G(session_.GetParameter(survival_parameters::kConfidenceLevel)) + "% Confidence Intervals");
  Item("Expected Rates:",
       std::string(session_.GetRateTable()) + (exclusionsOnly ? "  (Used for Rate Table Exclusions Only)" : ""));
  if (IsSet(survival_parameters::kPeriodMethod)) {
    // A single-year value above 0 is written as a number, so 3 gives "Calculating 3 estimates";
    // otherwise the session's own text for the estimate years takes its place.
    Item("Period Method:", "Calculating " +
                               (Int(survival_parameters::kPeriodSingleYear) > 0
                                    ? std::to_string(Int(survival_parameters::kPeriodSingleYear))
                                    : SpecialString(special_strings::kPeriodSurvivalEstimateYears)) +
                               " estimates");
  }
  if (code == statistic_codes::kCauseSpecificSurvival || code == statistic_codes::kCauseSpecificProbSurvival) {
    // The first flag set wins: excluding goes before censoring, and censoring before other causes.
    // With none set, unknown causes are reported as deaths from the specified cause.
    Item("Unknown Cause:", IsSet(survival_parameters::kExcludeUnknownCause)  ? "Excluded"
                           : IsSet(survival_parameters::kCensorUnknownCause) ? "Included as Censored"
                           : IsSet(survival_parameters::kIncludeOtherCause)
                               ? "Included as Dead due to Other Causes"
                               : "Included as Dead due to Specified Cause");
    const TSessionVar* cause = FirstVariableOfType(TSessionVar::kCauseOfDeath);
    if (cause != nullptr) {
      Item("Cause of Death:", cause->GetName());
      // Only the first grouping of the variable is shown; a variable without groupings gives just
      // its name, which is why the count is checked before GetFormat(0).
      if (cause->GetNumFormats() > 0)
        AddSplitLabel("Cause of Death:", cause->GetFormat(0)->GetLabel());
    }
  }
  AddSurvivalSelection();
  AddSurvivalTable();
  AddUserDefinitions();
  AddSurvivalParameters();
  AddSurvivalOutput();
}

// Collects the texts of both lists before writing anything, so that the block can be left out when
// both are empty and there are no survival subsets.
void TSessionInfoLines::AddSurvivalSelection() {
  std::string only;
  // The second argument is a set of bits, and the order of the calls, not of the bits, is the
  // order in the text. The 160 further down is 32 + 128, two bits that share one text.
  AddSelectionFlag(only, 1, "Microscopically Confirmed");
  AddSelectionFlag(only, 2, "Actively Followed");
  AddSelectionFlag(only, 4, "Malignant Behavior");
  AddStandardFlags(only);
  std::string excluded;
  AddSelectionFlag(excluded, 8, "Second and Later Primaries");
  AddSelectionFlag(excluded, 512, "Records for Persons with Multiple Primaries");
  AddSelectionFlag(excluded, 16, "Death Certificate and Autopsy");
  AddSelectionFlag(excluded, 64, "Age Not in Rate Table");
  AddSelectionFlag(excluded, 256, "Year Not in Rate Table");
  AddSelectionFlag(excluded, 160, "Match Not Found for Other Rate Variables");
  if (only.empty() && excluded.empty() && session_.GetNumSubsets(TSubset::kSurvival) == 0)
    return;
  Blank();
  Heading("Selection");
  Blank();
  if (!only.empty())
    Item("Select Only:", only);
  if (!excluded.empty())
    Item("Exclude All:", excluded);
  AddSubsetLines(TSubset::kSurvival, "Case:", true, false);
}

// In a case listing the page, row and column variables are sort keys, taken in that order, and the
// listing's columns come from a dimension of their own; other survival sessions describe an
// ordinary table.
void TSessionInfoLines::AddSurvivalTable() {
  const int32_t order[] = {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn};
  if (IsSet(survival_parameters::kCaseListing)) {
    Blank();
    Heading("Table");
    bool first = true;
    for (const int32_t dimension : order) {
      // Empty dimensions are passed over before first is cleared, so with no page variables the
      // row variables are the ones that get "Sort:".
      if (!HasVariables(dimension))
        continue;
      AddVariableLines(dimension, first ? "Sort:" : "Sort", false, first);
      first = false;
    }
    AddVariableLines(TSessionVar::kCaseListing, "Column:", false, true);
  } else if (AnyVariables(TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn)) {
    AddTableDimensions("Table", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  }
}

void TSessionInfoLines::AddSurvivalParameters() {
  Blank();
  Heading("Parameters");
  Blank();
  Item("Begin Date:", SpecialString(special_strings::kBeginDate));
  Item("End Date:", SpecialString(special_strings::kEndDate));
  Item("Study Cutoff:", MonthYear(survival_parameters::kCutoffMonth, survival_parameters::kCutoffYear));
  Item("Lost to Followup:", MonthYear(survival_parameters::kLostMonth, survival_parameters::kLostYear));
  Item("Vital Status:", SpecialVariable(special_strings::kVitalStatusVar));
  const std::string zeroth = IsSet(survival_parameters::kZerothInterval) ? " - Include Zeroth Interval" : "";
  if (IsSet(survival_parameters::kPeriodMethod)) {
    Item("Period Interval:", std::to_string(Int(survival_parameters::kPeriodIntervalYears)) +
                                 " year contributions (Maximum of " +
                                 std::to_string(Int(survival_parameters::kPeriodMaxYears)) + " years)" + zeroth);
  } else {
    // With 10 intervals of 12 months this reads "10 (12 months each)"; with a length of 1 it reads
    // "10 (1 month each)".
    Item("Intervals:", std::to_string(Int(survival_parameters::kIntervalCount)) + " (" +
                           std::to_string(Int(survival_parameters::kMonthsPerInterval)) +
                           (Int(survival_parameters::kMonthsPerInterval) > 1 ? " months" : " month") + " each)" +
                           zeroth);
  }
  // For survival the session's interval text holds special intervals; AddPrevalenceStatistic reads
  // the same text as time boundaries. Its first character is read straight away, so GetInterval
  // must return a string, if only an empty one, and not null.
  if (session_.GetInterval()[0] != '\0')
    Item("Special Intervals:", session_.GetInterval());
  if (IsSet(survival_parameters::kZTestInterval))
    Item("Z-Test Interval:", std::to_string(Int(survival_parameters::kZTestInterval)));
  const std::string display = SurvivalDisplayText();
  if (!display.empty())
    Item("Display:", display);
}

// Joins up to three parts with ", ": the standard life table, the cumulative summary and the
// period contributors. An empty result tells AddSurvivalParameters to drop the line. A life table
// with matrix interval "12,60", intervals as columns and observed and relative rates gives
// "Standard life, Cumulative Summary (Interval as column: 12,60) (Stats: Observed; Relative)".
std::string TSessionInfoLines::SurvivalDisplayText() const {
  const int32_t code = session_.GetStatistic();
  std::string text = IsSet(survival_parameters::kStandardLifeTable) ? "Standard life" : "";
  const std::string matrixInterval = session_.GetMatrixInterval();
  // Either an interval or the summary switch brings in this part; with the switch alone the
  // interval reads "not defined".
  if (!matrixInterval.empty() || IsSet(survival_parameters::kCumulativeSummary)) {
    if (!text.empty())
      text += ", ";
    text += Int(survival_parameters::kSummaryDimension) == 1 ? "Cumulative Summary (Interval as column: "
                                                             : "Cumulative Summary (Interval as row: ";
    text += (matrixInterval.empty() ? std::string("not defined") : matrixInterval) + ")";
    if (IsSet(survival_parameters::kSpecialInSummary) || IsSet(survival_parameters::kSummaryMedian)) {
      text +=
          std::string(" (") + (IsSet(survival_parameters::kSpecialInSummary) ? "Special Interval" : "") +
          (IsSet(survival_parameters::kSpecialInSummary) && IsSet(survival_parameters::kSummaryMedian) ? " and " : "") +
          (IsSet(survival_parameters::kSummaryMedian) ? "Median Survival" : "") + " Included)";
    }
    std::vector<std::string> statistics;
    if (IsSet(survival_parameters::kCumObserved))
      statistics.emplace_back(code == statistic_codes::kCauseSpecificSurvival ||
                                      code == statistic_codes::kCauseSpecificProbSurvival
                                  ? "Cause-Specific"
                                  : "Observed");
    if (IsSet(survival_parameters::kCumRelative))
      statistics.emplace_back("Relative");
    if (IsSet(survival_parameters::kCumCrude))
      statistics.emplace_back("Crude");
    if (IsSet(survival_parameters::kCumStandardErrors))
      statistics.emplace_back("Standard Errors");
    if (IsSet(survival_parameters::kSummaryIntervals))
      statistics.emplace_back("Confidence Intervals");
    if (IsSet(survival_parameters::kCumExpected))
      statistics.emplace_back("Expected");
    text += statistics.empty() ? " (Stats: None Selected)" : " (Stats: " + Joined(statistics, "; ") + ")";
  }
  if (IsSet(survival_parameters::kPeriodMethod))
    text += std::string(text.empty() ? "" : ", ") + "Period Contributors";
  return text;
}

void TSessionInfoLines::AddSurvivalOutput() {
  const int32_t code = session_.GetStatistic();
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  Item("Display Rates as:", Int(survival_parameters::kShowPercentages) == 1 ? "Percents" : "Proportions");
  Item("Display Rates with:", PrecisionText(survival_parameters::kDecimalPlaces));
  // Switch and limit are separate parameters and both must be set, so a switch turned on without a
  // limit writes no line. The suppression line below works the same way.
  if (IsSet(survival_parameters::kSePercentageOn) && IsSet(survival_parameters::kSePercentage))
    Item("Flag:",
         "Relative Cumulative SEs greater than " + std::to_string(Int(survival_parameters::kSePercentage)) + "%");
  if (IsSet(survival_parameters::kSuppressUnderMinimum) && IsSet(survival_parameters::kMinimumCases))
    Item("Suppress:",
         "Pages with fewer than " + std::to_string(Int(survival_parameters::kMinimumCases)) + " cases alive");
  std::vector<std::string> adjust;
  if (IsSet(survival_parameters::kAdjustOverOne))
    adjust.emplace_back("Rates over 1.0");
  if (IsSet(survival_parameters::kAdjustIncreasing))
    adjust.emplace_back("Increasing rates");
  if (!adjust.empty())
    Item("Adjust:", Joined(adjust, ", "));
  // Leaves out the same three statistics as exclusionsOnly in AddSurvivalSessionInfo; look at both
  // tests when a statistic is added.
  if (code != statistic_codes::kObservedSurvival && code != statistic_codes::kCauseSpecificSurvival &&
      code != statistic_codes::kCauseSpecificProbSurvival) {
    Item("Heterogeneity:", Int(survival_parameters::kHeterogeneity) == 1   ? "Exact Method of Adjusting"
                           : Int(survival_parameters::kHeterogeneity) == 2 ? "Simplified Method of Adjusting"
                                                                           : "Not Adjusted");
  }
}

// The rate session comes last because AddRateSessionPage breaks the page: anything written after
// it would land behind the rate session's lines. Without a rate session that page is left out.
void TSessionInfoLines::AddSIRSessionInfo() {
  AddSirRates();
  AddSirSelection();
  AddSirParameters();
  AddSirEvents();
  AddSirStatistics();
  AddSirTable();
  AddUserDefinitions();
  AddSirOutput();
  if (session_.GetRateSession() != nullptr)
    AddRateSessionPage();
}

// Names the rate session, or says on the heading's own line that none is selected. The rate
// inclusions that follow are looked up in this session's variables whether or not there is a rate
// session.
void TSessionInfoLines::AddSirRates() {
  if (session_.GetRateSession() != nullptr) {
    Heading("Rates");
    Blank();
    Item("Name:", std::string(session_.GetRateTable()) +
                      (IsNamedStdMilID(Int(mpsir_parameters::kRateTableId)) ? " - User" : ""));
    Blank();
    Item(" ", "See rate session page(s) below.");
  } else {
    pages_.AddTextLine("None selected", kValueCode, "Rates", kHeadingLabelCode);
  }
  bool first = true;
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetType() != TSessionVar::kMpSirRateInclusion)
      continue;
    // Only the first inclusion carries the label; later ones are plain value lines below it, and
    // the groupings of each are set in by two spaces.
    if (first) {
      Blank();
      Item("Rate Inclusions:", variable->GetBaseName());
      first = false;
    } else {
      pages_.AddTextLine(variable->GetBaseName(), kValueCode);
    }
    for (int32_t i = 0; i < variable->GetNumFormats(); ++i) {
      Item(" ", std::string("  ") + variable->GetFormat(i)->GetRawLabel());
    }
  }
}

// The rate session's age and primary subsets apply as well, so they follow this session's own
// selections under a line saying where they come from.
void TSessionInfoLines::AddSirSelection() {
  static const char* const kIndexRecords[] = {
      "First Primary Only (Sequence Number 0 or 1)", "First Primary in Database",
      "First Malignant Primary Only (Non-Reported Tumors Assumed Malignant)", "First Malignant Primary in Database",
      "First Tumor Matching Selection Criteria"};
  Blank();
  Heading("Selection");
  Blank();
  // The value indexes kIndexRecords, so the texts have to keep the order of the rule's values 0 to
  // 4. Any other value drops the line instead of reading past the table.
  const int32_t index = Int(mpsir_parameters::kIndexTumorRule);
  if (index >= 0 && index <= 4)
    Item("Index Record:", kIndexRecords[index]);
  std::string list = IsSet(mpsir_parameters::kMalignantOnly) ? "Malignant Cases" : "";
  AddStandardFlags(list);
  if (!list.empty())
    Item(" ", "Select Only:  " + list);
  if (IsSet(mpsir_parameters::kExcludeDeathCertificates))
    Item(" ", "Exclude All Death Certificate and Autopsy Only");
  AddSubsetLines(TSubset::kMpSir, " ", true, false);
  const TSession* rates = session_.GetRateSession();
  if (rates != nullptr && (rates->GetNumSubsets(TSubset::kAge) > 0 || rates->GetNumSubsets(TSubset::kPrimary) > 0)) {
    Blank();
    Item(" ", "Additional selection(s) due to rate file:");
    // The last argument is true where the subsets belong to the rate session and false for this
    // session's own, which is why the counts tested above are the rate session's.
    AddSubsetLines(TSubset::kAge, " ", true, true);
    AddSubsetLines(TSubset::kPrimary, " ", true, true);
  }
}

void TSessionInfoLines::AddSirParameters() {
  Blank();
  Heading("Parameters");
  Blank();
  Item("Exposure Date:", SpecialString(special_strings::kExposureDate));
  // Only 1 is singular: 0 gives "0 months" and 6 gives "6 months".
  Item("Latency Exclusion:", Int(mpsir_parameters::kLatencyMonths) == 1
                                 ? "1 month"
                                 : std::to_string(Int(mpsir_parameters::kLatencyMonths)) + " months");
  Item("Start Date:", SpecialString(special_strings::kBeginDate));
  Item("Cutoff Start:", MonthYear(mpsir_parameters::kStudyStartMonth, mpsir_parameters::kStudyStartYear));
  Item("Cutoff End:", MonthYear(mpsir_parameters::kCutoffMonth, mpsir_parameters::kCutoffYear));
  if (!SpecialString(special_strings::kLatency).empty())
    Item("Latency:", SpecialString(special_strings::kLatency));
  if (!SpecialString(special_strings::kAttainedAge).empty())
    Item("Attained Age:", SpecialString(special_strings::kAttainedAge));
  if (!SpecialString(special_strings::kAttainedYears).empty())
    Item("Calendar Years:", SpecialString(special_strings::kAttainedYears));
}

// The exit point is given for single outcome analysis alone. Two "Early Exit:" lines can appear,
// since stopping at a malignant tumor and stopping at a matching record are separate switches.
void TSessionInfoLines::AddSirEvents() {
  Blank();
  Heading("Events");
  Blank();
  if (IsSet(mpsir_parameters::kMultipleOutcome)) {
    Item("Analysis Type:", "Multiple Outcome Analysis");
  } else {
    Item("Analysis Type:", "Single Outcome Analysis");
    Item("Exit Point:", IsSet(mpsir_parameters::kExitAtEvent) ? "Exit at Events Checked for Display"
                                                              : "Exit at Any Event in Rate File");
  }
  if (IsSet(mpsir_parameters::kEventOnIndexRecord))
    Item(" ", "Event possible on Index Record");
  if (IsSet(mpsir_parameters::kStopAtMalignantTumor))
    Item("Early Exit:", "Next Malignant Tumor");
  if (IsSet(mpsir_parameters::kStopAtMatchingRecord)) {
    if (session_.GetNumSubsets(TSubset::kSirExit) > 0) {
      Item("Early Exit:", "Next Record Following Index Tumor Matching:");
      AddSubsetLines(TSubset::kSirExit, " ", true, false);
      Blank();
    } else {
      Item("Early Exit:", "Next Record Following Index Tumor");
    }
  }
  const TSession* rates = session_.GetRateSession();
  if (rates != nullptr && rates->GetNumSubsets(TSubset::kSecondary) > 0) {
    Item("Selection:", "Due to rate file:");
    AddSubsetLines(TSubset::kSecondary, " ", true, true);
    Blank();
  }
  if (rates != nullptr)
    AddEventLines();
}

// The output type, 0 for SIR tables, 1 for a case listing and 2 for frequencies, picks the
// optional lines here as well as the dimensions in AddSirTable and the lines in AddSirOutput.
void TSessionInfoLines::AddSirStatistics() {
  const int32_t table = Int(mpsir_parameters::kOutputTableType);
  Blank();
  Heading("Statistics");
  Blank();
  Item("Table Type:", table == 0 ? "SIR Tables" : table == 2 ? "Frequencies" : "Case Listing");
  if (table == 1 && IsSet(mpsir_parameters::kLimitToEvents))
    Item("Display:", "Limit to Subjects With an Event for Display");
  if (table == 0 && IsSet(mpsir_parameters::kConfidenceLevel)) {
    Item("Include:", G(session_.GetParameter(mpsir_parameters::kConfidenceLevel)) +
                         (IsSet(mpsir_parameters::kExactMethod) ? "% Confidence Intervals (Exact Method)"
                                                                : "% Confidence Intervals (Approximate Method)"));
  }
  if (table == 2) {
    if (IsSet(mpsir_parameters::kPercentagesDimension))
      Item("Percentages:", Int(mpsir_parameters::kPercentagesDimension) == 1 ? "Row" : "Column");
    std::vector<std::string> counted;
    if (IsSet(mpsir_parameters::kEventRecordsForFrequency))
      counted.push_back("Event Records (" + WithoutSpaces(SpecialString(special_strings::kMpSirFrequencyEventVar)) +
                        ")");
    if (IsSet(mpsir_parameters::kPriorRecordsForFrequency))
      counted.emplace_back("Records Prior to Index");
    if (IsSet(mpsir_parameters::kNonEventRecordsForFrequency))
      counted.emplace_back("Non-Event Records (subsequent to index)");
    // The index-only switch overrides the collected kinds of record; otherwise they are joined,
    // for instance "Records Prior to Index, Non-Event Records (subsequent to index)".
    Item("Count:", IsSet(mpsir_parameters::kIndexOnlyForFrequency) ? "Only the Index Record" : Joined(counted, ", "));
  }
}

// Each output type reads its own dimensions, so variables set for another type do not show up
// here. Without variables in the right dimensions no Table heading is written.
void TSessionInfoLines::AddSirTable() {
  const int32_t table = Int(mpsir_parameters::kOutputTableType);
  if (table == 0 && AnyVariables(TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn)) {
    AddTableDimensions("Table", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  } else if (table == 2 && AnyVariables(TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn)) {
    AddTableDimensions("Table", TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn);
  } else if (table == 1 && HasVariables(TSessionVar::kCaseListingSpecial)) {
    Blank();
    Heading("Table");
    AddVariableLines(TSessionVar::kCaseListingSpecial, "Column:", false, true);
    // The sort keys sit in the same dimension as the columns, so it is gone through twice; true as
    // the third argument goes with the sort lines.
    AddVariableLines(TSessionVar::kCaseListingSpecial, "Sort:", true, true);
  }
}

// The precision line belongs to SIR tables and the historic line to SIR tables and listings;
// frequencies have neither and go without the heading.
void TSessionInfoLines::AddSirOutput() {
  const int32_t table = Int(mpsir_parameters::kOutputTableType);
  if (table != 2) {
    Blank();
    Heading("Output");
    Blank();
  }
  AddTitles();
  if (table == 0)
    Item("Precision:", PrecisionText(mpsir_parameters::kDefaultDecimalPlaces));
  if (table != 2)
    Item("Historic:",
         IsSet(mpsir_parameters::kHistoricCompatibility) ? "Historic Compatability Option SELECTED" : "Not Selected");
}

// Dereferences the rate session at once, so the caller has to check that there is one, as
// AddSIRSessionInfo does.
void TSessionInfoLines::AddRateSessionPage() {
  const TSession& rates = *session_.GetRateSession();
  pages_.BreakPage();
  Item("Rates:", "Rate Session");
  Blank();
  Heading("Citation");
  Blank();
  AddDataLines(rates);
  // A temporary built from this object and the rate session runs the ordinary rate description on
  // the rate session. AddRateSessionInfo does not come back here, so the nesting stops after one
  // level.
  TSessionInfoLines(*this, rates).AddRateSessionInfo();
}

// Selection, Statistic, Survival Cohort and Output are written for each prevalence session; only
// the table variables, and single lines inside the blocks, depend on the settings.
void TSessionInfoLines::AddPrevalenceSessionInfo() {
  static const char* const kMultiplePrimaries[] = {
      "Select First Malignant Primary Only (Non-reported Assumed Malignant)",
      "Select All Tumors Matching Selection Criteria", "Select First Primary Matching Selection Criteria",
      "Select First Primary Only (Sequence number = 0 or 1)", "Select First Primary in Database Only"};
  Heading("Selection");
  Blank();
  std::string list;
  AddSelectionFlag(list, 4, "Malignant Behavior");
  AddStandardFlags(list);
  if (!list.empty())
    Item("Select Only:", list);
  if (IsSet(prevalence_parameters::kExcludeDeathCertificates))
    Item("Exclude All:", "Death certificate and autopsy only cases");
  AddSubsetLines(TSubset::kAge, "Std Pop/Pop/Case:", true, false);
  AddSubsetLines(TSubset::kPrimary, "Pop/Case:", true, false);
  AddSubsetLines(TSubset::kSecondary, "Case Only:", true, false);
  const int32_t multiple = Int(prevalence_parameters::kMultiplePrimaryType);
  if (multiple >= 0 && multiple <= 4)
    Item("Multiple Primary:", kMultiplePrimaries[multiple]);
  AddPrevalenceStatistic();
  // Display by time prior raises the number of row variables needed from one to two: a lone row
  // variable, with no page or column variables, then leaves the table block out.
  const int32_t rowsNeeded = Int(prevalence_parameters::kDisplayByTimePrior) == 0 ? 1 : 2;
  if (HasVariables(TSessionVar::kPage) || HasVariables(TSessionVar::kColumn) ||
      session_.GetNumVariablesInDimension(TSessionVar::kRow) >= rowsNeeded) {
    AddTableDimensions("Table Variables", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  }
  Blank();
  Heading("Survival Cohort");
  Blank();
  if (IsSet(prevalence_parameters::kSurvivalMethod)) {
    Item("Method:", "Profile (Relative Survival)");
    Item("Expected Rates:", session_.GetRateTable());
  } else {
    Item("Method:", "Observed Survival");
  }
  AddSubsetLines(TSubset::kPrevSurvival, "Add'l Selection:", true, false);
  if (FirstVariableOfType(TSessionVar::kCohort) != nullptr) {
    Blank();
    AddVariableLines(TSessionVar::kNotApplicable, "Variables:", false, true);
  }
  AddUserDefinitions();
  AddPrevalenceOutput();
}

// Returns early when the results are not split by time prior, so a line meant for each prevalence
// session has to go before that test.
void TSessionInfoLines::AddPrevalenceStatistic() {
  Blank();
  Heading("Statistic");
  Blank();
  // The date is the first of January or of July: month 1 gives January and any other value July.
  Item("Prevalence Date:", (Int(prevalence_parameters::kPrevalenceMonth) == 1 ? "January 1, " : "July 1, ") +
                               std::to_string(Int(prevalence_parameters::kPrevalenceYear)));
  Item("Duration:", std::to_string(Int(prevalence_parameters::kDurationYears)) + " Years");
  std::string statistic = StatisticName();
  if (session_.GetStatistic() == statistic_codes::kAgeAdjustedPrevalence) {
    if (const TSessionVar* age = FirstVariableOfType(TSessionVar::kOriginalAge)) {
      statistic += std::string(" (") + age->GetName() + " [" + age->GetBaseName() + "])";
    }
    statistic += std::string(" (") + session_.GetStandardYear() + " standard)";
  }
  Item("Statistic:", statistic);
  if (IsSet(prevalence_parameters::kStdErrorsAndLimits))
    Item("Show:", G(session_.GetParameter(prevalence_parameters::kConfidenceLimit)) + "% Confidence Intervals");
  if (!IsSet(prevalence_parameters::kDisplayByTimePrior))
    return;
  // Discrete intervals leave out the earlier ones and cumulative intervals include them. For
  // "5,10,20" in years, discrete gives "(Total, <=5, >5-10, >10-20, >20 Years)" and cumulative
  // gives "(Total, <=5, <=10, <=20 Years)".
  const bool discrete = IsSet(prevalence_parameters::kIntervalYears);
  std::string text = std::string("Time Prior to Prevalence Date: ") + session_.GetInterval() +
                     (discrete ? " Discrete" : " Cumulative") + " Intervals (Total";
  std::string previous;
  for (const QmString& item : SplitText(session_.GetInterval(), ',')) {
    const std::string boundary = item.GetCString();
    // An empty piece is skipped without touching previous, so "5,,10" yields the same intervals as
    // "5,10", and an empty interval text leaves just "Total".
    if (boundary.empty())
      continue;
    text += discrete && !previous.empty() ? ", >" + previous + "-" + boundary : ", <=" + boundary;
    previous = boundary;
  }
  // The open last interval has no boundary of its own and is added after the loop; cumulative
  // output has no such interval.
  if (discrete && !previous.empty())
    text += ", >" + previous;
  text += IsSet(prevalence_parameters::kCutPointMonths) ? " Months)" : " Years)";
  // Type 1 selects all matching tumors, so a person can have several, and the text says whether
  // the first cancer is taken per interval or over all of them. Cumulative intervals get no such
  // note.
  if (Int(prevalence_parameters::kMultiplePrimaryType) == 1 && discrete) {
    text += IsSet(prevalence_parameters::kIntervalsToTotals) ? " - First cancer over all intervals"
                                                             : " - First cancer per interval";
  }
  Item("Display By:", text);
}

void TSessionInfoLines::AddPrevalenceOutput() {
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  std::vector<std::string> tables;
  if (IsSet(prevalence_parameters::kStandardPrevalenceTable))
    tables.emplace_back("Standard Prevalence");
  if (IsSet(prevalence_parameters::kSurvivalSummary))
    tables.emplace_back("Summary Survival");
  if (IsSet(prevalence_parameters::kDetailedSurvival))
    tables.emplace_back("Detailed Survival");
  // The label is written even with no table chosen, so the printout shows an empty choice rather
  // than a missing line.
  if (tables.empty()) {
    pages_.AddTextLine("", kValueCode, "Display Tables:", kLabelCode);
  } else {
    Item("Display Tables:", Joined(tables, ", "));
  }
  // Here the case minimum has a switch apart from its value, unlike in AddRateOutput, so two
  // different parameters are passed.
  if (IsSet(prevalence_parameters::kHideBelowMinimum) || IsSet(prevalence_parameters::kUseMinPopulation))
    Item("Hide:", "Statistics when " + SuppressionText(prevalence_parameters::kHideBelowMinimum,
                                                       prevalence_parameters::kMinimumCases, " prevalent cases",
                                                       prevalence_parameters::kUseMinPopulation,
                                                       prevalence_parameters::kMinPopulation));
  if (IsSet(prevalence_parameters::kCasesAliveFirstInterval) || IsSet(prevalence_parameters::kCasesLastUsedInterval)) {
    // Both texts are built first and the line then takes one or both: minimums 10 and 5 give
    // "Statistics based on fewer than 10 cases alive at start of first interval and statistics
    // based on fewer than 5 cases alive at start of last used interval".
    const std::string first = "fewer than " + std::to_string(Int(prevalence_parameters::kMinimumFirstInterval)) +
                              " cases alive at start of first interval";
    const std::string last = "fewer than " + std::to_string(Int(prevalence_parameters::kMinimumLastInterval)) +
                             " cases alive at start of last used interval";
    Item("Flag:",
         IsSet(prevalence_parameters::kCasesAliveFirstInterval) && IsSet(prevalence_parameters::kCasesLastUsedInterval)
             ? "Statistics based on " + first + " and statistics based on " + last
             : "Statistics based on " + (IsSet(prevalence_parameters::kCasesAliveFirstInterval) ? first : last));
  }
  Item("Precision:", PrecisionText(prevalence_parameters::kDecimalPlaces));
}
