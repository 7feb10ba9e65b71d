#include "engine/calculations/session_database_checks.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/case_list_header.h"
#include "engine/calc/inc_calc.h"
#include "engine/calculations/run_preparation.h"
#include "engine/calculations/session_calculations.h"
#include "engine/calculations/special_string_files.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/catalog/ob_database.h"
#include "engine/prevalence/prev_age_values.h"
#include "engine/prevalence/prev_calc.h"
#include "engine/prevalence/prev_session_rules.h"
#include "engine/session/grouping_ranges.h"
#include "engine/session/selection_exclusions.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "engine/session/variable_values.h"
#include "engine/session/vell_file.h"
#include "engine/sir/sir_session_rules.h"
#include "engine/subset/session_database_setup.h"
#include "engine/survival/surv_session_rules.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_field.h"
#include "library/drivers/cbf_file.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_search_line.h"
#include "library/search/qm_search_statement.h"

namespace {

constexpr const char* kClassName = "SessionDatabaseChecks";

bool IsField(TObDatabase& database, const std::string& name) {
  try {
    return !name.empty() && database.GetFieldByName(name.c_str(), false, false) != nullptr;
  } catch (const QmException&) {
    return false;
  }
}

void CheckField(TObDatabase& database, const std::string& section, const std::string& key, const std::string& name,
                session_text::Names names = session_text::Names::kField) {
  if (!IsField(database, name)) {
    TTextSection::RaiseInvalid(kClassName, section, key, name, session_text::NamesText(names));
  }
}

// The files of the session that its run reads the fields of a population or expected-rate table from, each opened
// once as the calculation opens it; null for one that does not open, which the run refuses in its own words.
class RunFiles {
 public:
  explicit RunFiles(const TSession& session) : session_(session) {}

  const TObCalcDatabase* Get(int32_t type) {
    const auto [opened, added] = files_.try_emplace(type);
    if (added) {
      try {
        opened->second = std::make_unique<TObCalcDatabase>(&session_, type);
      } catch (const QmException&) {
        opened->second = nullptr;
      }
    }
    return opened->second.get();
  }

