// TCalc's set-up before its first record pass (Prepare), and the record sources it opens for the run.
#include <algorithm>
#include <string>
#include <utility>

#include "engine/calc/calc.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/special_strings.h"
#include "engine/session/text_section.h"
#include "engine/session/vell_file.h"
#include "library/core/qm_exception.h"

namespace {

constexpr const char* kClassName = "TCalc";

}  // namespace

void TCalc::RefusePopulationField(size_t position, int32_t given, const char* field) const {
  TTextSection::RaiseInvalid(
      kClassName, session_text::NumberedSection(session_text::SectionsOf(false).variable, position),
      session_text::kVariableKeys.type, session_text::CodedValue(given, session_text::kSpecialTypes),
      "0 (Not Special): a variable of its type is counted in the population files too, which lack its field \"" +
          std::string(field) + "\"");
}

void TCalc::RefuseBaseField(const char* className, size_t position, const TSessionVar& variable,
                            const std::string& rule) {
  TTextSection::RaiseInvalid(className,
                             session_text::NumberedSection(session_text::SectionsOf(false).variable, position),
                             session_text::kVariableKeys.baseName, variable.GetBaseName(), rule);
}

size_t TCalc::PositionOf(const TSessionVar& variable) const {
  const auto& variables = session_.GetVariables();
  return static_cast<size_t>(std::find_if(variables.begin(), variables.end(),
                                          [&variable](const auto& own) { return own.get() == &variable; }) -
                             variables.begin());
}

void TCalc::RefusePopulationCount() const {
  TTextSection::RaiseInvalid(kClassName, "[" + std::string(session_text::SectionsOf(false).specialStrings) + "]",
                             session_text::SpecialStringKey(special_strings::kCountVar),
                             session_.GetSpecialString(special_strings::kCountVar), kPopulationCountRule);
}

void TCalc::RefuseDataFiles(int32_t type, const std::string& expected) const {
  const int32_t dataType = TObCalcDatabase::DataFileType(type);
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  for (int32_t i = 0; i < session_.GetNumFiles(TVellFile::kAny); ++i) {
    const TVellFile& file = *session_.GetFile(TVellFile::kAny, i);
    if (file.GetType() == dataType) {
      TTextSection::RaiseInvalid(kClassName, std::string("[") + names.files + "]", std::to_string(i + 1),
                                 file.GetPath(), expected);
    }
  }
  const std::string fileType(session_text::ListEntryOf(session_text::kFileTypes, dataType));
  // The database gives a session the files of its standard population by its name: a session without one has none.
  if (type == TObCalcDatabase::kStandardPopulation && *session_.GetStandardYear() == '\0') {
    TTextSection::RaiseInvalid(kClassName, std::string("[") + names.session + "]", "StandardYear", "",
                               "the name of a standard population, by which the database gives the session the " +
                                   fileType + " file the run reads");
  }
  TTextSection::RaiseInvalid(kClassName, std::string("[") + names.session + "]", "Files",
                             std::to_string(session_.GetNumFiles(TVellFile::kAny)),
                             "a count of files that holds a " + fileType + " file, which the run reads");
}

std::string TCalc::DataFileRule(int32_t type, const QmException& failure) {
  return "a " + std::string(session_text::ListEntryOf(session_text::kFileTypes, TObCalcDatabase::DataFileType(type))) +
         " file the run can open with the session's " +
         std::string(session_text::ListEntryOf(session_text::kFileTypes, TObCalcDatabase::HeaderFileType(type))) +
         " file (" + TTextSection::Reason(failure) + ")";
}

void TCalc::Prepare() try {
  if (prepared_) {
    return;
  }
  prepared_ = true;
  PrepareRun();
}
QM_TRAIL("Prepare()", kClassName)

TObCalcDatabase* TCalc::GetPreparedSource(int32_t type) const noexcept {
  for (const auto& [sourceType, source] : preparedSources_) {
    if (sourceType == type) {
      return source.get();
    }
  }
  return nullptr;
}

TObCalcDatabase& TCalc::OpenRecordSource(int32_t type) try {
  if (TObCalcDatabase* open = GetPreparedSource(type)) {
    return *open;
  }
  std::unique_ptr<TObCalcDatabase> source;
  try {
    source = std::make_unique<TObCalcDatabase>(&session_, type);
  } catch (const QmException& failure) {
    RefuseDataFiles(type, DataFileRule(type, failure));
  }
  return *preparedSources_.emplace_back(type, std::move(source)).second;
}
QM_TRAIL("OpenRecordSource()", kClassName)

std::unique_ptr<TObCalcDatabase> TCalc::TakeRecordSource(int32_t type) {
  for (auto entry = preparedSources_.begin(); entry != preparedSources_.end(); ++entry) {
    if (entry->first == type) {
      std::unique_ptr<TObCalcDatabase> source = std::move(entry->second);
      preparedSources_.erase(entry);
      return source;
    }
  }
  return std::make_unique<TObCalcDatabase>(&session_, type);
}
