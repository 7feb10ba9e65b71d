/*
 * Opens an exported rate table, takes the session stored in it, and lays a user's dictionary file
 * over it so that event variables can be looked up, added and withdrawn by name. The constructor
 * must fill the session first, because OpenDictionary takes the event variable, its base name and
 * its groupings from it. A registered variable then lives in several places that have to agree:
 * the loaded formats, the descriptions in the ini document, the event links and the sorted field
 * list. RegisterVariable and RemoveVariable change these together; the dictionary file itself is
 * rewritten just for definitions or fields marked as saved.
 */
#include "engine/catalog/ob_ratebase.h"

#include <algorithm>
#include <cstring>

#include "engine/catalog/database_services.h"
#include "engine/catalog/dictionary_file_lock.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/user_var_struct.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "engine/session/special_strings.h"
#include "library/core/qm_ascii_case.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/formats/qm_format_dict.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClass = "TObRatebase";
constexpr const char* kEventSection = "MPSIR Event";
constexpr const char* kFieldLinks = "Field Links";
constexpr const char* kDescriptions = "Variable Descriptions";
constexpr const char* kEventSuffix = " (Event Variable)";

// The session variable that a special string names (up to its first "~"); a table without it is refused.
const TSessionVar& NamedVariable(const TSession& session, int32_t specialString) {
  const QmString name = FirstTildeToken(session.GetSpecialString(specialString));
  const TSessionVar* variable = session.GetVariable(name);
  if (variable == nullptr) {
    QmException::ThrowFormatted("The rate table has no variable \"%s\"", kClass, name.GetCString());
  }
  return *variable;
}

// Whether the line holds the value text; a text the line's type cannot read is in no line.
bool Holds(const QmFormatLine& line, const char* value) {
  try {
    return line.GetIsInFormatLine(value, 'I', true, false, true);
  } catch (const QmException&) {
    return false;
  }
}

// Reads the table file through the installed reader; the refusals of the session the table holds (outside input as
// the table is) are a failure to open it.
bool OpenTable(const char* tableFile, TSession& session, CBFFile& table) {
  // A false from the reader and the four session refusals end alike, as false, and the constructor
  // turns that into one message. Other exceptions pass through to the constructor with their own
  // text.
  try {
    return GetRateTableReader().OpenRateTable(tableFile, session, table);
  } catch (const TSession::xInvalidFile&) {
    return false;
  } catch (const TSession::xWrongVersion&) {
    return false;
  } catch (const TSession::xOutOfRange&) {
    return false;
  } catch (const TSession::xFileNotFound&) {
    return false;
  }
}

}  // namespace

TObRatebase::TObRatebase(TRatebaseHost& database, const char* tableFile, const char* dictionaryFile, int32_t tableId)
    : session_(std::make_unique<TSession>()), tableId_(tableId) {
  try {
    // The table file object lives only within this block; once it is read, the rest of the class
    // works from the session alone.
    CBFFile table;
    if (!OpenTable(tableFile, *session_, table)) {
      QmException::Throw("Unable to open rate file", kClass);
    }
  } catch (QmException& e) {
    e.AddCallpath("Constructor()", kClass);
    throw;
  }
  // Unlike the first block, which adds to the call path and rethrows, this one replaces the
  // failure. The detailed texts thrown by NamedVariable or AddUncoveredValues therefore do not
  // reach the caller.
  try {
    OpenDictionary(database, dictionaryFile);
  } catch (const QmException&) {
    QmException::Throw("Unable to open rate file dictionary", kClass);
  } catch (const std::exception&) {
    QmException::Throw("Unable to open rate file dictionary", kClass);
  }
}

// Defined here because the header only forward-declares the types held by the unique_ptr members,
// and deleting them needs the complete types.
TObRatebase::~TObRatebase() = default;

