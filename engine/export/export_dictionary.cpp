/*
 * Writes the parts of an export's ini dictionary from a session, its settings and its result. The
 * exported functions work on a dictionary or a section that the caller passes in, and their order
 * of calls decides the order of sections and lines. Variable numbers run through a counter that
 * the caller owns, so the field and statistic functions must be called in the order of the data
 * file's columns. Most functions serve two kinds of export: given a table they describe listed
 * fields, given none they describe the formats of a matrix result. Names found in a result are
 * resolved by GetExportVariable, which raises rather than let an undescribed variable through.
 */
#include "engine/export/export_dictionary.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/calc/case_list_var.h"
#include "engine/calc/inc_calc_layout.h"
#include "engine/catalog/selection_fields.h"
#include "engine/export/export_formats.h"
#include "engine/export/export_settings.h"
#include "engine/export/export_statistics.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/io/qm_ini_file.h"

namespace {

// Handed to ThrowFormatted ahead of the message's own values, so it fills none of the
// placeholders, and to QM_TRAIL, which follows a function-level try block and therefore has to
// supply its handler.
constexpr const char* kClassName = "ExportDictionary";

// Key(3, "Base") gives "Var3Base". The keys of one variable belong together only through this
// number, so a caller must use the same one for all of them.
std::string Key(int32_t number, const char* part) {
  return "Var" + std::to_string(number) + part;
}

// How a case-listing field is shown, by its user flags.
const char* DisplayType(uint32_t fieldFlags) {
  // The plain-number flag is tested first, so a field that carries both flags is "Unformatted".
  // OutputFormats tests the same flag when it picks the fields that get a format section.
  return (fieldFlags & TCaseListVar::kPlainNumberFlag) != 0  ? "Unformatted"
         : (fieldFlags & TCaseListVar::kBaseLabelsFlag) != 0 ? "Converted"
                                                             : "Formatted";
}

// The text before the first "~": "A~B" gives "A". Without a "~", find returns npos and the whole
// text is kept; null gives an empty string.
std::string FirstToken(const char* text) {
  const std::string value = text != nullptr ? text : "";
  return value.substr(0, value.find('~'));
}

// Only labels of merged variables are cut; for other origins a "~" is part of the label and stays.
// In that case the string is built straight from the pointer, so label must not be null.
std::string CutAtTilde(const TSessionVar& variable, const char* label) {
  return variable.GetOrigin() == TSessionVar::kMerged ? FirstToken(label) : std::string(label);
}

// Text made up of blanks alone becomes empty, and an empty value writes no line in the dictionary.
// Trailing blanks are kept; OutputIntervalFormat removes them itself.
std::string WithoutLeadingBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n\v\f");
  return first == std::string::npos ? "" : text.substr(first);
}

void SetNumber(QmIniSection& section, const char* key, int32_t value) {
  section.SetString(key, std::to_string(value).c_str());
}

