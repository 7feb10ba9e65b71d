#include "engine/calculations/statement_file_checks.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/calc.h"
#include "engine/calc/calc_search.h"
#include "engine/catalog/ob_calc_database.h"
#include "engine/session/selection_exclusions.h"
#include "engine/session/session.h"
#include "engine/session/session_parameters.h"
#include "engine/session/session_refusal.h"
#include "engine/session/session_statement_checks.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/subset.h"
#include "engine/session/text_section.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "library/search/qm_relate_tree.h"
#include "library/search/qm_search_node.h"
#include "library/search/qm_search_parser.h"

namespace {

constexpr const char* kClassName = "SessionDatabaseChecks";

std::string FirstLine(const char* message) {
  const std::string text(message);
  return text.substr(0, text.find('\n'));
}

// The first data file of a record source type as the run opens it (with its related file): the one the
// calculation's set-up opened, else one opened here; none when the session has none or it cannot be opened (the run
// then says so in its own words).
class FirstFile {
 public:
  FirstFile(const TSession& session, const TCalc& calc, int32_t type) : source_(calc.GetPreparedSource(type)) {
    if (source_ != nullptr) {
      return;
    }
    try {
      own_ = std::make_unique<TObCalcDatabase>(&session, type);
      source_ = own_.get();
    } catch (const QmException&) {
      source_ = nullptr;
    }
  }
  TObCalcDatabase* Get() const noexcept { return source_; }

 private:
  std::unique_ptr<TObCalcDatabase> own_;
  TObCalcDatabase* source_;
};

// The data file and the related file a statement is searched in, as the calculations search the session's own
// statements (SearchRelatedFile: the related file of case records under file link type 1 or 3).
struct SearchFiles {
  QmFile& file;
  QmFile* related;
  std::vector<std::string> linkFields;
};

SearchFiles FilesOf(const TSession& session, TObCalcDatabase& source) {
  return {*source.GetFile(), SearchRelatedFile(session, source),
          session.GetSpecialStringNames(special_strings::kLinkVars)};
}

// The link variables (Link Vars, "~"-separated) by which a search over the case files finds each case's record of the
// related file: fields of both files, else refused naming the special string the database gives the session (and the
// variable, when it holds several).
void CheckLinkFields(const TSession& session, const SearchFiles& files) {
  if (files.related == nullptr) {
    return;
  }
  const auto has = [](QmFile& file, const std::string& name) {
    try {
      file.GetFieldNumber(name.c_str());
      return true;
    } catch (const QmFieldNotFoundException&) {
      return false;
    }
  };
  for (const std::string& field : files.linkFields) {
    if (!has(files.file, field) || !has(*files.related, field)) {
      const std::string which = files.linkFields.size() > 1 ? " (\"" + field + "\" is not)" : "";
      TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                                 session_text::SpecialStringKey(special_strings::kLinkVars),
                                 session.GetSpecialString(special_strings::kLinkVars),
                                 "fields of both the case files and the file related to them, by which a selection "
                                 "finds the related record of each case" +
                                     which);
    }
  }
}

struct ParseFailure {
  std::string reason;
  size_t position = 0;
  // The field the files lack, when that is the failure.
  std::optional<std::string> missingField;
};

// The statement parsed over the files as the run's search parses it.
std::optional<ParseFailure> ParseOver(const SearchFiles& files, QmFile* related, const std::string& statement) {
  const std::unique_ptr<QmRelateTree> tree = MakeSearchTree(files.file, related, files.linkFields);
  QmSearchParser parser(*tree, nullptr, nullptr);
  try {
    parser.ParseStatement(statement.c_str());
    return std::nullopt;
  } catch (const QmFieldNotFoundException& missing) {
    const std::string field = FirstLine(missing.GetErrorMessage());
    return ParseFailure{"the files have no field \"" + field + "\"", parser.GetFailurePosition(), field};
  } catch (const QmException& failure) {
    return ParseFailure{FirstLine(failure.GetErrorMessage()), parser.GetFailurePosition(), std::nullopt};
  }
}

// The database's own selection of cases is searched with the related file by some kinds and without it by others:
// it fails only where it fails both ways.
std::optional<ParseFailure> ParseSubset(const SearchFiles& files, int32_t type, const std::string& statement) {
  std::optional<ParseFailure> failure =
      ParseOver(files, type == TSubset::kStdPrimary ? nullptr : files.related, statement);
  if (failure && type == TSubset::kStdPrimary && files.related != nullptr &&
      !ParseOver(files, files.related, statement)) {
    return std::nullopt;
  }
  return failure;
}

// Each subset of the listed types (all but those of other files when empty) parsed over the files.
void CheckSubsets(const TSession& session, bool rate, const SearchFiles& files, const std::vector<int32_t>& types,
                  const char* filesName) {
  for (int32_t i = 0; i < session.GetNumSubsets(TSubset::kAny); ++i) {
    const TSubset& subset = *session.GetSubset(TSubset::kAny, i);
    const int32_t type = subset.GetType();
    const bool listed = types.empty() ? type != TSubset::kStdSecondary && type != TSubset::kStdAge
                                      : std::find(types.begin(), types.end(), type) != types.end();
    const std::string statement = subset.GetStatement();
    if (!listed || statement.empty()) {
      continue;
    }
    if (const std::optional<ParseFailure> failure = ParseSubset(files, type, statement)) {
      RaiseStatementRefusal(
          kClassName, session_text::NumberedSection(session_text::SectionsOf(rate).subset, static_cast<size_t>(i)),
          "Line", statement, failure->position, std::string("a selection statement on the fields of the ") + filesName,
          failure->reason);
    }
  }
}

