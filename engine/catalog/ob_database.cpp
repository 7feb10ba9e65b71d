/*
 * Opens a database from its catalogue section and answers questions about its variables, value
 * labels and categories. Open copies the section, opens the main data file and at most one linked
 * file, and adds the system and user format files after them; the lookups then search what was
 * gathered. Dictionaries and format documents grow in step, with the data files' entries in front,
 * while variableCount_ and categoryBase_ are running totals that turn one number into a file and a
 * position within it. The steps of Open depend on these totals and on the list order, and Close
 * returns all of them to empty.
 */
#include "engine/catalog/ob_database.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/catalog/citation_texts.h"
#include "engine/catalog/database_ini.h"
#include "engine/catalog/database_services.h"
#include "engine/catalog/encoded_header.h"
#include "engine/catalog/ob_data.h"
#include "engine/catalog/ob_data_location.h"
#include "engine/catalog/ob_ratebase.h"
#include "engine/catalog/variable_flags.h"
#include "engine/prefs/preferences.h"
#include "library/core/qm_ascii_case.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/io/qm_file_name.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClass = "TObDatabase";
// Open adds this count to categoryBase_ and GetCategoryName subtracts it again, so both must use
// the same constant. It also sizes the name array: a larger count without a new name would leave a
// null pointer at the end.
constexpr uint16_t kBuiltInCategories = 8;
constexpr const char* kBuiltInCategoryNames[kBuiltInCategories] = {
    "System-Supplied",   "Merged System-Supplied", "User-Defined",           "Merged",
    "Survival-Specific", "MP SIR-Specific",        "Age at Prevalence Date", "Calculated",
};

// Key n of a numbered family: the unnumbered key for n 0.
QmString Numbered(const char* key, int32_t n) {
  QmString text(key);
  if (n > 0) {
    text << n;
  }
  return text;
}

// Whether a file can be made and removed in the folder.
bool CanCreateFileIn(const char* folder) {
  try {
    QmString name;
    QmIOInterface::GetTempFileName(name, folder, "tmp");
    QmIOInterface::Delete(name);
    return true;
  } catch (const QmException&) {
    return false;
  }
}

}  // namespace

bool IsPlainFileName(const char* name) {
  // The null test must come first because the calls after it need a real string. Both kinds of
  // slash are refused on every platform, so "mine.dic" passes while "sub/mine.dic" and
  // "sub\mine.dic" do not.
  return name != nullptr && name[0] != '\0' && std::strpbrk(name, "/\\") == nullptr && std::strcmp(name, ".") != 0 &&
         std::strcmp(name, "..") != 0;
}

QmString UserFormatFileOf(QmIniSection& section) {
  const QmString name = section.GetString("UserFormat", "");
  // The name is checked before it is joined to the folder, so the result cannot point outside the
  // user's variables folder.
  if (!IsPlainFileName(name)) {
    return QmString();
  }
  QmString folder;
  TPreferences().GetDataUser(folder, true);
  return LocationFileName(folder, name);
}

TObDatabase::TObDatabase(TObData& catalogue) : catalogue_(catalogue) {
  Close();
}

TObDatabase::~TObDatabase() {
  Close();
}

// A closed database has no location and counts as not local.
bool TObDatabase::IsLocal() const {
  return location_ != nullptr && location_->IsLocal();
}

QmString TObDatabase::LocationFolder() const {
  return location_ != nullptr ? location_->GetPath() : QmString();
}