// The table type decides how far this goes: SIR tables and case listings end with the historic
// compatibility line, while frequencies (type 2) go on to say which records were counted.
void OutputMpSirOptions(QmIniSection& section, const TSession& session) {
  const auto yesNo = [&](int32_t parameter) { return session.IntParameter(parameter) != 0 ? "Yes" : "No"; };
  // Joins two parameters without padding: 1 and 1990 give "1/1990".
  const auto pair = [&](int32_t first, int32_t second) {
    return std::to_string(session.IntParameter(first)) + "/" + std::to_string(session.IntParameter(second));
  };
  const int32_t table = session.IntParameter(mpsir_parameters::kOutputTableType);
  const bool multiple = session.IntParameter(mpsir_parameters::kMultipleOutcome) != 0;
  section.SetString("Rate filename", session.GetRateTable());
  // Type 0 and type 2 are named; whatever else is stored counts as a case listing, in line with
  // the test on 2 further down.
  section.SetString("TableType", table == 0 ? "SIR Tables" : table == 2 ? "Frequencies" : "Case Listing");
  section.SetString("AnalysisType", multiple ? "Multiple Outcome" : "Single Outcome");
  SetNumber(section, "LatencyExclusionPeriod", session.IntParameter(mpsir_parameters::kLatencyMonths));
  section.SetString("StartMonth", FirstToken(session.GetSpecialString(special_strings::kBeginMonthVar)).c_str());
  section.SetString("StartYear", FirstToken(session.GetSpecialString(special_strings::kBeginYearVar)).c_str());
  section.SetString("ExposureMonth", FirstToken(session.GetSpecialString(special_strings::kExposureMonthVar)).c_str());
  section.SetString("ExposureYear", FirstToken(session.GetSpecialString(special_strings::kExposureYearVar)).c_str());
  // Parameter numbers have a meaning only within one kind of session. Here 23 and 24 form the
  // study end, while in OutputSurvivalOptions 23 ends the cutoff date and 24 begins the
  // lost-to-follow-up date.
  section.SetString("StudyStart", pair(33, 34).c_str());
  section.SetString("StudyEnd", pair(23, 24).c_str());
  // The exit rule is written for a single outcome only; with multiple outcomes the key is absent.
  if (!multiple) {
    section.SetString("SingleOutcomeExit", session.IntParameter(mpsir_parameters::kExitAtEvent) != 0
                                               ? "Exit at Events Checked for Display"
                                               : "Exit at Any Event in the Rate File");
  }
  section.SetString("EarlyExitAtMalignantTumor", yesNo(45));
  section.SetString("EarlyExitCriteriaSpecified", yesNo(32));
  if (table != 2) {
    section.SetString("HistoricCompatibility", session.IntParameter(mpsir_parameters::kHistoricCompatibility) != 0
                                                   ? "SELECTED"
                                                   : "Not selected");
    return;
  }
  std::string counted;
  // The index-only choice overrides the three record choices below, which are not even read when
  // it is set.
  if (session.IntParameter(mpsir_parameters::kIndexOnlyForFrequency) != 0) {
    counted = "Only the Index Record";
  } else {
    std::vector<std::string> parts;
    if (session.IntParameter(mpsir_parameters::kEventRecordsForFrequency) != 0) {
      std::string events = session.GetSpecialString(special_strings::kMpSirFrequencyEventVar);
      // Blanks are taken out of the event list so that it stands as one compact item between the
      // parentheses: "1, 2, 3" becomes "1,2,3".
      std::erase(events, ' ');
      parts.push_back("Event Records (" + events + ")");
    }
    if (session.IntParameter(mpsir_parameters::kPriorRecordsForFrequency) != 0) {
      parts.emplace_back("Records Prior to Index");
    }
    if (session.IntParameter(mpsir_parameters::kNonEventRecordsForFrequency) != 0) {
      parts.emplace_back("Non-Event Records (subsequent to index)");
    }
    // The separator goes before each part but the first. With none of the three choices set the
    // text stays empty, and then no "RecordsCounted" line is written.
    for (size_t i = 0; i < parts.size(); ++i) {
      counted += (i == 0 ? "" : ", ") + parts[i];
    }
  }
  section.SetString("RecordsCounted", counted.c_str());
}