// The standard selections of the special strings the session reads (ReadsExclusion), among those listed (all when
// empty): each value after the field, as the run makes it into a clause of its statements ("{main.<field>}=<value>"),
// parsed over the files, so that a value no code of the field fits is refused naming its special string.
void CheckExclusions(const TSession& session, const SearchFiles& files, const std::vector<int32_t>& indices,
                     const char* filesName) {
  for (int32_t index = 0; index < TSession::kNumSpecialStrings; ++index) {
    if (!ReadsExclusion(session, index) ||
        (!indices.empty() && std::find(indices.begin(), indices.end(), index) == indices.end())) {
      continue;
    }
    const auto parts = static_cast<int32_t>(session.GetSpecialStringNames(index).size());
    for (int32_t position = 2; position <= parts; ++position) {
      QmString clause;
      try {
        session.GetSpecialSubset(index, clause, position);
      } catch (const QmException&) {
        // A value that is not there: the check of the special strings' names refuses the text's form.
        continue;
      }
      if (const std::optional<ParseFailure> failure = ParseOver(files, files.related, clause.GetCString())) {
        TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                                   session_text::SpecialStringKey(index), session.GetSpecialString(index),
                                   std::string("a field of the ") + filesName +
                                       ", \"~\" and values of that field that its selection keeps (" + failure->reason +
                                       ")");
      }
    }
  }
}

// The codes of the vital-status key ("field~alive~dead") that the run's selection compares the field with: the alive
// and dead codes of a survival run, the alive code of a prevalence or MP-SIR run. Each, as the clause
// "{main.<field>}=<code>", parsed over the files, so that a code no value of the field can be is refused naming the
// key.
void CheckVitalStatusCodes(const TSession& session, const SearchFiles& files, const char* filesName) {
  const int32_t kind = session.GetSessionType();
  if (kind != TSession::kSurvival && kind != TSession::kPrevalence && kind != TSession::kMpSir) {
    return;
  }
  const std::vector<std::string> parts = session.GetSpecialStringNames(special_strings::kVitalStatusVar);
  const size_t read = kind == TSession::kSurvival ? 3 : 2;
  for (size_t code = 1; code < std::min(read, parts.size()); ++code) {
    const std::optional<ParseFailure> failure =
        ParseOver(files, files.related, "{main." + parts[0] + "}=" + parts[code]);
    if (failure && !failure->missingField) {
      TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                                 session_text::SpecialStringKey(special_strings::kVitalStatusVar),
                                 session.GetSpecialString(special_strings::kVitalStatusVar),
                                 std::string("a field of the ") + filesName + ", \"~\" and " +
                                     (read == 3 ? "the alive and dead codes, values" : "the alive code, a value") +
                                     " of that field (" + failure->reason + ")");
    }
  }
}

// "Use Summary Files" refused, because the count pass would read a field the summary files lack.
[[noreturn]] void RefuseSummaryFiles(const TSession& session, const std::string& because) {
  TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).flags) + "]",
                             KeyOf(session, session_parameters::kUseSummaryFiles),
                             session_text::ValueText(session.GetParameter(session_parameters::kUseSummaryFiles)),
                             "\"false\", as " + because + ", which the summary files lack");
}

// The statements the count pass runs on the summary file: the database's selection, the age, primary and secondary
// selections with the standard selections the kind adds to them.
void CheckSummaryFields(const TSession& session, const SearchFiles& files) {
  std::vector<std::pair<int32_t, bool>> parts = {
      {TSubset::kAge, true}, {TSubset::kPrimary, true}, {TSubset::kSecondary, true}};
  if (session.GetNumSubsets(TSubset::kStdPrimary) > 0) {
    parts.insert(parts.begin(), {TSubset::kStdPrimary, false});
  }
  for (const auto& [type, withRelated] : parts) {
    QmString statement;
    try {
      session.GetSelectionStatement(type, statement, false);
    } catch (const QmException&) {
      // An exclusion that cannot be built is refused by the run in its own words.
      continue;
    }
    if (statement.IsEmpty()) {
      continue;
    }
    const std::optional<ParseFailure> failure =
        ParseOver(files, withRelated ? files.related : nullptr, statement.GetCString());
    if (!failure) {
      continue;
    }
    if (failure->missingField) {
      RefuseSummaryFiles(session, "the selections read the field \"" + *failure->missingField + "\"");
    }
    TTextSection::RaiseInvalid(
        kClassName, "[" + std::string(session_text::SectionsOf(false).flags) + "]",
        KeyOf(session, session_parameters::kUseSummaryFiles),
        session_text::ValueText(session.GetParameter(session_parameters::kUseSummaryFiles)),
        "\"false\", as the summary files cannot answer the selections (" + failure->reason + ")");
  }
}