// The section passed in must be another object than section_, since Close clears section_ before
// the copy is made. A failed data file does not end the call: the summary marks, categories and
// format files are still set up, and openFailure_ keeps the reason.
bool TObDatabase::Open(QmIniSection& section, int32_t linkedId) try {
  Close();
  // Later steps work on this copy, so the renumbering of links in GetLinkedDatabases leaves the
  // catalogue's section as it was.
  section_ = section;
  id_ = section_.GetInt("ID", 0);
  displayName_ = section_.GetString("Name", "");
  location_ = catalogue_.GetLocationByID(id_, kDatabaseList);
  // The ID and name are already set here, so Close is needed to leave the object wholly closed.
  // openFailure_ stays empty in this case.
  if (location_ == nullptr) {
    Close();
    return false;
  }
  bool opened = OpenDataFile(section_, LocationFolder());
  if (opened) {
    QmString id;
    QmString name;
    QmString fields;
    // Called for its effect on section_, not for its outputs: it leaves the usable links numbered
    // from 1 without gaps, which is the form JoinLinkedDatabase reads.
    GetLinkedDatabases(nullptr, id, name, fields);
    if (linkedId != 0) {
      opened = JoinLinkedDatabase(linkedId);
    }
  }
  // One mark is made for each summary up to the first gap. With Sum1_1 and Sum2_1 set and Sum3_1
  // empty there are two marks; without Sum1vars there are none, whatever the other keys hold.
  if (section_.GetString("Sum1vars", "")[0] != '\0') {
    for (int32_t n = 1; section_.GetString(QmString("Sum") << n << "_1", "")[0] != '\0'; ++n) {
      summaryMarks_.push_back(false);
    }
  }
  // Added only after the last data file, because OpenDataFile uses categoryBase_ as the plain
  // number of file category names when it shifts a linked file's categories.
  categoryBase_ = static_cast<uint16_t>(categoryBase_ + kBuiltInCategories);
  // The system file goes in before the user's one, because GetUserFormatDict and UserDocument take
  // the last entry as the user's.
  const QmString systemFormat = section_.GetString("StdFormat", "");
  if (!systemFormat.IsEmpty()) {
    LoadUserFormatFile(LocationFileName(LocationFolder(), systemFormat), true);
  }
  QmString userFolder;
  TPreferences().GetDataUser(userFolder, true);
  const QmString userFormat = section_.GetString("UserFormat", "");
  userFileWritable_ = false;
  if (IsPlainFileName(userFormat)) {
    // Decided before loading, and withdrawn below if the load fails, so true means both that the
    // folder accepts files and that the user's file was loaded.
    userFileWritable_ = CanCreateFileIn(userFolder);
    try {
      LoadUserFormatFile(LocationFileName(userFolder, userFormat), false);
    } catch (const QmException&) {
      userFileWritable_ = false;
      // An empty dictionary stands in for the user's file, so the last entry is still the user's
      // and not that of the system or a data file.
      AddDictionaryInMemory();
    }
  } else {
    AddDictionaryInMemory();
  }
  return opened;
}
QM_TRAIL("Open()", kClass)

// The link pair whose ID is linkedId, else the first pair; a database the catalogue does not describe is dropped.
bool TObDatabase::JoinLinkedDatabase(int32_t linkedId) {
  int32_t joined = 0;
  QmString fields;
  // The default for the fallback to the first pair; the loop replaces it when it finds the ID.
  // With LinkDBID1=5 and LinkDBID2=9, asking for 9 gives "LinkDBID2", and asking for 7 joins 5
  // with "LinkDBID1".
  linkKey_ = "LinkDBID1";
  for (int32_t n = 1;; ++n) {
    const int32_t id = section_.GetInt(Numbered("LinkDBID", n), 0);
    if (id <= 0) {
      break;
    }
    if (id == linkedId) {
      joined = id;
      fields = section_.GetString(Numbered("LinkFields", n), "");
      linkKey_ = Numbered("LinkDBID", n).GetCString();
      break;
    }
  }
  if (joined == 0) {
    joined = section_.GetInt(linkKey_.c_str(), 0);
    fields = section_.GetString("LinkFields1", "");
  }
  QmIniSection* linked = joined > 0 ? catalogue_.GetSectionByID(joined, kDatabaseList) : nullptr;
  if (linked == nullptr || linked->GetNumLines() == 0) {
    linkedId_ = 0;
    return true;
  }
  linkedId_ = joined;
  linkFields_ = fields;
  // Without a location of its own, the linked database is looked for in the folder of the main
  // one.
  const TObDataLocation* location = catalogue_.GetLocationByID(joined, kDatabaseList);
  if (!OpenDataFile(*linked, location != nullptr ? location->GetPath() : LocationFolder())) {
    return false;
  }
  displayName_ << " - Linked To " << linked->GetString("Name", "");
  return true;
}

