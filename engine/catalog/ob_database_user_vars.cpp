// The format files of the opened database and the variables they define: the system-supplied file and the user's
// own, the user's regroupings, merged and calculated variables, their categories, and the rules for their names.
//
// A format file holds, besides its [Format=<name>] sections of value labels: [MergedVar=<name>] (a merged
// variable's statements, key the group's value, value the statement with its lines joined by "~"), [Field Links]
// (the base field; for a merged variable the fields its statements use, joined by "~", with a trailing "~" when
// there is one), [Categories], [Add Other], [Survival Cause of Death], [MPSIR Event], [Age at Prevalence] and
// [Variable Descriptions], each keyed by the variable's name.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/catalog/database_services.h"
#include "engine/catalog/dictionary_file_lock.h"
#include "engine/catalog/format_values.h"
#include "engine/catalog/ob_database.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/selection_fields.h"
#include "engine/catalog/var_counter.h"
#include "engine/catalog/variable_flags.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "library/core/qm_ascii_case.h"
#include "library/files/qm_field.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClass = "TObDatabase";
using namespace format_file;
// The longest allowed name is 41 characters: ValidateVariableName words its message by this limit,
// so a name of 42 is reported as too long.
constexpr int32_t kNameLimit = 41;

// Sets the key to the empty value and does nothing when the section is absent, so a caller may
// pass the name of a variable that has no line there.
void RemoveKey(QmIniFile& document, const char* section, const char* key) {
  const int32_t index = document.GetSectionIndex(section, 0, false);
  if (index >= 0) {
    document.GetSection(index)->SetString(key, "");
  }
}

// The section is looked up by index first, so clearing one that is absent, such as the merged
// section of a plain regrouping, has no effect.
void ClearSectionNamed(QmIniFile& document, const QmString& section) {
  const int32_t index = document.GetSectionIndex(section, 0, false);
  if (index >= 0) {
    document.GetSection(index)->ClearSection();
  }
}

QmString MergedSection(const char* name) {
  return QmString("MergedVar=") << name;
}

// Adds to the flags already set. The callers depend on this, as a variable collects its flags in
// several calls and starts with those cloned from its base field.
void AddFlags(QmField& field, uint32_t flags) {
  field.SetFlags(field.GetFlags(false) | flags, false);
}

// The file of a dictionary; a dictionary without one cannot be changed on disk.
const char* DictionaryFile(const char* fileName) {
  if (fileName == nullptr || fileName[0] == '\0') {
    QmException::Throw("The user's variables can not be saved: the database names no user format file", kClass);
  }
  return fileName;
}

}  // namespace