 private:
  const TSession& session_;
  std::map<int32_t, std::unique_ptr<TObCalcDatabase>> files_;
};

// A special string of the population or expected-rate tables names a field of each file the run reads it from, and
// one its selection reads names a field of the case files; one that the run reads from no file names nothing it
// looks up.
void CheckTableField(const TSession& session, const std::string& section, const std::string& key,
                     const std::string& text, int32_t index, bool exclusion, RunFiles& files) {
  std::vector<TSpecialStringFile> read = SpecialStringFiles(session, index);
  if (exclusion) {
    read.push_back({TObCalcDatabase::kCases, text.substr(0, text.find('~')), TCalc::kCaseFieldRule});
  }
  for (const TSpecialStringFile& file : read) {
    const TObCalcDatabase* source = files.Get(file.type);
    if (source != nullptr && !source->CanRead(file.field.c_str())) {
      TTextSection::RaiseInvalid(kClassName, section, key, text, file.rule);
    }
  }
}

void CheckSpecialStrings(const TSession& session, TObDatabase& database) {
  const std::string section = std::string("[") + session_text::SectionsOf(false).specialStrings + "]";
  RunFiles files(session);
  for (const session_text::SpecialStringRule& rule : session_text::SpecialStringRules(session.GetSessionType())) {
    const std::string text = session.GetSpecialString(rule.index);
    const std::string key = session_text::SpecialStringName(rule.index) + std::string("~") + std::to_string(rule.index);
    const bool exclusion = ReadsExclusion(session, rule.index);
    const bool table = rule.names == session_text::Names::kDictionaryVariable;
    if (rule.names == session_text::Names::kVariable ||
        (text.empty() && !table && !rule.RequiredBy(session.GetStatistic()) && !exclusion)) {
      continue;
    }
    if (exclusion && (text.find('~') == std::string::npos || text.find('~') + 1 == text.size())) {
      TTextSection::RaiseInvalid(kClassName, section, key, text,
                                 "a field of the database, \"~\" and the values its selection keeps");
    }
    if (rule.names == session_text::Names::kField) {
      CheckField(database, section, key, text.substr(0, text.find('~')));
      continue;
    }
    if (table) {
      CheckTableField(session, section, key, text, rule.index, exclusion, files);
      continue;
    }
    const std::vector<std::string> names = session.GetSpecialStringNames(rule.index);
    if (names.empty()) {
      CheckField(database, section, key, text, session_text::Names::kFields);
    }
    for (const std::string& name : names) {
      CheckField(database, section, key, name);
    }
  }
}

// The largest code the field holds: a bit string's 2^bits - 1, or its format's largest code when that is larger (the
// dialogs give a variable that); a Number field's is its format's largest code. None for a field of neither kind
// without a format, which holds any 32-bit code.
std::optional<std::pair<int64_t, std::string>> LargestFieldCode(TObDatabase& database, const std::string& name) {
  const QmField* field = database.GetFieldByName(name.c_str(), false, false);
  // A user's variable stands for the field it is mapped to.
  for (int32_t hops = 0; field != nullptr && field->GetIsMapped() && hops < 8; ++hops) {
    field = database.GetFieldByName(field->GetMappedFieldName().GetCString(), false, false);
  }
  const auto* cbf = dynamic_cast<const CBFField*>(field);
  std::optional<std::pair<int64_t, std::string>> largest;
  if (cbf != nullptr && (cbf->GetType() == 'S' || cbf->GetType() == 'U')) {
    const int32_t bits = cbf->GetNumberOfBits() >= 1 && cbf->GetNumberOfBits() <= 16 ? cbf->GetNumberOfBits() : 16;
    largest = {(int64_t{1} << bits) - 1,
               "the largest code field \"" + name + "\" holds (" + std::to_string(bits) + " bits) or its format gives"};
  }
  try {
    const std::shared_ptr<QmFormat> format = database.GetFormat(name.c_str());
    int32_t formatLargest = -1;
    if (format != nullptr) {
      format->GetMaxValue(&formatLargest, 'I');
    }
    if (formatLargest >= 0 && (!largest || formatLargest > largest->first)) {
      largest = {formatLargest, largest ? largest->second : "the largest code of the format of \"" + name + "\""};
    }
  } catch (const QmException&) {
    // A format of texts gives no whole number.
  }
  return largest;
}

// The values of a variable's groupings are codes its field holds (the MaxValue the run counts them up to is no
// larger): a grouping of other values counts no record.
void CheckGroupingValues(const TSessionVar& variable, const std::pair<int64_t, std::string>& largest,
                         const std::string& section) {
  for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
    const char* value = variable.GetFormat(g)->GetValue();
    // A grouping that does not read is refused when the session is read.
    const std::optional<grouping_ranges::Grouping> grouping = grouping_ranges::TryReadGrouping(value);
    const std::optional<int64_t> high = grouping ? grouping->Largest() : std::nullopt;
    if (high && *high > largest.first) {
      TTextSection::RaiseInvalid(kClassName, section, "Value" + std::to_string(g + 1), value,
                                 "codes from 0 to " + std::to_string(largest.first) + ", " + largest.second);
    }
  }
}

// The base field of every variable of the Base or User origin is a field of the database, the values of its groupings
// and its MaxValue no larger than the codes that field holds, and so are the replacement values of an MP-SIR
// session's rate inclusion.
void CheckVariables(const TSession& session, TObDatabase& database) {
  const auto& variables = session.GetVariables();
  for (size_t i = 0; i < variables.size(); ++i) {
    const TSessionVar& variable = *variables[i];
    const int32_t origin = variable.GetOrigin();
    if (origin == TSessionVar::kBase || origin == TSessionVar::kUser) {
      const std::string section = session_text::NumberedSection(session_text::SectionsOf(false).variable, i);
      CheckField(database, section, session_text::kVariableKeys.baseName, variable.GetBaseName());
      const std::optional<std::pair<int64_t, std::string>> largest = LargestFieldCode(database, variable.GetBaseName());
      if (!largest) {
        continue;
      }
      if (variable.GetMaxValue() > largest->first) {
        TTextSection::RaiseInvalid(
            kClassName, section, session_text::kVariableKeys.maxValue, std::to_string(variable.GetMaxValue()),
            "a whole number from 0 to " + std::to_string(largest->first) + ", " + largest->second);
      }
      CheckGroupingValues(variable, *largest, section);
      variable_values::CheckReplacementValues(session, variable, {0, largest->first, largest->second}, kClassName,
                                              section);
    }
  }
}