// The header is the first of CaseHeader, Case1, Sum1Header and Sum1_1 that is set; the file opens read-only to
// learn its fields. An encoded header (".qde") is decoded into a document that the file of "Case1" opens with. A later
// file (a linked database) shifts its fields' categories behind the names so far, and hides its fields whose names
// already have a format (the link variables and the fields the first file has).
bool TObDatabase::OpenDataFile(QmIniSection& section, const QmString& folder) {
  const QmString header = LocationFileName(folder, GetSectionTestFile(section));
  const QmString format = section.GetString("Format", "");
  auto file = std::make_unique<CBFFile>();
  // The file being opened, for the reason of a failure.
  QmString opening = header;
  try {
    if (header.EndsWith(".qde")) {
      auto decoded = std::make_unique<QmIniFile>();
      ReadEncodedHeader(*decoded, header);
      opening = LocationFileName(folder, section.GetString("Case1", ""));
      file->Open(opening, QM_IO_READ, nullptr, nullptr, decoded.get());
      // The data file was given a bare pointer to this document, so the document is kept in a
      // member beyond this block. Close drops the data files before these documents.
      decodedHeaders_.push_back(std::move(decoded));
    } else {
      file->Open(header, QM_IO_READ, nullptr, nullptr, nullptr);
    }
    // Skipped for the first file, whose categories already start at 1 and which has no earlier
    // fields to clash with.
    if (!dataFiles_.empty()) {
      for (int32_t i = 0; i < file->GetNumFields(); ++i) {
        QmField& field = file->FieldGetInfo(i);
        // Category 0 or below means no category and must not be shifted. If the first file has 12
        // category names, category 3 of the second file becomes 15.
        if (field.GetCategory() > 0) {
          field.SetCategory(static_cast<int16_t>(field.GetCategory() + categoryBase_));
        }
        // This must run before the file's own dictionary is added below. Otherwise GetFormat would
        // find the file's own formats and the fields would hide themselves.
        if (GetFormat(field.GetName()) != nullptr) {
          field.SetHidden(true);
        }
      }
    }
    // An entry is added even without a format file, so that the position of a data file is also
    // the position of its dictionary and document.
    if (format.IsEmpty()) {
      AddDictionaryInMemory();
    } else {
      opening = LocationFileName(folder, format);
      AddFormatFile(opening, false);
    }
  } catch (const QmException& failure) {
    const std::string message = failure.GetErrorMessage();
    // The file name is put in front only when the message does not already contain it, so that it
    // is not shown twice.
    openFailure_ = message.find(opening.GetCString()) != std::string::npos
                       ? QmString(message.c_str())
                       : (QmString(opening) << ": " << message.c_str());
    return false;
  }
  // The totals grow only once everything for the file has succeeded, so a failed file leaves
  // neither its fields nor its categories in the numbering.
  categoryBase_ = static_cast<uint16_t>(categoryBase_ + file->GetNumCategories());
  variableCount_ = static_cast<uint16_t>(variableCount_ + file->GetNumFields());
  dataFiles_.push_back(std::move(file));
  return true;
}

// The document is opened first (making an empty file when asked), then the dictionary; a dictionary of a path
// already added replaces the earlier one, whose document goes with it.
void TObDatabase::AddFormatFile(const char* fileName, bool createMissing) {
  // The document is opened before either list is touched, so an exception here leaves them in
  // step.
  auto document = std::make_unique<QmIniFile>(fileName, true, createMissing, QmIniFile::kOpenMode);
  const QmString path(document->GetFileName());
  // The position must be found before AddDictionary changes the list.
  int32_t earlier = -1;
  for (int32_t i = 0; i < GetNumDictionaries(); ++i) {
    if (path == GetDictionaryName(i)) {
      earlier = i;
    }
  }
  AddDictionary(path, true, 'I');
  if (earlier >= 0) {
    // The new document goes to the end instead of into the old place. Adding A again to the
    // documents A, B, C gives B, C, A.
    formatDocuments_.erase(formatDocuments_.begin() + earlier);
  }
  formatDocuments_.push_back(std::move(document));
}

void TObDatabase::AddDictionaryInMemory() {
  AddDictionary(std::make_unique<QmFormatDict>(nullptr, false, 'I'));
  formatDocuments_.push_back(std::make_unique<QmIniFile>());
}