// The statements of the merged variables' groupings (their raw labels), which the record passes search, each over
// the data file alone, for the records of its grouping: over the case files, a field they lack or a value its field
// cannot hold (a label where the stored code belongs) is refused at the grouping's line; over the summary files of a
// count that reads them (summaries), a field they lack refuses "Use Summary Files" naming the variable and the field.
void CheckMergedGroupings(const TSession& session, const SearchFiles& files, bool summaries) {
  const auto& variables = session.GetVariables();
  for (size_t v = 0; v < variables.size(); ++v) {
    const TSessionVar& variable = *variables[v];
    if (variable.GetOrigin() != TSessionVar::kMerged) {
      continue;
    }
    const std::string section = session_text::NumberedSection(session_text::SectionsOf(false).variable, v);
    for (int32_t g = 0; g < variable.GetNumFormats(); ++g) {
      const std::string statement = variable.GetFormat(g)->GetRawLabel();
      const std::optional<ParseFailure> failure =
          statement.empty() ? std::nullopt : ParseOver(files, nullptr, statement);
      if (!failure) {
        continue;
      }
      if (summaries && failure->missingField) {
        RefuseSummaryFiles(session, "the groupings of the merged variable \"" + std::string(variable.GetName()) +
                                        "\" of section " + section + " select on the field \"" +
                                        *failure->missingField + "\"");
      }
      RaiseStatementRefusal(
          kClassName, section, "RawLabel" + std::to_string(g + 1) + "Line", statement, failure->position,
          std::string("a selection statement on the fields of the ") + (summaries ? "summary files" : "case files"),
          failure->reason);
    }
  }
}

// Population data (Primary Data Type 1) of a frequency or a case listing are the records of the geographic level the
// selections take ("{main.<Geographic Var>} = <Geographic Indicator>"): the files the run reads must hold that field.
void CheckPopulationData(const TSession& session, const TObCalcDatabase& source, const char* filesName) {
  const int32_t kind = session.GetSessionType();
  QmString geographic;
  session.GetSpecialVariable(special_strings::kGeographicVar, geographic);
  if ((kind != TSession::kFrequency && kind != TSession::kCaseListing) || session.GetPrimaryDataType() != 1 ||
      geographic.IsEmpty() || source.GetFieldNumber(geographic.GetCString()) >= 0) {
    return;
  }
  const session_text::ParameterKey& key = *session_text::FindParameterKey(kind, session_parameters::kPrimaryDataType);
  RaiseParameter(kClassName, session, session_parameters::kPrimaryDataType,
                 "a type of data other than " + session_text::QuotedValue(key, 1) +
                     ": population data are selected by the geographic field \"" + geographic.GetCString() + "\" (" +
                     session_text::SpecialStringKey(special_strings::kGeographicVar) + "), which the " + filesName +
                     " lack");
}

}  // namespace

void CheckStatementsAgainstFiles(const TSession& session, const TCalc& calc) try {
  const int32_t kind = session.GetSessionType();
  const bool useSummaries = (kind == TSession::kRate || kind == TSession::kFrequency) &&
                            session.GetParameter(session_parameters::kUseSummaryFiles) != 0;
  if (const FirstFile cases(session, calc, TObCalcDatabase::kCases); cases.Get() != nullptr) {
    const SearchFiles files = FilesOf(session, *cases.Get());
    CheckLinkFields(session, files);
    CheckSubsets(session, false, files, {}, "case files");
    CheckExclusions(session, files, {}, "case files");
    CheckVitalStatusCodes(session, files, "case files");
    if (!useSummaries) {
      CheckPopulationData(session, *cases.Get(), "case files");
    }
    CheckMergedGroupings(session, files, false);
    if (const TSession* rates = session.GetRateSession(); kind == TSession::kMpSir && rates != nullptr) {
      CheckSubsets(*rates, true, files, {TSubset::kAge, TSubset::kPrimary, TSubset::kSecondary}, "case files");
    }
  }
  if (kind == TSession::kRate || kind == TSession::kPrevalence) {
    if (const FirstFile populations(session, calc, TObCalcDatabase::kPopulations); populations.Get() != nullptr) {
      const SearchFiles files = FilesOf(session, *populations.Get());
      CheckSubsets(session, false, files, {TSubset::kAge, TSubset::kPrimary, TSubset::kStdSecondary},
                   "population files");
      // The population pass's selection takes the known age, sex and limited-use selections too.
      CheckExclusions(session, files,
                      {special_strings::kAgeSelectionVar, special_strings::kSexSelectionVar,
                       special_strings::kPublicCasesSelectionVar},
                      "population files");
    }
  }
  if (useSummaries) {
    if (const FirstFile summaries(session, calc, TObCalcDatabase::kSummaries); summaries.Get() != nullptr) {
      const SearchFiles files = FilesOf(session, *summaries.Get());
      CheckSummaryFields(session, files);
      CheckMergedGroupings(session, files, true);
    }
  }
}
QM_TRAIL("CheckStatementsAgainstFiles()", kClassName)