// Opening never changes a format file: a definition whose name is not valid stays in the file, is left out in
// memory (its format unloaded) and is reported by GetSkippedVariables. A missing user's file is made empty; a
// missing system-supplied file, which lies in the shared data location, is not made: it stands empty in memory.
bool TObDatabase::LoadUserFormatFile(const char* fileName, bool system) try {
  // The answer is taken before AddFormatFile runs, because that call makes a missing user's file
  // and the file would then exist in either case.
  const bool existed = QmFileName(fileName).MatchExistingCase();
  if (!existed && system) {
    AddDictionaryInMemory();
    return true;
  }
  AddFormatFile(fileName, true);
  // A file that has just been made holds no definitions, so there is nothing to read back.
  if (!existed) {
    return true;
  }
  // The dictionary and the document both come from the file AddFormatFile has just added, so each
  // is the last in its list. Adding another file before this point would pair them with the wrong
  // one.
  QmFormatDict& dictionary = GetDictionary(GetNumDictionaries() - 1);
  QmIniFile& document = *formatDocuments_.back();
  for (const std::string& name : dictionary.GetAllFormatNames()) {
    QmString alert;
    // The check for existing names is off: the format of this name has just been loaded from this
    // same file and would count against itself. The alert text is not used; only the name is kept
    // for the report.
    if (!ValidateVariableName(name.c_str(), alert, false)) {
      skippedVariables_.emplace_back(name.c_str());
      const int32_t loaded = dictionary.GetLoadedFormatIndex(name.c_str());
      if (loaded >= 0) {
        dictionary.UnloadFormat(loaded);
      }
      continue;
    }
    // A definition in a file loaded later replaces one of the same name from an earlier file. The
    // old variable goes, and so does its loaded format, searched from the newest earlier
    // dictionary downwards. Dictionary 0 is left out of the search, so its formats stay loaded.
    if (FindExtraVariable(name.c_str()) >= 0) {
      RemoveExtraVariable(name.c_str());
      for (int32_t i = GetNumDictionaries() - 2; i >= 1; --i) {
        const int32_t loaded = GetDictionary(i).GetLoadedFormatIndex(name.c_str());
        if (loaded >= 0) {
          GetDictionary(i).UnloadFormat(loaded);
          break;
        }
      }
    }
    const QmString links = SectionValue(document, kFieldLinks, name.c_str());
    if (!AcceptDefinition(name.c_str(), links, document)) {
      continue;
    }
    // A tilde anywhere marks a merged variable. "Age" is a regrouping of Age, "Age~Sex" is merged
    // from two fields, and "Age~" is merged from one, which is why the trailing tilde is written.
    // The base field is the first token, Age in all three.
    const bool merged = links.FindChar('~') >= 0;
    QmField* field = AddExtraVariable(name.c_str(), FirstTildeToken(links), system);
    if (field == nullptr) {
      continue;
    }
    // The field begins with whatever format its base field had, so the labels loaded from this
    // file have to replace it.
    const int32_t loaded = dictionary.GetLoadedFormatIndex(name.c_str());
    if (loaded >= 0) {
      field->SetFormat(*dictionary.GetFormat(loaded));
    }
    // Built-in categories lie at or below the base number: 4 below for the user's merged
    // variables, 5 for the user's regroupings, 6 and 7 for the same two kinds from the
    // system-supplied file. The user's own categories are numbered above the base.
    const int32_t category = merged ? (system ? -6 : -4) : (system ? -7 : -5);
    field->SetCategory(static_cast<int16_t>(categoryBase_ + category));
    const QmString userCategory = SectionValue(document, kCategories, name.c_str());
    // Only a regrouping from the user's own file takes its category from [Categories]; for other
    // kinds the line is ignored. SetCategory may renumber the other variables, so it runs after
    // the default has been set.
    if (!system && !merged && !userCategory.IsEmpty()) {
      SetCategory(*field, userCategory);
    }
    field->SetHidden(false);
    AddFlags(*field, kFieldUserDefined);
    // The statements are kept as a second format, under the merged prefix and the variable's name,
    // beside the format that holds the value labels.
    if (merged) {
      AddFlags(*field, kFieldMerged);
      QmFormat statements;
      dictionary.AddFormat(BuildMergedFormat(statements, name.c_str(), &document));
    }
    if (SectionSwitch(document, kAddOther, name.c_str())) {
      AddFlags(*field, kFieldAddOther);
    }
    // The two special kinds are handled last so that their category overrides the one chosen
    // above, even a user category. With both switches on, the age category wins because it is set
    // second.
    if (SectionSwitch(document, kCauseOfDeath, name.c_str())) {
      AddFlags(*field, kFieldCauseOfDeath);
      field->SetCategory(static_cast<int16_t>(categoryBase_ - 3));
    }
    if (SectionSwitch(document, kAgeAtPrevalence, name.c_str())) {
      AddFlags(*field, kFieldCalculatedAge | kFieldCalculated);
      field->SetCategory(static_cast<int16_t>(categoryBase_));
    }
  }
  return true;
}
QM_TRAIL("LoadUserFormatFile()", kClass)

// Every field a definition links must be a visible field that is no user variable itself; an age-at-prevalence
// regrouping must regroup the age variable; a field of a linked file only takes a regrouping whose values are all
// its values. A check that cannot be completed refuses the definition.
bool TObDatabase::AcceptDefinition(const char* name, const QmString& links, QmIniFile& document) {
  try {
    const bool ageAtPrevalence = SectionSwitch(document, kAgeAtPrevalence, name);
    for (const QmString& token : SplitText(links, '~')) {
      // The trailing tilde of a merged variable with one field may leave an empty token, which
      // names no field and must not refuse the definition.
      if (token.IsEmpty()) {
        continue;
      }
      const QmField* field = GetFieldByName(token, false, false);
      if (field == nullptr || field->GetIsMapped() || (field->GetFlags(false) & kFieldHidden) != 0) {
        return false;
      }
      if (ageAtPrevalence && token != GetSectionValue("Agevar")) {
        return false;
      }
      if (IsLinkedField(token)) {
        // The regrouping is looked up in the newest dictionary, so this method has to be called
        // while the file that holds the definition is still the last one added. A definition
        // without a loaded format passes null to VerifyUserFormat and is refused.
        QmFormatDict& newest = GetDictionary(GetNumDictionaries() - 1);
        const int32_t loaded = newest.GetLoadedFormatIndex(name);
        if (!VerifyUserFormat(loaded >= 0 ? newest.GetFormat(loaded).get() : nullptr, token)) {
          return false;
        }
      }
    }
    return true;
  } catch (const QmException&) {
    return false;
  }
}