// Also run by the constructor and at the start of Open, so it must work on an object that holds
// nothing. ageOverride_ and locationFlags_ are left alone; they have setters of their own.
void TObDatabase::Close() {
  openFailure_.Clear();
  // The rate base was built with a reference to this database, so it goes before the dictionaries
  // and files.
  ratebase_.reset();
  RemoveAllDictionaries();
  // Each file is closed inside its own try, so that one failure does not keep the others open or
  // stop the clean-up; Close also runs from the destructor, where an exception must not escape.
  for (const std::unique_ptr<CBFFile>& file : dataFiles_) {
    try {
      file->Close();
    } catch (const QmException&) {
      // A file opened read-only has nothing to lose.
    }
  }
  dataFiles_.clear();
  extraVariables_.clear();
  systemFlags_.clear();
  userCategories_.clear();
  decodedHeaders_.clear();
  formatDocuments_.clear();
  skippedVariables_.clear();
  variableCount_ = 0;
  categoryBase_ = 0;
  id_ = 0;
  linkedId_ = 0;
  location_ = nullptr;
  displayName_.Clear();
  summaryMarks_.clear();
  section_.ClearSection();
}

// Link pairs: LinkDBID/LinkFields first when LinkDBID is above 0, then LinkDBID2/LinkFields2, ...; else from
// LinkDBID1/LinkFields1. A link counts when the catalogue has the linked database in the same location.
int16_t TObDatabase::GetLinkedDatabases(QmIniSection* section, QmString& id, QmString& name, QmString& linkFields) try {
  QmIniSection& links = section != nullptr ? *section : section_;
  // Only the own section is rewritten. For example LinkDBID=5, LinkDBID2=7 (in another location)
  // and LinkDBID3=9 end as LinkDBID1=5 and LinkDBID2=9, with the unnumbered keys and number 3
  // emptied, and the result is 2.
  const bool own = section == nullptr;
  const TObDataLocation* home = catalogue_.GetLocationByID(links.GetInt("ID", 0), kDatabaseList);
  const bool unnumberedFirst = links.GetInt("LinkDBID", 0) > 0;
  int16_t count = 0;
  int32_t lastVisited = 0;
  for (int32_t n = 1;; ++n) {
    // When the unnumbered key is used it takes the place of number 1, so LinkDBID1 is then not
    // read.
    const int32_t suffix = n == 1 && unnumberedFirst ? 0 : n;
    const int32_t linkedId = links.GetInt(Numbered("LinkDBID", suffix), 0);
    if (linkedId <= 0) {
      break;
    }
    // Counts rejected links too, so that the clean-up below reaches every number that was in use.
    lastVisited = n;
    QmIniSection* linked = catalogue_.GetSectionByID(linkedId, kDatabaseList);
    if (linked == nullptr || linked->GetNumLines() == 0 ||
        catalogue_.GetLocationByID(linkedId, kDatabaseList) != home) {
      continue;
    }
    ++count;
    if (!own) {
      if (count == 2) {
        break;
      }
      id.Clear();
      id << linkedId;
      name = linked->GetString("Name", "");
      linkFields = links.GetString(Numbered("LinkFields", suffix), "");
      continue;
    }
    const QmString fields = links.GetString(Numbered("LinkFields", suffix), "");
    links.SetString(Numbered("LinkDBName", count), linked->GetString("Name", ""));
    // Compacting in place is sure to overwrite no unread link: count never exceeds n, so the
    // target is the current number or an earlier one.
    if (suffix != count) {
      links.SetInt(Numbered("LinkDBID", count), linkedId);
      links.SetString(Numbered("LinkFields", count), fields);
    }
  }
  if (own) {
    links.SetString("LinkDBID", "");
    links.SetString("LinkFields", "");
    // The numbers above count held links that were rejected or have moved down, and would
    // otherwise be read as further links.
    for (int32_t n = count + 1; n <= lastVisited; ++n) {
      for (const char* key : {"LinkDBID", "LinkFields", "LinkDBName"}) {
        links.SetString(Numbered(key, n), "");
      }
    }
  }
  return count;
}
QM_TRAIL("GetLinkedDatabases()", kClass)