// The format section of a case-listing field shown unformatted: its codes and their labels.
void OutputCaseFormat(QmIniFile& dictionary, const TSession& session, const TCaseListVar& cv) {
  // The variable is dereferenced without a test, so the converter must have one; OutputFormats
  // passes over those that have none.
  const TSessionVar& variable = *cv.GetVariable();
  const bool user = variable.GetOrigin() == TSessionVar::kUser;
  QmIniSection& section = *dictionary.GetSection(("Format=" + std::string(variable.GetName())).c_str());
  // A zero-padded field gets a line for the first format of its variable, or of the base variable
  // when it is user-defined, with a note on how the unformatted number was converted. This is
  // independent of the label lines below, which follow in either case.
  if (cv.GetZeroPadWidth() != 0) {
    const TSessionVar& source = user ? *cv.GetBaseVariable() : variable;
    if (source.GetNumFormats() > 0) {
      std::string label = source.GetFormat(0)->GetLabel();
      QmString count;
      // For the count variable in primary data type 3, the bounds in the label are turned into
      // decimals. "x * 5-9" first becomes "x * 0.5-9" and then "x * 0.5-0.9". Only the first "* "
      // and the first dash are replaced, and a label lacking one of them keeps that part as it is.
      if (variable.GetName() == std::string(session.GetSpecialVariable(special_strings::kCountVar, count)) &&
          session.GetPrimaryDataType() == 3) {
        if (const size_t star = label.find("* "); star != std::string::npos) {
          label.replace(star, 2, "* 0.");
        }
        if (const size_t dash = label.find('-'); dash != std::string::npos) {
          label.replace(dash, 1, "-0.");
        }
      }
      // Kind 0 leaves the label alone, and 98 and 99 name their conversions. Other kinds state the
      // offset; since the plus sign is part of the text, abs keeps an offset of -3 from reading
      // "+-3".
      switch (cv.GetConversionKind()) {
        case 0:
          break;
        case 98:
          label += "  Base 11 conversion (see help for details).";
          break;
        case 99:
          label += "  Base 26_11 conversion (see help for details).";
          break;
        default:
          label += "  Unformatted value +" + std::to_string(std::abs(cv.GetConversionOffset())) + ".";
          break;
      }
      section.SetString(source.GetFormat(0)->GetValue(), label.c_str());
    }
  }
  // Labels below this count belong to the variable itself, those from it on to its base variable.
  // The index j runs over both groups, and the border decides where each label is looked up.
  const int32_t own = cv.GetOwnLabelCount();
  for (int32_t j = 0; j < cv.GetNumLabels(); ++j) {
    const int32_t code = cv.GetValue(j);
    // In a user-defined variable its own label wins over the base variable's label for the same
    // code. With own codes 1 and 2 and base codes 2 and 3, the section gets 1 and 2 from the
    // variable and only 3 from the base.
    if (user && j >= own) {
      bool repeated = false;
      for (int32_t k = 0; k < own && !repeated; ++k) {
        repeated = cv.GetValue(k) == code;
      }
      if (repeated) {
        continue;
      }
    }
    // The format index counts within the variable that supplies the label, so source has to be
    // chosen by the same border. The "~" cut likewise follows the origin of source, which can
    // differ from that of the listed variable. Whenever labels go beyond the own ones, a base
    // variable must exist.
    const TSessionVar& source = j < own ? variable : *cv.GetBaseVariable();
    std::string label = CutAtTilde(source, source.GetFormat(cv.GetFormatIndex(j))->GetLabel());
    std::string key = std::to_string(code);
    // A label of exactly one blank stands for a code without text. It has to be caught before the
    // leading blanks are removed, or it would become empty and its line would be lost. Code 253 is
    // written as the range "1-50" in place of its own number; other such codes keep their number
    // and read "N/A".
    if (label == " ") {
      if (code == 253) {
        key = "1-50";
        label = "Event 1 - Event 50";
      } else {
        label = "N/A";
      }
    }
    section.SetString(key.c_str(), WithoutLeadingBlanks(label).c_str());
  }
  // The remainder group of a merged variable has no label of its own, so its code is taken from
  // the label count: with 4 labels the line is keyed "4".
  if (variable.GetOrigin() == TSessionVar::kMerged && variable.GetAddOther()) {
    section.SetString(std::to_string(cv.GetNumLabels()).c_str(), "[OTHER]");
  }
}