void TObRatebase::OpenDictionary(TRatebaseHost& database, const char* dictionaryFile) {
  // Asked before the dictionary is opened below, so the answer describes the file as it was found.
  // The links and user fields are read further down only if it was already there.
  const bool existed = QmIOInterface::Exists(dictionaryFile);
  dictionary_ = std::make_unique<QmFormatDict>(dictionaryFile, true, 'I');
  document_ = std::make_unique<QmIniFile>(dictionaryFile, true, false, QmIniFile::kOpenMode);
  // Counts the groupings of the variable named by kMpSirEventBaseVar, which is a different special
  // string from the one naming the event variable below. If either variable is missing from the
  // session, construction fails.
  baseGroupingCount_ =
      static_cast<int16_t>(NamedVariable(*session_, special_strings::kMpSirEventBaseVar).GetNumFormats());
  valueLineCount_ = 0;
  const TSessionVar& eventVar = NamedVariable(*session_, special_strings::kMpSirEventVar);
  eventVarName_ = FirstTildeToken(session_->GetSpecialString(special_strings::kMpSirEventVar));
  eventBaseName_ = eventVar.GetBaseName();

  QmFormat eventFormat;
  eventFormat.SetName(eventVarName_);
  eventFormat.SetDataType('I');
  const bool merged = eventVar.GetOrigin() == TSessionVar::kMerged;
  for (int32_t k = 0; k < eventVar.GetNumFormats(); ++k) {
    const TVariableFormat& grouping = *eventVar.GetFormat(k);
    eventFormat.AddLine(grouping.GetValue(), grouping.GetLabel());
    // A merged variable keeps the raw label of each grouping, in grouping order, for
    // GetMergedGroupText. IsEventVarMerged has no flag of its own: it reports whether this list
    // holds anything.
    if (merged) {
      mergedGroupTexts_.emplace_back(grouping.GetRawLabel());
    }
  }
  // A merged variable gets no extra value lines, so valueLineCount_ stays 0 and the "All Events"
  // line is not added either. AddVariable relies on this when it compares the number of groupings
  // with the number of event format lines.
  if (!merged) {
    AddUncoveredValues(database, eventFormat);
  }
  if (valueLineCount_ != 0) {
    // Joins the value texts of the lines so far into one list: lines "1-3" and "5" give "1-3,5".
    // The new line is added after the loop, so it does not include itself, and it counts as a
    // value line: one uncovered value makes valueLineCount_ 2.
    QmString values;
    for (int32_t i = 0; i < eventFormat.GetNumLines(); ++i) {
      values << (i > 0 ? "," : "") << eventFormat.GetLine(i).GetValue();
    }
    QmFormatLine all(values, kAllEventsLabel, 'I');
    all.CompressLine('I');
    eventFormat.AddLine(all);
    ++valueLineCount_;
  }
  dictionary_->AddFormat(eventFormat);
  if (AddFieldWithFlags(eventVarName_, merged ? kFieldMerged : 0) == nullptr) {
    QmException::Throw("The event variable could not be added", kClass);
  }
  if (existed) {
    const int32_t events = document_->GetSectionIndex(kEventSection, 0, false);
    if (events >= 0) {
      eventLinks_ = *document_->GetSection(events);
    }
    // The links are edited in this member, apart from the document's section. The event variable's
    // own entry is set to "true" whatever the file said.
    eventLinks_.SetName(kEventSection);
    eventLinks_.SetString(eventVarName_, "true");
    const int32_t links = document_->GetSectionIndex(kFieldLinks, 0, false);
    if (links >= 0) {
      QmIniSection& section = *document_->GetSection(links);
      // Each key under "Field Links" becomes a field marked kFieldUserDefined. RemoveVariable
      // later reads that mark to know that the variable is also in the file.
      for (int32_t i = 0; i < section.GetNumLines(); ++i) {
        AddFieldWithFlags(section.GetLine(i).GetKey(), kFieldUserDefined);
      }
    }
  }
}

// The exclusion mask is the first database key "EventVarMask" n (n = 1, 2, ... up to the first empty one) whose
// first "~" token is the event base name and which has a second token: those values never count as events.
void TObRatebase::AddUncoveredValues(TRatebaseHost& database, QmFormat& eventFormat) {
  std::unique_ptr<QmFormatLine> excluded;
  for (int32_t n = 1; excluded == nullptr; ++n) {
    const QmString mask = database.GetDatabaseKey(QmString("EventVarMask") << n, false);
    if (mask.IsEmpty()) {
      break;
    }
    const std::vector<QmString> tokens = SplitText(mask, '~');
    if (tokens.size() >= 2 && tokens[0] == eventBaseName_) {
      excluded = std::make_unique<QmFormatLine>(tokens[1], "Excluded Values", 'I');
    }
  }
  const std::shared_ptr<QmFormat> values = database.GetFormat(eventBaseName_);
  if (values == nullptr) {
    QmException::ThrowFormatted("The database has no format \"%s\"", kClass, eventBaseName_.GetCString());
  }
  const TSessionVar* base = session_->GetVariable(eventBaseName_);
  if (base == nullptr) {
    QmException::ThrowFormatted("The rate table has no variable \"%s\"", kClass, eventBaseName_.GetCString());
  }
  // The base variable's groupings are rebuilt as integer format lines so that Holds can test a
  // single value against lists and ranges.
  std::vector<QmFormatLine> groupings;
  for (int32_t k = 0; k < base->GetNumFormats(); ++k) {
    groupings.emplace_back(base->GetFormat(k)->GetValue(), base->GetFormat(k)->GetLabel(), 'I');
  }
  for (int32_t i = 0; i < values->GetNumLines(); ++i) {
    const QmFormatLine& line = values->GetLine(i);
    const char* value = line.GetValue();
    // Lines that stand for several values, such as "1,2" or "4-9", are passed over; the coverage
    // test below takes one value at a time.
    if (std::strpbrk(value, ",-") != nullptr) {
      continue;
    }
    const bool covered = std::any_of(groupings.begin(), groupings.end(),
                                     [&](const QmFormatLine& grouping) { return Holds(grouping, value); }) ||
                         (excluded != nullptr && Holds(*excluded, value));
    // With groupings "1-3", an exclusion of "4" and database values 1 to 5, only 5 gets a line
    // here, after the grouping lines already in the format.
    if (!covered) {
      QmString label(line.GetLabel());
      label.Deblank();
      eventFormat.AddLine(value, label);
      ++valueLineCount_;
    }
  }
}