// Clones the base field, or starts from an empty one when the base is missing or unknown, and puts
// the result in the list. A failure gives null instead of an exception, so callers must test the
// result. The returned pointer stays good while other variables come and go, since the list owns
// each field separately, but it dies with RemoveExtraVariable.
QmField* TObDatabase::AddExtraVariable(const char* name, const char* baseName, bool system) {
  try {
    const QmField* base = baseName != nullptr && baseName[0] != '\0' ? GetFieldByName(baseName, false, false) : nullptr;
    std::unique_ptr<QmField> field = base != nullptr ? base->Clone() : std::make_unique<QmField>();
    // The clone's description is copied first and handed back to SetName, so the new variable
    // keeps the description of its base field.
    const QmString description(field->GetDescription());
    field->SetName(name, description, baseName, QmField::kNoCategory);
    // The list is kept sorted by name without regard to case: the new field goes before the first
    // name that is not less than its own. With Age and Sex in the list, "race" lands between them.
    const auto position = std::find_if(
        extraVariables_.begin(), extraVariables_.end(),
        [&](const std::unique_ptr<QmField>& other) { return CompareNoCase(other->GetName().GetCString(), name) >= 0; });
    const auto index = position - extraVariables_.begin();
    // systemFlags_ runs parallel to extraVariables_: entry i tells whether variable i came from
    // the system-supplied file. Both lists must change at the same index, as DeleteUserVariable
    // reads the flag by the variable's position.
    systemFlags_.insert(systemFlags_.begin() + index, system);
    QmField* added = extraVariables_.insert(position, std::move(field))->get();
    ++variableCount_;
    return added;
  } catch (const QmException&) {
    return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Removes the field, its flag and its share of the count together. The field is destroyed here, so
// a pointer from AddExtraVariable must not be used afterwards. An unknown name is ignored.
void TObDatabase::RemoveExtraVariable(const char* name) {
  const int32_t index = FindExtraVariable(name);
  if (index < 0) {
    return;
  }
  extraVariables_.erase(extraVariables_.begin() + index);
  systemFlags_.erase(systemFlags_.begin() + index);
  --variableCount_;
}

// The variable is modelled on the field the database names under "IndivAgeVar", and starts hidden,
// with an empty format of its own name in the user's dictionary. It is not flagged user-defined,
// so DeleteUserVariable treats it as living in memory only.
QmField* TObDatabase::AddCalculatedVariable(const char* name) {
  try {
    QmField* field = AddExtraVariable(name, GetDatabaseKey("IndivAgeVar", true), false);
    if (field == nullptr) {
      return nullptr;
    }
    field->SetCategory(static_cast<int16_t>(categoryBase_));
    AddFlags(*field, kFieldCalculated);
    field->SetHidden(true);
    QmFormat format;
    format.SetName(name);
    GetUserFormatDict().AddFormat(format);
    return field;
  } catch (const QmException&) {
    return nullptr;
  }
}

void TObDatabase::AddRatebaseFields() try {
  static constexpr const char* kFields[][2] = {
      {"Selected Events", "Could not add selected events field for ratebase"},
      {"Latency", "Could not add latency field for ratebase"},
      {"Attained Age", "Could not add attained age field for ratebase"},
      {"Attained Calendar Year", "Could not add calendar time field for ratebase"},
      {"Event Number", "Could not add event number field for ratebase"},
      {"Reason for Exit", "Could not add exit reason field for ratebase"},
      {"Total Number of Events", "Could not add total events field for ratebase"},
  };
  // The first field that cannot be added ends the loop with its own message; the fields added
  // before it stay in the list.
  for (const auto& [name, message] : kFields) {
    if (AddCalculatedVariable(name) == nullptr) {
      QmException::Throw(message, "");
    }
  }
}
QM_TRAIL("AddRatebaseFields()", kClass)

// The age at the prevalence date stands in for the age variable: its format is the age variable's, cut to the
// ages that "AgeSelectVar" offers, each label followed by " at prev date".
QmField* TObDatabase::AddAgeAtPrevalenceVariable() try {
  ageOverride_ = kAgeAtPrevalenceName;
  const QmString ageVar = GetSectionValue("AgeVar");
  std::unique_ptr<QmFormat> format;
  // A format is built only when the database names both an age variable and population variables.
  // Without one the variable is still added further down, just with no format set on it.
  const std::shared_ptr<QmFormat> ageFormat =
      !ageVar.IsEmpty() && !GetSectionValue("PopVars").IsEmpty() ? GetFormat(ageVar) : nullptr;
  if (ageFormat != nullptr) {
    format = std::make_unique<QmFormat>();
    format->Copy(*ageFormat);
    format->SetName(kAgeAtPrevalenceName);
    const std::vector<QmString> select = SplitText(GetSectionValue("AgeSelectVar"), '~');
    QmFormat offered;
    offered.SetDataType('I');
    // The second token of "AgeSelectVar" holds the offered ages: "Age~20-49" offers 20 to 49.
    // Without that token the list of offered ages stays empty and the test below drops no line.
    if (select.size() >= 2 && !select[1].IsEmpty()) {
      offered.AddLine(select[1], "");
    }
    for (int32_t i = 0; i < ageFormat->GetNumLines(); ++i) {
      const QmFormatLine& line = ageFormat->GetLine(i);
      // A line is dropped as soon as one of its values is not offered. With 20-49 offered, a line
      // for 45-54 goes entirely and is not shortened to 45-49.
      if (offered.GetNumLines() > 0 && FirstValueNotHeld(offered, line).has_value()) {
        continue;
      }
      QmFormatLine kept(line);
      kept.SetLabel(QmString(line.GetLabel()) << " at prev date");
      format->AddLine(kept);
    }
    GetUserFormatDict().AddFormat(*format);
  }
  QmField* field = AddExtraVariable(kAgeAtPrevalenceName, ageVar, false);
  if (field != nullptr) {
    if (format != nullptr) {
      field->SetFormat(*format);
    }
    field->SetCategory(static_cast<int16_t>(categoryBase_ - 1));
    AddFlags(*field, kFieldCalculatedAge | kFieldCalculated);
    field->SetHidden(false);
  }
  return field;
}
QM_TRAIL("AddAgeAtPrevalenceVariable()", kClass)

// A user category is numbered B + 1 + its position in the sorted list; a new one moves the extra variables of the
// categories after it up by one, so that they keep their names.
void TObDatabase::SetCategory(QmField& field, const char* categoryName) {
  // An empty name means no user category: the variable returns to the user's regroupings, 5 below
  // the base.
  if (categoryName == nullptr || categoryName[0] == '\0') {
    field.SetCategory(static_cast<int16_t>(categoryBase_ - 5));
    return;
  }
  const QmString name(categoryName);
  const auto position = std::lower_bound(userCategories_.begin(), userCategories_.end(), name);
  // The number is worked out before the insertion and is right for a new and for an existing
  // category alike. With base 10 and the list {Diet, Work}, Smoking gets 12; it is then inserted
  // and Work's variables move from 12 to 13.
  const auto number = static_cast<int16_t>(categoryBase_ + (position - userCategories_.begin()) + 1);
  if (position == userCategories_.end() || *position != name) {
    userCategories_.insert(position, name);
    for (const std::unique_ptr<QmField>& extra : extraVariables_) {
      if (extra->GetCategory() >= number) {
        extra->SetCategory(static_cast<int16_t>(extra->GetCategory() + 1));
      }
    }
  }
  // The field is numbered after the shift; set earlier, a field that is itself in the list would
  // be moved up one too far.
  field.SetCategory(number);
}

// Replaces the whole list and carries each variable over by its category's name. With base 10, a
// change from {A, B, C} to {C, D} moves a variable of C from 13 to 11, while one of A, which is
// gone, falls back to 5. Sorting and removing duplicates keeps the list fit for the binary
// searches here and in SetCategory.
void TObDatabase::ReplaceUserCategories(std::vector<QmString> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const auto firstUser = static_cast<int32_t>(categoryBase_) + 1;
  for (const std::unique_ptr<QmField>& extra : extraVariables_) {
    const int32_t category = extra->GetCategory();
    const auto index = static_cast<size_t>(category - firstUser);
    // Variables in the built-in categories, at or below the base, keep their number. The first
    // test also covers the index, which wraps to a huge value when the category lies below the
    // user range.
    if (category < firstUser || index >= userCategories_.size()) {
      continue;
    }
    const QmString& old = userCategories_[index];
    const auto position = std::lower_bound(names.begin(), names.end(), old);
    extra->SetCategory(static_cast<int16_t>(
        position != names.end() && *position == old ? firstUser + (position - names.begin()) : categoryBase_ - 5));
  }
  // The old list is replaced only after the loop, which needs it to turn each old number back into
  // a name.
  userCategories_ = std::move(names);
}

void TObDatabase::WriteVariableCategories(const std::vector<std::pair<QmString, QmString>>& lines) try {
  // With nothing to write, the method returns before DictionaryFile can throw for a database that
  // has no user format file.
  if (lines.empty()) {
    return;
  }
  const char* fileName = DictionaryFile(UserDocument().GetFileName());
  // The lock is taken before the file is read and held until it is written, so changes made by
  // others who take the same lock are not overwritten with an old copy.
  const TDictionaryFileLock lock(fileName);
  QmIniFile file(fileName, true, true, QmIniFile::kOpenMode);
  for (const auto& [name, category] : lines) {
    if (category.IsEmpty()) {
      RemoveKey(file, kCategories, name);
    } else {
      file.GetSection(kCategories)->SetString(name, category);
    }
  }
  file.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("WriteVariableCategories()", kClass)

bool TObDatabase::SessionUses(TVELLDialogInterface* dialog, const char* name) {
  return dialog != nullptr && dialog->GetSession().GetVariable(name) != nullptr;
}

// Changes the category in memory only; the line in the user's file is written by
// WriteVariableCategories. An unknown variable is passed over and the result is still true.
bool TObDatabase::SetUserCategory(TVELLDialogInterface* dialog, const UserVarStruct& definition) try {
  QmField* field = definition.field != nullptr ? definition.field : GetFieldByName(definition.name, true, false);
  if (field != nullptr) {
    SetCategory(*field, definition.categoryName);
  }
  if (SessionUses(dialog, definition.name)) {
    dialog->SetPagesModified();
  }
  return true;
}
QM_TRAIL("SetUserCategory()", kClass)

void TObDatabase::UnloadUserFormat(const char* name) {
  QmFormatDict& dictionary = GetUserFormatDict();
  // The index is looked up again after each unload, because unloading can shift the rest and the
  // same name may be loaded more than once.
  for (int32_t loaded = dictionary.GetLoadedFormatIndex(name); loaded >= 0;
       loaded = dictionary.GetLoadedFormatIndex(name)) {
    dictionary.UnloadFormat(loaded);
  }
}

// The definition's sections in the user's file, then its value labels; the file's lock is held from the first
// read to the last write.
void TObDatabase::WriteDefinition(const UserVarStruct& definition, const QmString& links) {
  const char* fileName = DictionaryFile(UserDocument().GetFileName());
  const TDictionaryFileLock lock(fileName);
  QmIniFile file(fileName, true, true, QmIniFile::kOpenMode);
  const char* name = definition.name;
  file.GetSection(kFieldLinks)->SetString(name, links);
  // The open document is passed on so that the statements go out with the single Write below. If
  // SaveMergedFormat wrote the file by itself, that Write would put back the copy read before it.
  if (definition.variableKind == UserVarStruct::kMergedKind) {
    SaveMergedFormat(definition.mergedFormat, &file);
  }
  file.GetSection(kDescriptions)->SetString(name, definition.description);
  if (!definition.categoryName.IsEmpty()) {
    file.GetSection(kCategories)->SetString(name, definition.categoryName);
  }
  file.GetSection(kAddOther)->SetString(name, definition.addOther ? "true" : "");
  file.GetSection(kCauseOfDeath)->SetString(name, definition.specialKind == UserVarStruct::kCauseOfDeath ? "true" : "");
  const bool atPrevalence = definition.specialKind == UserVarStruct::kAgeAtPrevalence ||
                            definition.variableKind == UserVarStruct::kPrevalenceAgeKind;
  file.GetSection(kAgeAtPrevalence)->SetString(name, atPrevalence ? "true" : "");
  file.Write(true, QmIniFile::kOpenMode);
  // The value labels are saved after the Write; the other way round, the document read earlier
  // would overwrite them with the old ones.
  GetUserFormatDict().SaveFormat(definition.format, nullptr);
}

bool TObDatabase::AddUserVariable(const UserVarStruct& given) {
  try {
    // Works on a copy so that saving can be switched off without changing the caller's definition.
    // When the user's file is not writable, the variable is still made, but in memory only and
    // without the user-defined flag.
    UserVarStruct definition(given);
    if (!userFileWritable_) {
      definition.saveToFile = false;
    }
    // Event variables belong to the referent-rate base, which does all the work for them; without
    // one the call fails.
    if (definition.specialKind == UserVarStruct::kMpSirEvent) {
      return ratebase_ != nullptr && ratebase_->RegisterVariable(definition);
    }
    const bool merged = definition.variableKind == UserVarStruct::kMergedKind;
    QmString links(definition.baseName);
    QmString base(definition.baseName);
    if (merged) {
      QmVector<QmString> fields;
      CollectSelectionFields(fields, definition.format, -1);
      links.Clear();
      for (const QmString& field : fields) {
        links << (links.IsEmpty() ? "" : "~") << field;
      }
      // A single field gets a trailing tilde, as in "Age~". Without it the line would read like a
      // plain regrouping when LoadUserFormatFile next opens the file.
      if (fields.size() == 1) {
        links << "~";
      }
      base = fields.empty() ? QmString() : fields.front();
    }
    // The file is written before anything changes in memory, so a missing file name or a failed
    // write returns false with the loaded variables as they were.
    if (definition.saveToFile) {
      WriteDefinition(definition, links);
    }
    const char* name = definition.name;
    // Formats left from an earlier definition of this name are unloaded before the new one is
    // added, so that only one remains; the merged statements are treated the same way.
    UnloadUserFormat(name);
    GetUserFormatDict().AddFormat(definition.format);
    if (merged) {
      UnloadUserFormat(definition.mergedFormat.GetName());
      GetUserFormatDict().AddFormat(definition.mergedFormat);
    }
    UserDocument().GetSection(kDescriptions)->SetString(name, definition.description);
    RemoveExtraVariable(name);
    QmField* field = AddExtraVariable(name, base, false);
    if (field == nullptr) {
      return false;
    }
    field->SetFormat(definition.format);
    field->SetCategory(static_cast<int16_t>(categoryBase_ - (merged ? 4 : 5)));
    if (!definition.categoryName.IsEmpty()) {
      SetCategory(*field, definition.categoryName);
    }
    field->SetHidden(false);
    AddFlags(*field, (definition.saveToFile ? kFieldUserDefined : 0) | (merged ? kFieldMerged : 0) |
                         (definition.addOther ? kFieldAddOther : 0));
    // As on loading, a special kind overrides the category set above, including one the user
    // chose.
    if (definition.specialKind == UserVarStruct::kCauseOfDeath) {
      AddFlags(*field, kFieldCauseOfDeath);
      field->SetCategory(static_cast<int16_t>(categoryBase_ - 3));
    } else if (definition.specialKind == UserVarStruct::kAgeAtPrevalence ||
               definition.variableKind == UserVarStruct::kPrevalenceAgeKind) {
      AddFlags(*field, kFieldCalculatedAge | kFieldCalculated);
      field->SetCategory(static_cast<int16_t>(categoryBase_));
    }
    return true;
  } catch (const QmException&) {
    return false;
  }
}

void TObDatabase::RemoveDefinitionLines(QmIniFile& document, const char* name, bool withCategories) {
  // Clears the lines that make up the definition. The category and the description are cleared
  // only on request: DeleteUserVariable asks for it, while UnsaveUserVariable leaves both in the
  // file.
  for (const char* section : {kFieldLinks, kAddOther, kCauseOfDeath, kMpSirEvent, kAgeAtPrevalence}) {
    RemoveKey(document, section, name);
  }
  if (withCategories) {
    RemoveKey(document, kCategories, name);
    RemoveKey(document, kDescriptions, name);
  }
}

// A variable saved in the user's file (the user's own, flagged user-defined) leaves the file; one that lives in
// memory only leaves memory.
bool TObDatabase::DeleteUserVariable(const UserVarStruct& definition) {
  try {
    if (definition.specialKind == UserVarStruct::kMpSirEvent) {
      return ratebase_ != nullptr && ratebase_->RemoveVariable(definition);
    }
    const char* name = definition.name;
    const int32_t extra = FindExtraVariable(name);
    // For a variable in memory its own flags decide, not the caller's definition, and one from the
    // system-supplied file never counts as saved. Only a variable that is not in memory relies on
    // definition.saveToFile.
    const bool saved = extra >= 0
                           ? !systemFlags_[static_cast<size_t>(extra)] &&
                                 (extraVariables_[static_cast<size_t>(extra)]->GetFlags(false) & kFieldUserDefined) != 0
                           : definition.saveToFile;
    if (saved) {
      const char* fileName = DictionaryFile(UserDocument().GetFileName());
      const TDictionaryFileLock lock(fileName);
      // The format is deleted before the file is opened, so that the copy written back below is
      // not one read before the deletion.
      GetUserFormatDict().DeleteFormat(name);
      QmIniFile file(fileName, true, true, QmIniFile::kOpenMode);
      RemoveDefinitionLines(file, name, true);
      ClearSectionNamed(file, MergedSection(name));
      file.Write(true, QmIniFile::kOpenMode);
    } else {
      UnloadUserFormat(name);
    }
    UnloadUserFormat(QmString(kMergedPrefix) << name);
    UserDocument().GetSection(kDescriptions)->SetString(name, "");
    RemoveExtraVariable(name);
    return true;
  } catch (const QmException&) {
    return false;
  }
}

// The definition leaves its dictionary file (the referent-rate base's for an MP-SIR event variable) while the
// variable stays in memory, no longer flagged user-defined.
bool TObDatabase::UnsaveUserVariable(const UserVarStruct& definition) {
  try {
    const char* name = definition.name;
    const bool event = definition.specialKind == UserVarStruct::kMpSirEvent;
    if (event && ratebase_ == nullptr) {
      return false;
    }
    // The field is fetched from the same owner as the file: the referent-rate base for an event
    // variable, this database for others. A field that is not found does not stop the file from
    // being changed.
    QmField* field = event ? ratebase_->GetField(name, false) : GetFieldByName(name, true, false);
    const char* fileName = DictionaryFile(event ? ratebase_->GetDictionary().GetName() : UserDocument().GetFileName());
    {
      const TDictionaryFileLock lock(fileName);
      QmIniFile file(fileName, true, false, QmIniFile::kOpenMode);
      // The sections are cleared in the file alone. The loaded formats are not touched, so a
      // session that uses the variable keeps its labels.
      ClearSectionNamed(file, QmString("Format=") << name);
      ClearSectionNamed(file, MergedSection(name));
      RemoveDefinitionLines(file, name, false);
      file.Write(true, QmIniFile::kOpenMode);
    }
    if (field != nullptr) {
      // With the flag gone, a later DeleteUserVariable takes the variable out of memory and leaves
      // the file alone.
      field->SetFlags(field->GetFlags(false) & ~kFieldUserDefined, false);
    }
    return true;
  } catch (const QmException&) {
    return false;
  }
}

bool TObDatabase::UpdateUserVariable(TVELLDialogInterface* dialog, const UserVarStruct& definition) {
  bool updated = false;
  switch (definition.action) {
    case UserVarStruct::kAdd:
      updated = AddUserVariable(definition);
      break;
    case UserVarStruct::kReplace:
      // The pages are marked before the replacement, as they show results of the old definition;
      // the mark stays even if the update then fails.
      if (SessionUses(dialog, definition.name)) {
        dialog->SetPagesModified();
      }
      // The old definition goes first, and the new one is added only if that worked.
      updated = DeleteUserVariable(definition) && AddUserVariable(definition);
      break;
    case UserVarStruct::kDelete:
      // A variable the session still uses only leaves the file, so the session's reference to it
      // stays good; an unused one is removed from the file and from memory.
      updated = SessionUses(dialog, definition.name) ? UnsaveUserVariable(definition) : DeleteUserVariable(definition);
      break;
    default:
      break;
  }
  // An action that is none of the three leaves the result false and so also ends in this message.
  if (!updated) {
    QmString text("ERROR:\n\nCould not update the variable '");
    text << definition.name
         << "' in the dictionary.\n\nAnother user may be writing to the same dictionary or you may not have write "
            "access.";
    GetDatabaseUI().ShowMessageBox(dialog != nullptr ? dialog->GetWindow() : nullptr, text,
                                   "Create Dictionary Variable", TBoxButtons::kOk, TBoxIcon::kStop);
  }
  return updated;
}

QmFormat& TObDatabase::BuildMergedFormat(QmFormat& format, const char* name, QmIniFile* document) try {
  // Whatever the caller's format held is discarded. The same object is returned, which lets
  // LoadUserFormatFile pass the result straight to AddFormat.
  format = QmFormat();
  format.SetDataType('I');
  format.SetName(QmString(kMergedPrefix) << name);
  std::unique_ptr<QmIniFile> own;
  // Without a document the user's file is read afresh from disk; only when it has no file name
  // does the document in memory serve instead. The fresh copy is owned here and freed on return,
  // after its lines have been added to the format.
  if (document == nullptr) {
    const char* fileName = UserDocument().GetFileName();
    if (fileName != nullptr) {
      own = std::make_unique<QmIniFile>(fileName, true, false, QmIniFile::kOpenMode);
    }
    document = own != nullptr ? own.get() : &UserDocument();
  }
  const int32_t index = document->GetSectionIndex(MergedSection(name), 0, false);
  if (index >= 0) {
    QmIniSection& section = *document->GetSection(index);
    for (int32_t i = 0; i < section.GetNumLines(); ++i) {
      // The key is the group's value and the value its statement, which becomes the line's label.
      // SaveMergedFormat writes the lines the opposite way, so the two have to change together.
      format.AddLine(section.GetLine(i).GetKey(), section.GetLine(i).GetValue());
    }
  }
  return format;
}
QM_TRAIL("BuildMergedFormat()", kClass)

// The section is replaced, not added to, so that a merged variable saved again under its name keeps no group of
// its earlier definition.
void TObDatabase::SaveMergedFormat(const QmFormat& statements, QmIniFile* document) try {
  const QmString formatName(statements.GetName());
  // The format's name carries the merged prefix, so the variable's name is what follows the first
  // tilde; a name without a tilde is used whole.
  const int32_t tilde = formatName.FindChar('~');
  const QmString name = tilde >= 0 ? formatName.GetSubstring(tilde + 1, -1) : formatName;
  auto write = [&](QmIniFile& target) {
    QmIniSection& section = *target.GetSection(MergedSection(name));
    section.ClearSection();
    for (int32_t i = 0; i < statements.GetNumLines(); ++i) {
      section.AddLine(statements.GetLine(i).GetValue(), statements.GetLine(i).GetLabel());
    }
  };
  // A caller that passes its document must hold the lock and write the file itself; otherwise this
  // method locks, reads and writes the user's file on its own.
  if (document != nullptr) {
    write(*document);
    return;
  }
  const char* fileName = DictionaryFile(UserDocument().GetFileName());
  const TDictionaryFileLock lock(fileName);
  QmIniFile file(fileName, true, true, QmIniFile::kOpenMode);
  write(file);
  file.Write(true, QmIniFile::kOpenMode);
}
QM_TRAIL("SaveMergedFormat()", kClass)

bool TObDatabase::ValidateVariableName(const char* name, QmString& alert, bool checkExisting) try {
  const bool named = name != nullptr && name[0] != '\0';
  if (!named) {
    alert = "ALERT:\n\nNo variable name has been specified.";
    return false;
  }
  if (!IsValidVariableName(name, false)) {
    // IsValidVariableName gives no reason, so the length picks the message. A name of up to 41
    // characters is reported for an illegal character; a longer one is reported as too long, even
    // if it also holds such a character.
    if (std::strlen(name) <= kNameLimit) {
      alert =
          "ALERT:\n\nIllegal character in variable name.  Single quotes, tildes, equal signs, square brackets and "
          "periods are not allowed.";
    } else {
      alert = QmString("ALERT:\n\nVariable name is too long.  The limit is ") << kNameLimit << " characters.";
    }
    return false;
  }
  for (const char* reserved : session_text::AllCalculatedVariableNames()) {
    // Case is ignored, so a reserved name cannot be taken by writing it in other letters.
    if (EqualsNoCase(reserved, name)) {
      alert = QmString("ALERT:\n\n") << name << "\nis a name reserved for a system-generated variable.";
      return false;
    }
  }
  if (checkExisting && GetFormat(name) != nullptr) {
    alert = QmString("ALERT:\n\nA variable with the name\n\n\t") << name << "\n\nalready exists in the database.";
    return false;
  }
  return true;
}
QM_TRAIL("ValidateVariableName()", kClass)

bool TObDatabase::VerifyUserFormat(const QmFormat* format, const char* baseName) try {
  const std::shared_ptr<QmFormat> base = GetFormat(baseName);
  // Missing formats fail the check, so AcceptDefinition refuses a regrouping it cannot compare.
  if (base == nullptr || format == nullptr) {
    return false;
  }
  for (int32_t i = 0; i < format->GetNumLines(); ++i) {
    // One value outside the base is enough to fail: if the base holds 0 to 17, a line for 15-19 is
    // refused. A format without lines passes.
    if (FirstValueNotHeld(*base, format->GetLine(i)).has_value()) {
      return false;
    }
  }
  return true;
}
QM_TRAIL("VerifyUserFormat()", kClass)

bool TObDatabase::FormatHasValue(const QmFormat& format, int32_t value) const {
  return FormatHoldsValue(format, value);
}