// The options of a survival session: its statistic and method, the fields of its dates and vital status, its dates
// and intervals, and how its rates are shown.
void OutputSurvivalOptions(QmIniSection& section, const TSession& session) {
  // By statistic code from Relative Survival on.
  static constexpr const char* kStatistics[] = {"Relative Survival",
                                                "Observed Survival Only",
                                                "Crude Probability of Death Using Expected Survival",
                                                "",
                                                "Cause-Specific Survival",
                                                "Crude Probability of Death Using Cause of Death"};
  const auto pair = [&](int32_t first, int32_t second) {
    return std::to_string(session.IntParameter(first)) + "/" + std::to_string(session.IntParameter(second));
  };
  // The statistic selects a name by its distance from Relative Survival: code 9 less 5 is 4,
  // "Cause-Specific Survival". The range test keeps the index inside the six entries. Code 8 meets
  // the empty entry, and like a code outside the range it leaves the key unwritten.
  const int32_t statistic = session.GetStatistic();
  const bool period = session.IntParameter(survival_parameters::kPeriodMethod) != 0;
  section.SetString("Rate filename", session.GetRateTable());
  section.SetString("Statistic", statistic >= statistic_codes::kRelativeSurvival &&
                                         statistic <= statistic_codes::kCauseSpecificProbSurvival
                                     ? kStatistics[statistic - statistic_codes::kRelativeSurvival]
                                     : "");
  const std::string method =
      std::string(session.IntParameter(survival_parameters::kKaplanMeier) != 0 ? "KaplanMeier" : "Actuarial");
  // The period method is a suffix to the estimator, not a method of its own, which allows values
  // such as "KaplanMeier/Period".
  section.SetString("SurvivalMethod", (method + (period ? "/Period" : "")).c_str());
  section.SetString("SurvivalBeginMonth",
                    FirstToken(session.GetSpecialString(special_strings::kBeginMonthVar)).c_str());
  section.SetString("SurvivalBeginYear", FirstToken(session.GetSpecialString(special_strings::kBeginYearVar)).c_str());
  section.SetString("SurvivalEndMonth", FirstToken(session.GetSpecialString(special_strings::kEndMonthVar)).c_str());
  section.SetString("SurvivalEndYear", FirstToken(session.GetSpecialString(special_strings::kEndYearVar)).c_str());
  section.SetString("SurvivalVitalStatus",
                    FirstToken(session.GetSpecialString(special_strings::kVitalStatusVar)).c_str());
  section.SetString("StudyCutoffDate", pair(22, 23).c_str());
  section.SetString("LostToFollowupDate", pair(24, 25).c_str());
  // The two pairs of keys exclude each other: a period analysis is described by its years, the
  // others by the number and length of their intervals.
  if (period) {
    SetNumber(section, "NumberOfPeriodYears", session.IntParameter(survival_parameters::kPeriodMaxYears));
    SetNumber(section, "YearsPerSurvivalCohort", session.IntParameter(survival_parameters::kPeriodIntervalYears));
  } else {
    SetNumber(section, "NumberOfIntervals", session.IntParameter(survival_parameters::kIntervalCount));
    SetNumber(section, "MonthsPerInterval", session.IntParameter(survival_parameters::kMonthsPerInterval));
  }
  // Only the value 1 means percents; other values, nonzero ones included, are named as
  // proportions.
  section.SetString("RatesDisplayedAs",
                    session.IntParameter(survival_parameters::kShowPercentages) == 1 ? "Percents" : "Proportions");
  section.SetString("SpecialIntervals", session.GetInterval());
  // Zero or less means no interval was chosen for the test, and the key is then left out rather
  // than written as 0.
  if (session.IntParameter(survival_parameters::kZTestInterval) > 0) {
    SetNumber(section, "ZTestInterval", session.IntParameter(survival_parameters::kZTestInterval));
  }
}

}  // namespace

// Returns a reference into the session, valid as long as the session keeps the variable. It never
// yields a missing variable: a failed lookup ends in one of the two exceptions.
const TSessionVar& GetExportVariable(const TSession& session, const char* name) {
  const TSessionVar* variable = session.GetVariable(name);
  if (variable != nullptr) {
    return *variable;
  }
  // A result names its levels by the first characters of their variables' names only.
  for (const auto& cut : session.GetVariables()) {
    // Reached only when the lookup has failed, to choose the clearer message. A variable matches
    // if its full name is over the limit and its first kMaxLevelNameLength characters equal the
    // name asked for; the first match in session order is reported.
    const std::string_view full = cut->GetName();
    if (full.size() > TIncLayout::kMaxLevelNameLength && full.substr(0, TIncLayout::kMaxLevelNameLength) == name) {
      QmException::ThrowFormatted(
          "The variable \"%s\" cannot be exported: its name is longer than the %d characters a result keeps of it",
          kClassName, cut->GetName(), TIncLayout::kMaxLevelNameLength);
    }
  }
  QmException::ThrowFormatted("The export names a variable that is not in the session: %s", kClassName, name);
}