std::shared_ptr<QmFormat> TObRatebase::GetFormat(const char* name) try {
  const int32_t index = dictionary_->GetLoadedFormatIndex(name);
  return index < 0 ? nullptr : dictionary_->GetFormat(index);
}
QM_TRAIL("GetFormat()", kClass)

QmString TObRatebase::GetVariableDescription(const char* name) {
  return SectionValue(*document_, kDescriptions, name);
}

// Takes the first match in the sorted list; a null name matches no field. The field stays owned by
// the list, so the pointer is good only until that field is removed.
QmField* TObRatebase::GetField(const char* name, bool required) const {
  for (const std::unique_ptr<QmField>& field : fields_) {
    if (name != nullptr && EqualsNoCase(field->GetName().GetCString(), name)) {
      return field.get();
    }
  }
  if (required) {
    QmException::Throw("Invalid Field Name", "");
  }
  return nullptr;
}

// The number is a position in the sorted list, counted from 0, so adding or removing a field can
// shift the numbers of those after it.
QmField& TObRatebase::GetFieldByNumber(uint16_t n) const {
  if (n >= fields_.size()) {
    QmException::Throw("Field number out of valid range", "");
  }
  return *fields_[n];
}

QmField* TObRatebase::AddField(const char* name) {
  try {
    auto field = std::make_unique<QmField>();
    field->SetName(name, nullptr, nullptr, -1);
    // Finds the first field whose name is not less than the new one: "beta" goes between "Alpha"
    // and "Gamma". Equal names are not refused, and the newer one goes in front.
    const auto position = std::find_if(fields_.begin(), fields_.end(), [&](const std::unique_ptr<QmField>& other) {
      return CompareNoCase(other->GetName().GetCString(), name) >= 0;
    });
    return fields_.insert(position, std::move(field))->get();
  } catch (const QmException&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

QmField* TObRatebase::AddFieldWithFlags(const char* name, uint32_t flags) {
  QmField* field = AddField(name);
  if (field != nullptr) {
    field->SetFlags(field->GetFlags(false) | flags, false);
  }
  return field;
}

void TObRatebase::RemoveField(const char* name) {
  const auto found = std::find_if(fields_.begin(), fields_.end(), [&](const std::unique_ptr<QmField>& field) {
    return EqualsNoCase(field->GetName().GetCString(), name);
  });
  if (found != fields_.end()) {
    fields_.erase(found);
  }
}

const char* TObRatebase::GetMergedGroupText(uint16_t n) const {
  return n < mergedGroupTexts_.size() ? mergedGroupTexts_[n].GetCString() : nullptr;
}

// A user's event variable is built on the table's event variable: with a merged event variable its groupings are
// the event format's lines, one for one, by label or value text; otherwise every value it groups must be an event
// value of the event format.
bool TObRatebase::AddVariable(const TSessionVar& variable) try {
  if (!IsEventVarMerged() && eventBaseName_ != variable.GetBaseName()) {
    return false;
  }
  // The suffix is cut before the name is checked, so "Prime (Event Variable)" is registered as
  // "Prime". The event variable's own name is refused here, since its format is already loaded.
  QmString name(variable.GetName());
  if (name.EndsWith(kEventSuffix)) {
    name.Truncate(name.GetLength() - static_cast<int32_t>(std::strlen(kEventSuffix)));
  }
  if (!IsValidVariableName(name, false) || dictionary_->GetLoadedFormatIndex(name) >= 0) {
    return false;
  }
  const std::shared_ptr<QmFormat> events = GetFormat(eventVarName_);
  if (events == nullptr || (IsEventVarMerged() && variable.GetNumFormats() != events->GetNumLines())) {
    return false;
  }
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    const TVariableFormat& grouping = *variable.GetFormat(k);
    if (variable.GetOrigin() == TSessionVar::kMerged) {
      if (k >= events->GetNumLines()) {
        return false;
      }
      const QmFormatLine& line = events->GetLine(k);
      // Refused only when both texts differ: label "Fatal" with value "1,2" still matches a line
      // "Fatal" with "1-2". The comparison is exact, including letter case.
      if (std::strcmp(grouping.GetLabel(), line.GetLabel()) != 0 &&
          std::strcmp(grouping.GetValue(), line.GetValue()) != 0) {
        return false;
      }
    } else if (FirstValueNotHeld(*events, QmFormatLine(grouping.GetValue(), nullptr, 'I')).has_value()) {
      return false;
    }
  }
  UserVarStruct definition;
  definition.name = name;
  definition.format.SetName(name);
  definition.format.SetDataType('I');
  for (int32_t k = 0; k < variable.GetNumFormats(); ++k) {
    definition.format.AddLine(variable.GetFormat(k)->GetValue(), variable.GetFormat(k)->GetLabel());
  }
  definition.description = DefinitionDescription(variable.GetUserDescription());
  // The variable is registered in memory only: the dictionary file is left alone and its field
  // gets no kFieldUserDefined mark.
  definition.saveToFile = false;
  return RegisterVariable(definition);
} catch (const QmException&) {
  return false;
}

bool TObRatebase::RegisterVariable(const UserVarStruct& definition) try {
  const char* name = definition.name;
  if (definition.saveToFile) {
    // The lock spans reading, changing and writing the file as well as saving the format. The ini
    // file is opened afresh instead of writing document_, so that entries made in the file since
    // construction are kept.
    const TDictionaryFileLock lock(dictionary_->GetName());
    QmIniFile file(dictionary_->GetName(), true, false, QmIniFile::kOpenMode);
    file.GetSection(kFieldLinks)->SetString(name, eventBaseName_);
    file.GetSection(kEventSection)->SetString(name, definition.eventText);
    file.GetSection(kDescriptions)->SetString(name, definition.description);
    file.Write(true, QmIniFile::kOpenMode);
    dictionary_->SaveFormat(definition.format, nullptr);
  }
  // A loaded format of the same name goes first, so registering a name again replaces its
  // definition.
  const int32_t loaded = dictionary_->GetLoadedFormatIndex(name);
  if (loaded >= 0) {
    dictionary_->UnloadFormat(loaded);
  }
  dictionary_->AddFormat(definition.format);
  document_->GetSection(kDescriptions)->SetString(name, definition.description);
  eventLinks_.SetString(name, definition.eventText);
  // AddField accepts duplicates, so the old field has to go first. Pointers to it obtained earlier
  // are invalid from here on.
  RemoveField(name);
  QmField* field = AddField(name);
  if (field == nullptr) {
    return false;
  }
  field->SetHidden(false);
  field->SetFlags(field->GetFlags(false) | (definition.saveToFile ? kFieldUserDefined : 0) |
                      (IsEventVarMerged() ? kFieldMerged : 0) | kFieldRatebase,
                  false);
  return true;
} catch (const QmException&) {
  return false;
}

bool TObRatebase::RemoveVariable(const UserVarStruct& definition) try {
  const char* name = definition.name;
  const QmField* field = GetField(name, false);
  // The field's mark counts as well as the definition's, so a variable read from the file is
  // deleted there even if the caller did not ask for it. This must be settled before RemoveField
  // destroys the field.
  if (definition.saveToFile || (field != nullptr && (field->GetFlags(false) & kFieldUserDefined) != 0)) {
    const TDictionaryFileLock lock(dictionary_->GetName());
    dictionary_->DeleteFormat(name);
    // Opened only after DeleteFormat, so this copy is not one from before the deletion when it is
    // written back.
    QmIniFile file(dictionary_->GetName(), true, false, QmIniFile::kOpenMode);
    for (const char* section : {kFieldLinks, kEventSection, kDescriptions}) {
      file.GetSection(section)->SetString(name, "");
    }
    file.Write(true, QmIniFile::kOpenMode);
  } else {
    const int32_t loaded = dictionary_->GetLoadedFormatIndex(name);
    if (loaded >= 0) {
      dictionary_->UnloadFormat(loaded);
    }
  }
  document_->GetSection(kDescriptions)->SetString(name, "");
  // Only a link that has a text is blanked; a name without one gets no entry.
  if (eventLinks_.GetString(name, "")[0] != '\0') {
    eventLinks_.SetString(name, "");
  }
  RemoveField(name);
  return true;
} catch (const QmException&) {
  return false;
}
