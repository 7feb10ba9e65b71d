// The session-information lines of each session kind.
#include <cstdio>
#include <string>
#include <vector>

#include "client/printing/session_info_lines.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"

namespace {

// A number written with "%g".
std::string G(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string Joined(const std::vector<std::string>& items, const char* separator) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
  return text;
}

std::string WithoutSpaces(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

void TSessionInfoLines::AddCaseListingSessionInfo() {
  if (session_.GetNumSubsets(TSubset::kCaseList) > 0 || Int(5) == 1 || IsSet(24) || IsSet(16)) {
    Blank();
    Heading("Selection");
    std::string list = IsSet(24) ? "Malignant Behavior" : "";
    AddStandardFlags(list);
    if (!list.empty()) {
      Blank();
      Item("Select Only:", list);
    }
    if (Int(5) == 1) {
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
  if (code == 2 || code == 4) {
    if (const TSessionVar* age = FirstVariableOfType(TSessionVar::kOriginalAge)) {
      statistic += std::string(" (") + age->GetName() + ")";
    }
    statistic += std::string(" (") + session_.GetStandardYear() + " standard)";
  }
  if (code == 0 && IsSet(36)) statistic = "Trends (Frequencies)";
  Item("Statistic:", statistic);
  if (IsSet(20)) Item("Percentages:", Int(20) == 1 ? "Row" : "Column");
  const bool trends = code == 3 || code == 4 || IsSet(36);
  if (IsSet(28) || trends) {
    std::string levels = G(session_.GetParameter(24));
    const double first = session_.GetParameter(24);
    if (session_.GetParameter(25) != first || session_.GetParameter(26) != first ||
        session_.GetParameter(27) != first) {
      for (const int parameter : {25, 26, 27}) levels += ", " + G(session_.GetParameter(parameter));
    }
    Item("P-Values:", levels);
  }
  if (trends) {
    AddVariableLines(TSessionVar::kNotApplicable, "Year variable:", false, true);
    Item("PC Option:", Int(32) == 0 ? "Calculated using 2 years for each end point"
                                    : "Calculated using 1 year for each end point");
    Item("APC Option:", Int(33) == 0 ? "Calculated using weighted least squares method"
                                     : "Calculated using non-weighted least squares method");
  }
  if (IsSet(41)) Item("Include:", "Rate Ratios on Last Row Variable Groupings");
  if (IsSet(28)) {
    std::string options = "Display Confidence Intervals";
    if (IsSet(45)) options += IsSet(41) && IsSet(46) ? " (Tiwari mod with Normal for Ratios)" : " (Tiwari mod)";
    if (Int(36) == 0) options += " and Standard Errors";
    if (IsSet(31)) options += ";  Display P-Values for APC Significance Testing";
    Item("Options:", options);
  }
}

void TSessionInfoLines::AddRateSelection() {
  const bool frequencies = session_.GetStatistic() == 0;
  if (session_.GetNumSubsets(TSubset::kPrimary) == 0 && session_.GetNumSubsets(TSubset::kSecondary) == 0 &&
      session_.GetNumSubsets(TSubset::kAge) == 0 && Int(5) != 1 && Int(5) != 2 && !IsSet(40) && !IsSet(16)) {
    return;
  }
  Blank();
  Heading("Selection");
  std::string list = IsSet(40) ? "Malignant Behavior" : "";
  AddStandardFlags(list);
  if (Int(5) == 2) list += std::string(list.empty() ? "" : ", ") + "First matching record for each person";
  if (!list.empty()) {
    Blank();
    Item("Select Only:", list);
  }
  AddSubsetLines(TSubset::kAge, "Std Pop/Pop/Case:", true, false);
  AddSubsetLines(TSubset::kPrimary, "Pop/Case:", true, false);
  if (!frequencies) {
    AddSubsetLines(TSubset::kSecondary, "Case Only:", true, false);
  } else if (Int(5) == 1) {
    AddPersonSelection();
  } else {
    AddSubsetLines(TSubset::kSecondary, "Case:", true, false);
  }
}

void TSessionInfoLines::AddRateOutput() {
  const bool rates = session_.GetStatistic() != 0;
  if (!rates && !IsSet(36) && !IsSet(29) && !IsSet(43) && PrintedTitleLines() == 0) return;
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  if (IsSet(29) || IsSet(43)) Item("Suppress:", "Statistics based on " + SuppressionText(29, 29, " cases", 43, 44));
  if (rates) {
    const int per = Int(30);
    Item("Display Rates as:", std::string("Cases per ") + (per == 1000      ? "1,000"
                                                           : per == 10000   ? "10,000"
                                                           : per == 1000000 ? "1,000,000"
                                                                            : "100,000"));
    Item("Precision:", PrecisionText(35));
  } else if (IsSet(36)) {
    Item("Precision:", PrecisionText(35));
    if (IsSet(37)) Item("Trend Option:", "Include individual year counts");
  }
}

void TSessionInfoLines::AddSurvivalSessionInfo() {
  const int32_t code = session_.GetStatistic();
  const bool exclusionsOnly = code == 6 || code == 9 || code == 10;
  Heading("Statistic");
  Blank();
  Item("Statistic:", StatisticName() + (IsSet(44) ? " - Case Listing" : ""));
  Item("Method:", IsSet(54) ? "Kaplan-Meier" : "Actuarial");
  if (IsSet(52)) Item("Include:", G(session_.GetParameter(52)) + "% Confidence Intervals");
  Item("Expected Rates:",
       std::string(session_.GetRateTable()) + (exclusionsOnly ? "  (Used for Rate Table Exclusions Only)" : ""));
  if (IsSet(48)) {
    Item("Period Method:",
         "Calculating " + (Int(53) > 0 ? std::to_string(Int(53)) : SpecialString(62)) + " estimates");
  }
  if (code == 9 || code == 10) {
    Item("Unknown Cause:", IsSet(41)   ? "Excluded"
                           : IsSet(42) ? "Included as Censored"
                           : IsSet(60) ? "Included as Dead due to Other Causes"
                                       : "Included as Dead due to Specified Cause");
    const TSessionVar* cause = FirstVariableOfType(TSessionVar::kCauseOfDeath);
    if (cause != nullptr) {
      Item("Cause of Death:", cause->GetName());
      if (cause->GetNumFormats() > 0) AddSplitLabel("Cause of Death:", cause->GetFormat(0)->GetLabel());
    }
  }
  AddSurvivalSelection();
  AddSurvivalTable();
  AddUserDefinitions();
  AddSurvivalParameters();
  AddSurvivalOutput();
}

void TSessionInfoLines::AddSurvivalSelection() {
  std::string only;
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
  if (only.empty() && excluded.empty() && session_.GetNumSubsets(TSubset::kSurvival) == 0) return;
  Blank();
  Heading("Selection");
  Blank();
  if (!only.empty()) Item("Select Only:", only);
  if (!excluded.empty()) Item("Exclude All:", excluded);
  AddSubsetLines(TSubset::kSurvival, "Case:", true, false);
}

void TSessionInfoLines::AddSurvivalTable() {
  const int32_t order[] = {TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn};
  if (IsSet(44)) {
    Blank();
    Heading("Table");
    bool first = true;
    for (const int32_t dimension : order) {
      if (!HasVariables(dimension)) continue;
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
  Item("Begin Date:", SpecialString(6));
  Item("End Date:", SpecialString(9));
  Item("Study Cutoff:", MonthYear(22, 23));
  Item("Lost to Followup:", MonthYear(24, 25));
  Item("Vital Status:", SpecialVariable(12));
  const std::string zeroth = IsSet(56) ? " - Include Zeroth Interval" : "";
  if (IsSet(48)) {
    Item("Period Interval:", std::to_string(Int(49)) + " year contributions (Maximum of " + std::to_string(Int(59)) +
                                 " years)" + zeroth);
  } else {
    Item("Intervals:", std::to_string(Int(26)) + " (" + std::to_string(Int(27)) + (Int(27) > 1 ? " months" : " month") +
                           " each)" + zeroth);
  }
  if (session_.GetInterval()[0] != '\0') Item("Special Intervals:", session_.GetInterval());
  if (IsSet(28)) Item("Z-Test Interval:", std::to_string(Int(28)));
  const std::string display = SurvivalDisplayText();
  if (!display.empty()) Item("Display:", display);
}

std::string TSessionInfoLines::SurvivalDisplayText() const {
  const int32_t code = session_.GetStatistic();
  std::string text = IsSet(29) ? "Standard life" : "";
  const std::string matrixInterval = session_.GetMatrixInterval();
  if (!matrixInterval.empty() || IsSet(58)) {
    if (!text.empty()) text += ", ";
    text += Int(57) == 1 ? "Cumulative Summary (Interval as column: " : "Cumulative Summary (Interval as row: ";
    text += (matrixInterval.empty() ? std::string("not defined") : matrixInterval) + ")";
    if (IsSet(55) || IsSet(61)) {
      text += std::string(" (") + (IsSet(55) ? "Special Interval" : "") + (IsSet(55) && IsSet(61) ? " and " : "") +
              (IsSet(61) ? "Median Survival" : "") + " Included)";
    }
    std::vector<std::string> statistics;
    if (IsSet(34)) statistics.emplace_back(code == 9 || code == 10 ? "Cause-Specific" : "Observed");
    if (IsSet(36)) statistics.emplace_back("Relative");
    if (IsSet(38)) statistics.emplace_back("Crude");
    if (IsSet(37)) statistics.emplace_back("Standard Errors");
    if (IsSet(51)) statistics.emplace_back("Confidence Intervals");
    if (IsSet(35)) statistics.emplace_back("Expected");
    text += statistics.empty() ? " (Stats: None Selected)" : " (Stats: " + Joined(statistics, "; ") + ")";
  }
  if (IsSet(48)) text += std::string(text.empty() ? "" : ", ") + "Period Contributors";
  return text;
}

void TSessionInfoLines::AddSurvivalOutput() {
  const int32_t code = session_.GetStatistic();
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  Item("Display Rates as:", Int(47) == 1 ? "Percents" : "Proportions");
  Item("Display Rates with:", PrecisionText(43));
  if (IsSet(45) && IsSet(32)) Item("Flag:", "Relative Cumulative SEs greater than " + std::to_string(Int(32)) + "%");
  if (IsSet(46) && IsSet(33)) Item("Suppress:", "Pages with fewer than " + std::to_string(Int(33)) + " cases alive");
  std::vector<std::string> adjust;
  if (IsSet(30)) adjust.emplace_back("Rates over 1.0");
  if (IsSet(31)) adjust.emplace_back("Increasing rates");
  if (!adjust.empty()) Item("Adjust:", Joined(adjust, ", "));
  if (code != 6 && code != 9 && code != 10) {
    Item("Heterogeneity:", Int(39) == 1   ? "Exact Method of Adjusting"
                           : Int(39) == 2 ? "Simplified Method of Adjusting"
                                          : "Not Adjusted");
  }
}

void TSessionInfoLines::AddSIRSessionInfo() {
  AddSirRates();
  AddSirSelection();
  AddSirParameters();
  AddSirEvents();
  AddSirStatistics();
  AddSirTable();
  AddUserDefinitions();
  AddSirOutput();
  if (session_.GetRateSession() != nullptr) AddRateSessionPage();
}

void TSessionInfoLines::AddSirRates() {
  if (session_.GetRateSession() != nullptr) {
    Heading("Rates");
    Blank();
    Item("Name:", std::string(session_.GetRateTable()) + (IsNamedStdMilID(Int(20)) ? " - User" : ""));
    Blank();
    Item(" ", "See rate session page(s) below.");
  } else {
    pages_.AddTextLine("None selected", kValueCode, "Rates", kHeadingLabelCode);
  }
  bool first = true;
  for (const auto& variable : session_.GetVariables()) {
    if (variable->GetType() != TSessionVar::kMpSirRateInclusion) continue;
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

void TSessionInfoLines::AddSirSelection() {
  static const char* const kIndexRecords[] = {
      "First Primary Only (Sequence Number 0 or 1)", "First Primary in Database",
      "First Malignant Primary Only (Non-Reported Tumors Assumed Malignant)", "First Malignant Primary in Database",
      "First Tumor Matching Selection Criteria"};
  Blank();
  Heading("Selection");
  Blank();
  const int32_t index = Int(21);
  if (index >= 0 && index <= 4) Item("Index Record:", kIndexRecords[index]);
  std::string list = IsSet(22) ? "Malignant Cases" : "";
  AddStandardFlags(list);
  if (!list.empty()) Item(" ", "Select Only:  " + list);
  if (IsSet(36)) Item(" ", "Exclude All Death Certificate and Autopsy Only");
  AddSubsetLines(TSubset::kMpSir, " ", true, false);
  const TSession* rates = session_.GetRateSession();
  if (rates != nullptr && (rates->GetNumSubsets(TSubset::kAge) > 0 || rates->GetNumSubsets(TSubset::kPrimary) > 0)) {
    Blank();
    Item(" ", "Additional selection(s) due to rate file:");
    AddSubsetLines(TSubset::kAge, " ", true, true);
    AddSubsetLines(TSubset::kPrimary, " ", true, true);
  }
}

void TSessionInfoLines::AddSirParameters() {
  Blank();
  Heading("Parameters");
  Blank();
  Item("Exposure Date:", SpecialString(44));
  Item("Latency Exclusion:", Int(25) == 1 ? "1 month" : std::to_string(Int(25)) + " months");
  Item("Start Date:", SpecialString(6));
  Item("Cutoff Start:", MonthYear(33, 34));
  Item("Cutoff End:", MonthYear(23, 24));
  if (!SpecialString(38).empty()) Item("Latency:", SpecialString(38));
  if (!SpecialString(39).empty()) Item("Attained Age:", SpecialString(39));
  if (!SpecialString(40).empty()) Item("Calendar Years:", SpecialString(40));
}

void TSessionInfoLines::AddSirEvents() {
  Blank();
  Heading("Events");
  Blank();
  if (IsSet(30)) {
    Item("Analysis Type:", "Multiple Outcome Analysis");
  } else {
    Item("Analysis Type:", "Single Outcome Analysis");
    Item("Exit Point:", IsSet(31) ? "Exit at Events Checked for Display" : "Exit at Any Event in Rate File");
  }
  if (IsSet(44)) Item(" ", "Event possible on Index Record");
  if (IsSet(45)) Item("Early Exit:", "Next Malignant Tumor");
  if (IsSet(32)) {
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
  if (rates != nullptr) AddEventLines();
}

void TSessionInfoLines::AddSirStatistics() {
  const int32_t table = Int(28);
  Blank();
  Heading("Statistics");
  Blank();
  Item("Table Type:", table == 0 ? "SIR Tables" : table == 2 ? "Frequencies" : "Case Listing");
  if (table == 1 && IsSet(29)) Item("Display:", "Limit to Subjects With an Event for Display");
  if (table == 0 && IsSet(26)) {
    Item("Include:", G(session_.GetParameter(26)) + (IsSet(27) ? "% Confidence Intervals (Exact Method)"
                                                               : "% Confidence Intervals (Approximate Method)"));
  }
  if (table == 2) {
    if (IsSet(43)) Item("Percentages:", Int(43) == 1 ? "Row" : "Column");
    std::vector<std::string> counted;
    if (IsSet(39)) counted.push_back("Event Records (" + WithoutSpaces(SpecialString(50)) + ")");
    if (IsSet(40)) counted.emplace_back("Records Prior to Index");
    if (IsSet(41)) counted.emplace_back("Non-Event Records (subsequent to index)");
    Item("Count:", IsSet(38) ? "Only the Index Record" : Joined(counted, ", "));
  }
}

void TSessionInfoLines::AddSirTable() {
  const int32_t table = Int(28);
  if (table == 0 && AnyVariables(TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn)) {
    AddTableDimensions("Table", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  } else if (table == 2 && AnyVariables(TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn)) {
    AddTableDimensions("Table", TSessionVar::kAltPage, TSessionVar::kAltRow, TSessionVar::kAltColumn);
  } else if (table == 1 && HasVariables(TSessionVar::kCaseListingSpecial)) {
    Blank();
    Heading("Table");
    AddVariableLines(TSessionVar::kCaseListingSpecial, "Column:", false, true);
    AddVariableLines(TSessionVar::kCaseListingSpecial, "Sort:", true, true);
  }
}

void TSessionInfoLines::AddSirOutput() {
  const int32_t table = Int(28);
  if (table != 2) {
    Blank();
    Heading("Output");
    Blank();
  }
  AddTitles();
  if (table == 0) Item("Precision:", PrecisionText(35));
  if (table != 2) Item("Historic:", IsSet(42) ? "Historic Compatability Option SELECTED" : "Not Selected");
}

void TSessionInfoLines::AddRateSessionPage() {
  const TSession& rates = *session_.GetRateSession();
  pages_.BreakPage();
  Item("Rates:", "Rate Session");
  Blank();
  Heading("Citation");
  Blank();
  AddDataLines(rates);
  TSessionInfoLines(*this, rates).AddRateSessionInfo();
}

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
  if (!list.empty()) Item("Select Only:", list);
  if (IsSet(30)) Item("Exclude All:", "Death certificate and autopsy only cases");
  AddSubsetLines(TSubset::kAge, "Std Pop/Pop/Case:", true, false);
  AddSubsetLines(TSubset::kPrimary, "Pop/Case:", true, false);
  AddSubsetLines(TSubset::kSecondary, "Case Only:", true, false);
  const int32_t multiple = Int(20);
  if (multiple >= 0 && multiple <= 4) Item("Multiple Primary:", kMultiplePrimaries[multiple]);
  AddPrevalenceStatistic();
  const int32_t rowsNeeded = Int(27) == 0 ? 1 : 2;
  if (HasVariables(TSessionVar::kPage) || HasVariables(TSessionVar::kColumn) ||
      session_.GetNumVariablesInDimension(TSessionVar::kRow) >= rowsNeeded) {
    AddTableDimensions("Table Variables", TSessionVar::kPage, TSessionVar::kRow, TSessionVar::kColumn);
  }
  Blank();
  Heading("Survival Cohort");
  Blank();
  if (IsSet(29)) {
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

void TSessionInfoLines::AddPrevalenceStatistic() {
  Blank();
  Heading("Statistic");
  Blank();
  Item("Prevalence Date:", (Int(21) == 1 ? "January 1, " : "July 1, ") + std::to_string(Int(22)));
  Item("Duration:", std::to_string(Int(47)) + " Years");
  std::string statistic = StatisticName();
  if (session_.GetStatistic() == 13) {
    if (const TSessionVar* age = FirstVariableOfType(TSessionVar::kOriginalAge)) {
      statistic += std::string(" (") + age->GetName() + " [" + age->GetBaseName() + "])";
    }
    statistic += std::string(" (") + session_.GetStandardYear() + " standard)";
  }
  Item("Statistic:", statistic);
  if (IsSet(24)) Item("Show:", G(session_.GetParameter(26)) + "% Confidence Intervals");
  if (!IsSet(27)) return;
  const bool discrete = IsSet(28);
  std::string text = std::string("Time Prior to Prevalence Date: ") + session_.GetInterval() +
                     (discrete ? " Discrete" : " Cumulative") + " Intervals (Total";
  std::string previous;
  for (const QmString& item : SplitText(session_.GetInterval(), ',')) {
    const std::string boundary = item.GetCString();
    if (boundary.empty()) continue;
    text += discrete && !previous.empty() ? ", >" + previous + "-" + boundary : ", <=" + boundary;
    previous = boundary;
  }
  if (discrete && !previous.empty()) text += ", >" + previous;
  text += IsSet(50) ? " Months)" : " Years)";
  if (Int(20) == 1 && discrete) {
    text += IsSet(48) ? " - First cancer over all intervals" : " - First cancer per interval";
  }
  Item("Display By:", text);
}

void TSessionInfoLines::AddPrevalenceOutput() {
  Blank();
  Heading("Output");
  Blank();
  AddTitles();
  std::vector<std::string> tables;
  if (IsSet(31)) tables.emplace_back("Standard Prevalence");
  if (IsSet(32)) tables.emplace_back("Summary Survival");
  if (IsSet(33)) tables.emplace_back("Detailed Survival");
  if (tables.empty()) {
    pages_.AddTextLine("", kValueCode, "Display Tables:", kLabelCode);
  } else {
    Item("Display Tables:", Joined(tables, ", "));
  }
  if (IsSet(35) || IsSet(51)) Item("Hide:", "Statistics when " + SuppressionText(35, 36, " prevalent cases", 51, 52));
  if (IsSet(37) || IsSet(39)) {
    const std::string first = "fewer than " + std::to_string(Int(38)) + " cases alive at start of first interval";
    const std::string last = "fewer than " + std::to_string(Int(40)) + " cases alive at start of last used interval";
    Item("Flag:", IsSet(37) && IsSet(39) ? "Statistics based on " + first + " and statistics based on " + last
                                         : "Statistics based on " + (IsSet(37) ? first : last));
  }
  Item("Precision:", PrecisionText(34));
}