void OutputSystemSection(QmIniFile& dictionary, const TSession& session, const char* dataFile,
                         const char* matrixFile) try {
  QmIniSection& section = *dictionary.GetSection("System");
  section.SetString("Output filename", dataFile);
  section.SetString("Matrix filename", matrixFile);
  section.SetString("Database name", session.GetDatabase());
  // The number advances only when a line is written, so gaps in the session's titles leave none in
  // the keys: "A", an empty line and "B" give Title1=A and Title2=B.
  int32_t number = 0;
  for (int32_t i = 0; i < session.GetNumTitleLines(); ++i) {
    const char* line = session.GetTitleLine(i);
    if (line != nullptr && *line != '\0') {
      section.SetString(("Title" + std::to_string(++number)).c_str(), line);
    }
  }
}
QM_TRAIL("OutputSystemSection()", kClassName)

void OutputSessionOptions(QmIniFile& dictionary, const TSession& session, bool typeOnly) try {
  QmIniSection& section = *dictionary.GetSection("Session Options");
  QmString kind;
  section.SetString("Type", session.GetSessionTypeName(kind).GetCString());
  // Stops before the options so that OutputSurvivalSessionOptions can follow "Type" with its own.
  if (typeOnly) {
    return;
  }
  // Kinds without a case of their own get no more than the "Type" line.
  switch (session.GetSessionType()) {
    case TSession::kRate:
    case TSession::kFrequency:
      SetNumber(section, "RatesAsCasesPer", session.IntParameter(rate_parameters::kRatesAsCasesPer));
      break;
    case TSession::kPrevalence:
      SetNumber(section, "PrevDateMonth", session.IntParameter(prevalence_parameters::kPrevalenceMonth));
      SetNumber(section, "PrevDateYear", session.IntParameter(prevalence_parameters::kPrevalenceYear));
      SetNumber(section, "PrevDuration", session.IntParameter(prevalence_parameters::kDurationYears));
      break;
    case TSession::kMpSir:
      OutputMpSirOptions(section, session);
      break;
    default:
      break;
  }
}
QM_TRAIL("OutputSessionOptions()", kClassName)

void OutputSurvivalSessionOptions(QmIniFile& dictionary, const TSession& session) try {
  // This must come first: it puts "Type" at the head of the section, and the options are then
  // added to the same section, found again by its name.
  OutputSessionOptions(dictionary, session, true);
  OutputSurvivalOptions(*dictionary.GetSection("Session Options"), session);
}
QM_TRAIL("OutputSurvivalSessionOptions()", kClassName)

void OutputExpOptions(QmIniSection& section, const TExportSettings& settings, bool flagsIncluded,
                      bool suppressFlagsKey) try {
  static constexpr const char* kDelimiters[] = {"tab", "space", "comma", "semi-colon"};
  section.SetBool("GZipped", settings.GetSaveAsGZip());
  // The numeric format is tested before the quoted one, and plain labels are what remains when
  // neither applies.
  section.SetString("Variable format", settings.IsNumericFormat()       ? "numeric"
                                       : settings.IsQuotedLabelFormat() ? "quotedlabels"
                                                                        : "labels");
  section.SetString("File format", settings.GetUnixFile() ? "UNIX" : "DOS/Windows");
  // The delimiter and the missing character as the data file has them: a stored code outside the choices is a tab
  // and a blank there, and so it is here.
  const int32_t delimiter = settings.GetDelimiter();
  // The codes are positions in the list: 2 gives "comma", while -1 or 7 falls back to entry 0,
  // "tab". The test also keeps the index within the array.
  section.SetString("Field delimiter", kDelimiters[delimiter >= 1 && delimiter <= 3 ? delimiter : 0]);
  section.SetString("Missing character", settings.GetMissing() == TExportSettings::kPeriod ? "period" : "space");
  section.SetBool("Fields with delimiter in quotes", settings.GetUseQuotes());
  section.SetBool("Remove thousands separators", settings.GetRemoveSeparators());
  if (!suppressFlagsKey) {
    section.SetBool("Flags included", flagsIncluded);
  }
  section.SetBool("Variable names included", settings.GetFieldNames());
  section.SetBool("Column Variables as Stats", settings.GetColumnVars());
}
QM_TRAIL("OutputExpOptions", kClassName)