void CheckStatements(const TSession& session, TObDatabase& database) {
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    QmSearchStatement statement(session.GetSubset(TSubset::kAny, i)->GetStatement());
    for (int32_t k = 0; k < statement.GetNumLines(); ++k) {
      QmSearchLine& line = statement.GetLine(k);
      if (EqualsNoCase(line.GetFileName(), "main")) {
        CheckField(database,
                   session_text::NumberedSection(session_text::SectionsOf(false).subset, static_cast<size_t>(i)),
                   "Line" + std::to_string(k + 1), line.GetFieldName());
      }
    }
  }
}

// The session of the MP-SIR session's referent-rate table, whose variables group the table's cells and the
// calculation's event values: its variables checked as the session's own are, the refusal after the table file's
// name. A table that does not open is left to the calculation, which refuses it.
void CheckReferentRateSession(const TSession& session, TObDatabase& database) {
  const char* path = session.GetFileName(TVellFile::kRate, 0);
  if (path == nullptr || *path == '\0') {
    return;
  }
  TSession rates;
  CBFFile table;
  if (ReadCaseListMatrixHeader(path, rates, table) != kCaseListOpened) {
    return;
  }
  table.Close();
  try {
    CheckVariables(rates, database);
  } catch (QmException& refusal) {
    refusal.AddErrorMessage((std::string(path) + ": ").c_str(), true);
    throw;
  }
}

// The files the database gives the session (SetSessionFiles), with the summary files of a kind that may count from
// them whether or not it does; none when the database cannot give the session its files.
std::vector<TVellFile> DatabaseFiles(const TSession& session, TObDatabase& database) {
  std::vector<TVellFile> files;
  const int32_t kind = session.GetSessionType();
  for (const bool summaries : {false, true}) {
    if (summaries && kind != TSession::kRate && kind != TSession::kFrequency) {
      continue;
    }
    TSession given(session);
    given.SetParameter(session_parameters::kUseSummaryFiles, summaries ? 1 : 0);
    try {
      SetSessionFiles(database, given);
    } catch (const QmException&) {
      continue;
    }
    for (int32_t k = 0; k < given.GetNumFiles(TVellFile::kAny); ++k) {
      files.push_back(*given.GetFile(TVellFile::kAny, k));
    }
  }
  return files;
}

bool IsRelated(int32_t type) {
  return type == TVellFile::kRelated || type == TVellFile::kRelatedHeader;
}

// Each file of the session that its database gives the session is of the type the database gives it, and each case
// file and case header, which every run reads, is one the database gives: a file of another type would be read as
// what it is not. Other files the database does not give are left to the run's set-up, which opens them. A related
// file that is one of the database's own files comes from a link of database.ini to a database whose files are its
// own, and the refusal names that link.
void CheckFileTypes(const TSession& session, TObDatabase& database) {
  const std::vector<TVellFile> given = DatabaseFiles(session, database);
  if (given.empty()) {
    return;
  }
  const std::string section = std::string("[") + session_text::SectionsOf(false).files + "]";
  for (int32_t i = 0; i < session.GetNumFiles(TVellFile::kAny); ++i) {
    const TVellFile& file = *session.GetFile(TVellFile::kAny, i);
    const auto samePath = [&file](const TVellFile& own) { return std::string(own.GetPath()) == file.GetPath(); };
    // The database's own type of the file, before the related type a link to itself gives it again.
    auto own = std::find_if(given.begin(), given.end(),
                            [&samePath](const TVellFile& own) { return samePath(own) && !IsRelated(own.GetType()); });
    if (own == given.end()) {
      own = std::find_if(given.begin(), given.end(), samePath);
    }
    const bool givenAsIs = std::any_of(given.begin(), given.end(), [&samePath, &file](const TVellFile& other) {
      return samePath(other) && other.GetType() == file.GetType();
    });
    const std::string key = "Type" + std::to_string(i + 1);
    const std::string value = session_text::CodedValue(file.GetType(), session_text::kFileTypes);
    const std::string path = "\"" + std::string(file.GetPath()) + "\"";
    const std::string ownType =
        own != given.end() ? session_text::CodedValue(own->GetType(), session_text::kFileTypes) : std::string();
    if (own != given.end() && givenAsIs && IsRelated(file.GetType()) && !IsRelated(own->GetType())) {
      const std::string& link = database.GetLinkKey();
      TTextSection::RaiseInvalid(kClassName, database.KeyPlace(), link,
                                 std::to_string(database.GetSection().GetInt(link.c_str(), 0)),
                                 "the ID of a database whose files are not this database's own: the run would read "
                                 "its file " +
                                     path + ", this database's " + ownType + ", as " + value);
    }
    if (own != given.end() && !givenAsIs) {
      TTextSection::RaiseInvalid(kClassName, section, key, value,
                                 "the type the database gives its file " + path + ", " + ownType);
    }
    if (own == given.end() && (file.GetType() == TVellFile::kCase || file.GetType() == TVellFile::kCaseHeader)) {
      TTextSection::RaiseInvalid(
          kClassName, section, key, value,
          "a type the database gives its file " + path + " for the session: it gives it as no file of that type");
    }
  }
}