bool TObDatabase::OpenRatebase(TWindow* page, const char* tableFile, const char* dictionaryFile, int32_t tableId) {
  // The old rate base goes first, so a failure leaves none instead of the previous table.
  ratebase_.reset();
  try {
    QmString userFolder;
    TPreferences().GetDataUser(userFolder, true);
    const QmFileName dictionary(dictionaryFile);
    // Folders are compared through QmFileName on both sides. The second test refuses a path that
    // names the folder alone without a file.
    if (dictionary.GetLocation() != QmFileName(userFolder).GetLocation() ||
        dictionary.GetCompleteFileName().IsEmpty()) {
      QmException::Throw("The rate table's dictionary is not a file of the user's variables folder", kClass);
    }
    ratebase_ = std::make_unique<TObRatebase>(*this, tableFile, dictionaryFile, tableId);
    return true;
  } catch (...) {
    GetDatabaseUI().ShowMessageBox(page, "ERROR:\n\n Unable to update ratebase dictionary.", "Open Referent Rate Table",
                                   TBoxButtons::kOk, TBoxIcon::kExclamation);
    return false;
  }
}

void TObDatabase::CloseRatebase() {
  ratebase_.reset();
}

QmString TObDatabase::GetSectionValue(const char* key) {
  return QmString(section_.GetString(key, ""));
}

// A missing key and an empty value are the same here, since the default is an empty text.
QmString TObDatabase::GetDatabaseKey(const char* key, bool required) {
  QmString value(section_.GetString(key, ""));
  if (required && value.IsEmpty()) {
    QmException::Throw(QmString("Could not find database key \"") << key << "\"", "");
  }
  return value;
}

uint16_t TObDatabase::GetNumDataFields() const noexcept {
  // variableCount_ includes the extra variables, so code that adds or removes one must change the
  // count and the list together.
  return static_cast<uint16_t>(variableCount_ - extraVariables_.size());
}

QmFile& TObDatabase::GetDataFile(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= dataFiles_.size()) {
    QmException::Throw("Invalid Field Number", "");
  }
  return *dataFiles_[static_cast<size_t>(index)];
}

QmField& TObDatabase::GetFieldByNumber(uint16_t number) const {
  if (number >= variableCount_) {
    QmException::Throw("Field number out of valid range", "");
  }
  // The number is reduced by each file's field count until it falls inside one. With files of 10
  // and 5 fields and two extra variables, number 16 becomes 6, then 1, which is the second extra
  // variable.
  uint32_t rest = number;
  for (const std::unique_ptr<CBFFile>& file : dataFiles_) {
    const auto count = static_cast<uint32_t>(file->GetNumFields());
    if (rest < count) {
      return file->FieldGetInfo(static_cast<int32_t>(rest));
    }
    rest -= count;
  }
  if (rest < extraVariables_.size()) {
    return *extraVariables_[rest];
  }
  QmException::Throw("Invalid Field Number", "");
}