void OutputFieldName(QmIniSection& section, const TFormatArray* formats, int32_t index, const TSession& session,
                     int32_t number, int32_t dimension, uint32_t fieldFlags, const VellMatrix2* page) try {
  // Decides what index counts: session variables in a case listing, otherwise formats or the
  // levels of a page. Leaving out both formats and page forces the listing mode whatever the
  // session says, and OutputFieldNames relies on this for table fields.
  const bool caseListing = session.IsCaseListing() == 1 || (formats == nullptr && page == nullptr);
  std::string name;
  if (caseListing) {
    // Checked before the cast to size_t, where a negative index would turn into a huge position.
    if (index < 0 || index >= session.GetNumVariables()) {
      QmException::ThrowFormatted("No session variable at %d", kClassName, index);
    }
    // A page supplies names for rows and columns only. For another dimension the name comes from
    // formats, which must then be given even if there is a page.
    name = session.GetVariables()[static_cast<size_t>(index)]->GetName();
  } else if (page != nullptr && dimension == TSessionVar::kRow) {
    name = page->GetRowLevels()->GetLabel(static_cast<int16_t>(index));
  } else if (page != nullptr && dimension == TSessionVar::kColumn) {
    name = page->GetColLevels()->GetLabel(static_cast<int16_t>(index));
  } else {
    name = formats->Get(index).GetName();
  }
  // Looked up before the first key is written, so a name that cannot be resolved raises without
  // leaving part of this variable in the section.
  const TSessionVar& variable = GetExportVariable(session, name.c_str());
  section.SetString(Key(number, "Name").c_str(), name.c_str());
  // Without a "Base" line the variable's name is itself the field name, or the variable is
  // calculated. Otherwise the fields are listed with "~" between them.
  if (variable.GetOrigin() != TSessionVar::kCalculated && name != variable.GetBaseName()) {
    section.SetString(Key(number, "Base").c_str(), GetVariableFieldsText(variable, "~").GetCString());
  }
  static constexpr const char* kDimensions[] = {"Row", "Column", "Page"};
  // A dimension outside 0 to 2 writes no "Dimension" line and keeps the array from being read out
  // of bounds.
  if (dimension >= 0 && dimension <= 2) {
    section.SetString(Key(number, "Dimension").c_str(), kDimensions[dimension]);
  }
  if (caseListing) {
    section.SetString(Key(number, "DisplayType").c_str(), DisplayType(fieldFlags));
  }
}
QM_TRAIL("OutputFieldName()", kClassName)

void OutputFieldNames(QmIniSection& section, const TFormatArray* formats, const TSession& session, int32_t& counter,
                      int32_t dimension, const QmFile* table, std::span<const int32_t> fields,
                      const VellMatrix2* page) try {
  // Without a table the formats alone set how many variables are written, even when a page
  // supplies their names. The counter is the caller's and moves on with each one: starting at 1,
  // two formats become Var1 and Var2, and the next call begins at 3.
  if (table == nullptr) {
    for (int32_t i = 0; formats != nullptr && i < formats->GetCount(); ++i) {
      OutputFieldName(section, formats, i, session, counter++, dimension, 0, page);
    }
    return;
  }
  for (const int32_t field : fields) {
    const QmField& info = table->FieldGetInfo(field);
    const auto& variables = session.GetVariables();
    // The field is matched to a session variable by its exact name, because field numbers and
    // positions in the session's list are separate countings. The position found is what
    // OutputFieldName takes as its index.
    const auto named = std::find_if(variables.begin(), variables.end(), [&info](const auto& variable) {
      return std::string(variable->GetName()) == info.GetName().GetCString();
    });
    if (named != variables.end()) {
      OutputFieldName(section, nullptr, static_cast<int32_t>(named - variables.begin()), session, counter++, dimension,
                      info.GetFlags(true), nullptr);
      continue;
    }
    // A field that names no session variable (an MP-SIR listing's person fields) is described by its own name.
    section.SetString(Key(counter, "Name").c_str(), info.GetName().GetCString());
    // The counter moves on only with this second key, so that the name and the display type share
    // one number.
    section.SetString(Key(counter++, "DisplayType").c_str(), DisplayType(info.GetFlags(true)));
  }
}
QM_TRAIL("OutputFieldNames()", kClassName)