// A run that reads population files reads those the database names ("Pop1", ...): without one it has no
// populations to divide by.
void CheckPopulationFiles(const TSession& session, TObDatabase& database) {
  const int32_t kind = session.GetSessionType();
  const bool reads = kind == TSession::kPrevalence                             ? PrevCalc::ReadsPopulations(session)
                     : kind == TSession::kRate || kind == TSession::kFrequency ? TIncCalc::ReadsPopulations(session)
                                                                               : false;
  if (reads && session.GetNumFiles(TVellFile::kPopulation) == 0) {
    const QmString named = database.GetSectionValue("Pop1");
    if (!named.IsEmpty()) {
      // The database names population files, which its store gives a session of another statistic only.
      RaiseParameter(kClassName, session, session_parameters::kStatistic,
                     "a statistic of a session that the database gives its population files");
    }
    TTextSection::RaiseInvalid(kClassName, database.KeyPlace(), "Pop1", named.GetCString(),
                               "the name of a population file, which the run reads the populations from");
  }
}

// A prevalence run that reads ages at the prevalence date groups them by the age values the database gives.
void CheckAgeValues(const TSession& session) {
  if (session.GetSessionType() == TSession::kPrevalence && PrevCalc::ReadsAgeValues(session)) {
    [[maybe_unused]] const PrevAgeValues ages(session.GetSpecialString(special_strings::kAgeVarValues));
  }
}

}  // namespace

void CheckSessionNames(const TSession& session, TObDatabase& database) try {
  CheckSpecialStrings(session, database);
  CheckAgeValues(session);
  CheckVariables(session, database);
  CheckStatements(session, database);
  CheckFileTypes(session, database);
  CheckPopulationFiles(session, database);
}
QM_TRAIL("CheckSessionNames()", kClassName)

void CheckSessionChoices(const TSession& session, TObDatabase& database) {
  TSessionCheck refusal;
  switch (session.GetSessionType()) {
    case TSession::kSurvival:
      refusal = surv_rules::DatabaseValues(session, database);
      break;
    case TSession::kPrevalence:
      refusal = prev_rules::DatabaseValues(session, database);
      break;
    case TSession::kMpSir:
      refusal = sir_rules::DatabaseValues(session, database);
      break;
    default:
      break;
  }
  if (refusal) {
    RaiseRefusal(*refusal, kClassName);
  }
}

void CheckSessionAgainstDatabase(const TSession& session, TObDatabase& database) {
  CheckSessionNames(session, database);
  CheckSessionChoices(session, database);
  if (session.GetSessionType() == TSession::kMpSir) {
    CheckReferentRateSession(session, database);
  }
}

void CheckSessionForRun(const TSession& session) {
  TSession prepared(session);
  PrepareSessionForRun(prepared);
  PrepareSessionCalc(prepared, *CreateSessionCalc(prepared, nullptr));
}