// The index is a position in the current list and is valid only until an extra variable is added
// or removed. A null name gives -1.
int32_t TObDatabase::FindExtraVariable(const char* name) const {
  for (size_t i = 0; i < extraVariables_.size(); ++i) {
    if (name != nullptr && EqualsNoCase(extraVariables_[i]->GetName().GetCString(), name)) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

QmField* TObDatabase::GetFieldByName(const char* name, bool extrasOnly, bool required) const {
  if (!extrasOnly && name != nullptr) {
    for (const std::unique_ptr<CBFFile>& file : dataFiles_) {
      try {
        // The file answers an unknown name with an exception, which here simply means to try the
        // next one. A field that both files have is found in the first.
        return &file->FieldGetInfo(name);
      } catch (const QmException&) {
        // Not a field of this file.
      }
    }
  }
  const int32_t extra = FindExtraVariable(name);
  if (extra >= 0) {
    return extraVariables_[static_cast<size_t>(extra)].get();
  }
  if (required) {
    QmException::Throw("Invalid Field Name", "");
  }
  return nullptr;
}

// Adds the field counts of the files passed over. Field 2 of the second file, after a first file
// with 10 fields, is number 12. The output is left unchanged when the result is false.
bool TObDatabase::FindDataField(const char* name, uint16_t& number) const {
  uint32_t before = 0;
  for (const std::unique_ptr<CBFFile>& file : dataFiles_) {
    try {
      number = static_cast<uint16_t>(before + static_cast<uint32_t>(file->GetFieldNumber(name)));
      return true;
    } catch (const QmException&) {
      before += static_cast<uint32_t>(file->GetNumFields());
    }
  }
  return false;
}

// A user's regrouping answers with the number of the data field it regroups; a merged variable, or any extra
// variable with ownNumber, with its own number.
uint16_t TObDatabase::GetFieldNumber(const char* name, bool extrasOnly, bool ownNumber) const {
  uint16_t number = 0;
  if (name != nullptr && !extrasOnly && FindDataField(name, number)) {
    return number;
  }
  const int32_t extra = FindExtraVariable(name);
  if (extra < 0) {
    QmException::Throw("Invalid Field Name", "");
  }
  const QmField& field = *extraVariables_[static_cast<size_t>(extra)];
  // With 15 data fields, the extra variable at index 1 has the number 16 of its own. A regrouping
  // of data field 4 gives 4 unless ownNumber is set.
  if (ownNumber || (field.GetFlags(false) & kFieldMerged) != 0) {
    return static_cast<uint16_t>(GetNumDataFields() + extra);
  }
  if (!FindDataField(field.GetMappedFieldName(), number)) {
    QmException::Throw("Invalid Field Name", "");
  }
  return number;
}

bool TObDatabase::IsSystemField(uint16_t number) const {
  if (number >= variableCount_) {
    QmException::Throw("Field number out of valid range", "");
  }
  const uint16_t dataFields = GetNumDataFields();
  // systemFlags_ runs parallel to extraVariables_, so the data fields are taken off the number
  // first. Data fields themselves count as system fields.
  return number < dataFields || systemFlags_[number - dataFields];
}

const char* TObDatabase::GetOriginalFieldName(const char* name, QmString* buffer, bool keepName) const try {
  // Only the extra variables are searched. With keepName, a name that is not an extra variable
  // comes back unchanged, without a check that such a field exists.
  const QmField* extra = GetFieldByName(name, true, false);
  const char* original = extra != nullptr ? extra->GetMappedFieldName().GetCString() : (keepName ? name : nullptr);
  if (buffer != nullptr) {
    *buffer = original;
  }
  return original;
}
QM_TRAIL("GetOriginalFieldName", kClass)

bool TObDatabase::IsFieldAvailable(const char* name) const {
  try {
    const QmField* field = GetFieldByName(name, false, false);
    // The hidden flag covers both fields hidden by choice and those OpenDataFile hid because an
    // earlier file already has them.
    return field != nullptr && (field->GetFlags(false) & kFieldHidden) == 0;
  } catch (const QmException&) {
    return false;
  }
}

bool TObDatabase::IsLinkedField(const char* name) const {
  if (dataFiles_.size() < 2 || name == nullptr) {
    return false;
  }
  // An extra variable is judged by the field it is based on. The answer rests on the first file
  // lacking that field; the linked file is not asked, so a name in neither file also gives true.
  const QmField* extra = GetFieldByName(name, true, false);
  const char* field = extra != nullptr ? extra->GetMappedFieldName().GetCString() : name;
  try {
    dataFiles_.front()->GetFieldNumber(field);
    return false;
  } catch (const QmException&) {
    return true;
  }
}

bool TObDatabase::IsCalculatedVar(const char* name) const {
  if (name == nullptr) {
    return false;
  }
  if (!ageOverride_.IsEmpty() && ageOverride_ == name) {
    return true;
  }
  const QmField* extra = GetFieldByName(name, true, false);
  // Comparing against both bits demands that the calculated flag is set and the calculated-age
  // flag is not.
  return extra != nullptr && (extra->GetFlags(false) & (kFieldCalculated | kFieldCalculatedAge)) == kFieldCalculated;
}

// A range format labels its first line "*" or with a blank as its second character ("* 0-120"); any other format
// lists discrete values.
bool TObDatabase::IsDiscrete(const char* name) try {
  const std::shared_ptr<QmFormat> format = GetFormat(name);
  // A variable without labels has no ranges to show and counts as discrete.
  if (format == nullptr || format->GetNumLines() == 0) {
    return true;
  }
  const char* label = format->GetLine(0).GetLabel();
  // The test for the end of the text comes before the second character is read. "Male" and an
  // empty label are discrete, "A 10" is not.
  return label[0] != '*' && !(label[0] != '\0' && label[1] == ' ');
}
QM_TRAIL("IsDiscrete()", kClass)

std::shared_ptr<QmFormat> TObDatabase::GetFormat(const char* name) try {
  // The order of the dictionaries decides: a format of a data file hides one of the same name in
  // the system or user file.
  for (int32_t i = 0; i < GetNumDictionaries(); ++i) {
    QmFormatDict& dictionary = GetDictionary(i);
    const int32_t index = dictionary.GetLoadedFormatIndex(name);
    if (index >= 0) {
      return dictionary.GetFormat(index);
    }
  }
  return nullptr;
}
QM_TRAIL("GetFormat()", kClass)

std::shared_ptr<QmFormat> TObDatabase::GetMergedFormat(const char* name) try {
  // The prefix keeps merged formats apart from plain ones in the same dictionaries, so a merged
  // variable Stage is looked up as "MergedVar~Stage".
  return GetFormat(QmString("MergedVar~") << name);
}
QM_TRAIL("GetMergedFormat()", kClass)

QmFormatDict& TObDatabase::GetUserFormatDict() const {
  // Needs at least one dictionary, so it may be called only once Open has added the user's.
  return GetDictionary(GetNumDictionaries() - 1);
}

// Messages come from the data files' documents, the last first; descriptions from every document, the last first
// (with extrasOnly only from those after the data files' ones).
QmString TObDatabase::GetVariableText(const char* name, bool messages, bool extrasOnly) {
  // With two data files, a system file and a user file there are four documents: messages search 1
  // to 0, descriptions 3 to 0, and with extrasOnly 3 to 2. For messages extrasOnly has no effect.
  const auto dataDocuments = static_cast<int32_t>(std::min(dataFiles_.size(), formatDocuments_.size()));
  const int32_t last = messages ? dataDocuments - 1 : static_cast<int32_t>(formatDocuments_.size()) - 1;
  const int32_t first = !messages && extrasOnly ? dataDocuments : 0;
  const char* sectionName = messages ? "Variable Messages" : "Variable Descriptions";
  for (int32_t i = last; i >= first; --i) {
    QmIniFile& document = *formatDocuments_[static_cast<size_t>(i)];
    const int32_t section = document.GetSectionIndex(sectionName, 0, false);
    if (section >= 0) {
      QmString text(document.GetSection(section)->GetString(name, ""));
      // An empty text does not end the search, so an earlier document can still supply one.
      if (!text.IsEmpty()) {
        return text;
      }
    }
  }
  return QmString();
}

QmString& TObDatabase::GetCitation(QmString& text) {
  return DatabaseCitation(section_.GetString("Citation", ""), id_, displayName_, text);
}

uint16_t TObDatabase::GetNumCategories(bool withUser) const noexcept {
  return static_cast<uint16_t>(categoryBase_ + (withUser ? userCategories_.size() : 0));
}

const char* TObDatabase::GetCategoryName(uint16_t index) {
  if (index >= GetNumCategories(true)) {
    QmException::Throw("Category out of valid range", "");
  }
  if (index >= categoryBase_) {
    // Copied into a member because the result is a bare pointer, which therefore stays valid only
    // until the next call overwrites it.
    categoryName_ = userCategories_[index - categoryBase_];
    return categoryName_;
  }
  // With 12 names from the data files categoryBase_ is 20, so index 13 gives 1, "Merged
  // System-Supplied", and index 5 gives -7, which sends it on to the files. User names start at
  // index 20.
  const int32_t builtIn = index - (categoryBase_ - kBuiltInCategories);
  if (builtIn >= 0) {
    categoryName_ = kBuiltInCategoryNames[builtIn];
    return categoryName_;
  }
  int32_t rest = index;
  for (const std::unique_ptr<CBFFile>& file : dataFiles_) {
    if (rest < file->GetNumCategories()) {
      categoryName_ = file->GetCategory(static_cast<uint16_t>(rest));
      return categoryName_;
    }
    rest -= file->GetNumCategories();
  }
  QmException::Throw("Category out of valid range", "");
}

const char* TObDatabase::GetFieldCategoryName(const QmField& field) {
  // Field categories count from 1 and indexes from 0. Without the test, a field of category 0
  // would wrap to a large index and raise an exception.
  return field.GetCategory() > 0 ? GetCategoryName(static_cast<uint16_t>(field.GetCategory() - 1)) : "";
}