void OutputStatVarName(QmIniSection& section, VellMatrix3& matrix, uint32_t mask, const std::string& name,
                       int32_t& counter, int32_t page, std::string* fieldNames, const std::string& delimiter) try {
  // A hidden statistic returns before the counter is touched, so the numbers of the visible ones
  // stay without gaps.
  if (CheckStat(matrix, mask, nullptr, page) != kStatVisible) {
    return;
  }
  section.SetString(Key(counter++, "Name").c_str(), name.c_str());
  // The delimiter goes in front of the name, also when the list is still empty: with a comma, Rate
  // is appended as ,"Rate". The list is thus meant to continue a line that already has fields.
  if (fieldNames != nullptr) {
    *fieldNames += delimiter + "\"" + name + "\"";
  }
}
QM_TRAIL("OutputStatVarName()", kClassName)

void OutputFormats(QmIniFile& dictionary, const TFormatArray* formats, const TSession& session, const QmFile* table,
                   std::span<const TCaseListVar> variables, std::span<const int32_t> fields) try {
  // In a matrix export the variable is needed only for its origin, which decides whether labels
  // are cut at "~". Looking it up also means that a format whose name is not in the session raises
  // here.
  if (table == nullptr) {
    for (int32_t i = 0; formats != nullptr && i < formats->GetCount(); ++i) {
      const QmFormat& format = formats->Get(i);
      QmIniSection& section = *dictionary.GetSection(format.CreateFormatHeader().c_str());
      const TSessionVar& variable = GetExportVariable(session, format.GetName());
      for (int32_t line = 0; line < format.GetNumLines(); ++line) {
        const QmFormatLine& formatLine = format.GetLine(line);
        section.SetString(formatLine.GetValue(), CutAtTilde(variable, formatLine.GetLabel()).c_str());
      }
    }
    return;
  }
  for (const int32_t field : fields) {
    const QmField& info = table->FieldGetInfo(field);
    // Fields shown formatted or converted have text in place of codes and need no section; a field
    // with a display filter is passed over too.
    if ((info.GetFlags(true) & TCaseListVar::kPlainNumberFlag) == 0 || info.GetFilter() != nullptr) {
      continue;
    }
    // A field that names no session variable has no labels to give.
    if (field < 0 || static_cast<size_t>(field) >= variables.size() ||
        variables[static_cast<size_t>(field)].GetVariable() == nullptr) {
      continue;
    }
    OutputCaseFormat(dictionary, session, variables[static_cast<size_t>(field)]);
  }
}
QM_TRAIL("OutputFormats()", kClassName)

void OutputIntervalFormat(QmIniSection& section, VellMatrix3& matrix, int32_t page, bool numbered) try {
  const VellMatrix2& cells = *matrix.GetPage(page);
  const int32_t rows = cells.GetNumRowLabels();
  // The first row decides for the whole page whether rows have a second string to use as their
  // label.
  const bool labelled = rows > 0 && cells.GetRowLabel(0)->GetNumLabels() > 1;
  for (int32_t row = 0; row < rows; ++row) {
    const QmMatrixLabel& label = *cells.GetRowLabel(row);
    const std::string first = label.GetNumLabels() > 0 ? label.GetLabel(0) : "";
    // Numbered codes follow the row position, so the third row has key 3 whatever the rows before
    // it hold. The text is passed on untrimmed.
    if (numbered) {
      section.SetString(std::to_string(row + 1).c_str(), first.c_str());
      continue;
    }
    std::string key = WithoutLeadingBlanks(first);
    // If only blanks were there, key is already empty, find_last_not_of returns npos, and npos + 1
    // wraps to 0, so the erase does no harm.
    key.erase(key.find_last_not_of(" \t\r\n\v\f") + 1);
    if (key.empty()) {
      continue;
    }
    // A row with fewer strings than the first is its own label, which keeps GetLabel(1) from being
    // asked for a string that is not there. With first string " 1-12 " alone, both key and value
    // are "1-12".
    section.SetString(key.c_str(), labelled && label.GetNumLabels() > 1 ? label.GetLabel(1) : key.c_str());
  }
}
QM_TRAIL("OutputIntervalFormat()", kClassName)
