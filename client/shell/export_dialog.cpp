#include "client/shell/export_dialog.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <vector>

#include "client/shell/help_topics.h"
#include "client/shell/qel_app.h"
#include "engine/export/export_settings.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kCaption = "Export";
constexpr size_t kMaxNameLength = 512;
constexpr int kCheckBoxIds[] = {TExportDialog::kSasCodeId,          TExportDialog::kUseQuotesId,
                                TExportDialog::kRemoveSeparatorsId, TExportDialog::kRemoveFlagsId,
                                TExportDialog::kFieldNamesId,       TExportDialog::kColumnVarsId};
constexpr int kRadioIds[] = {
    TExportDialog::kNumericId,      TExportDialog::kQuotedLabelsId, TExportDialog::kLabelsId,
    TExportDialog::kDosLinesId,     TExportDialog::kUnixLinesId,    TExportDialog::kTabId,
    TExportDialog::kSpaceId,        TExportDialog::kCommaId,        TExportDialog::kSemicolonId,
    TExportDialog::kMissingSpaceId, TExportDialog::kMissingPeriodId};
constexpr int kFormatIds[] = {TExportDialog::kNumericId, TExportDialog::kQuotedLabelsId, TExportDialog::kLabelsId};
constexpr int kDelimiterIds[] = {TExportDialog::kTabId, TExportDialog::kSpaceId, TExportDialog::kCommaId,
                                 TExportDialog::kSemicolonId};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool EndsWithNoCase(const std::string& text, const std::string& ending) {
  return text.size() >= ending.size() && Lower(text.substr(text.size() - ending.size())) == ending;
}

// The name with the extension, after dropping a final ".txt.gz" or ".gz".
std::string WithExtension(std::string name, const char* extension) {
  if (EndsWithNoCase(name, ".txt.gz")) {
    name.resize(name.size() - 7);
  } else if (EndsWithNoCase(name, ".gz")) {
    name.resize(name.size() - 3);
  }
  return std::filesystem::path(name).replace_extension(extension).string();
}

std::string FileNameOnly(const std::string& path) {
  return Lower(std::filesystem::path(path).filename().string());
}

}  // namespace

TExportDialog::TExportDialog(TWindow* parent, TExportSettings& settings, const std::string& baseName, bool caseListing,
                             bool allowPreserve)
    : TDialog(parent, "ExportBox"),
      dataEdit_(this, kDataFileId),
      dictionaryEdit_(this, kDictionaryFileId),
      sasEdit_(this, kSasFileId),
      sasBrowse_(this, kSasBrowseId),
      missingGroup_(this, kMissingGroupId),
      dataFile_(baseName),
      caseListing_(caseListing),
      settings_(settings),
      allowPreserve_(allowPreserve) {
  for (const int id : kCheckBoxIds) {
    boxes_[id] = std::make_unique<TCheckBox>(this, id);
  }
  for (const int id : kRadioIds) {
    boxes_[id] = std::make_unique<TRadioButton>(this, id);
  }
}

const TResponseTable& TExportDialog::Table() {
  using D = TExportDialog;
  static const TResponseTableFor<D> table(
      TDialog::Table(), {Command(kHelpId, &D::CmHelp), Command(kDefaultsId, &D::CmDefaults),
                         Command(kSetDefaultId, &D::CmSetDefault), Command(kSasCodeId, &D::CmSasCode),
                         Command(kNumericId, &D::UpdateSasControls), Command(kQuotedLabelsId, &D::UpdateSasControls),
                         Command(kLabelsId, &D::UpdateSasControls), Command(kDataBrowseId, &D::CmBrowseData),
                         Command(kDictionaryBrowseId, &D::CmBrowseDictionary), Command(kSasBrowseId, &D::CmBrowseSas)});
  return table;
}

bool TExportDialog::EvInitDialog(HWND focus) {
  const bool result = TDialog::EvInitDialog(focus);
  dataFile_ += settings_.GetSaveAsGZip() ? ".gz" : ".txt";
  dictionaryFile_ = std::filesystem::path(dataFile_).replace_extension("dic").string();
  sasFile_.clear();
  dataEdit_.SetText(dataFile_);
  dictionaryEdit_.SetText(dictionaryFile_);
  sasEdit_.SetText(sasFile_);
  if (!allowPreserve_) {
    SetChecked(kColumnVarsId, false);
    Box(kColumnVarsId).EnableWindow(false);
  }
  ShowSettings();
  return result;
}

void TExportDialog::ShowSettings() {
  SetChecked(kUnixLinesId, settings_.GetUnixFile());
  SetChecked(kDosLinesId, !settings_.GetUnixFile());
  SetChecked(kUseQuotesId, settings_.GetUseQuotes());
  SetChecked(kRemoveSeparatorsId, settings_.GetRemoveSeparators());
  SetChecked(kRemoveFlagsId, settings_.GetRemoveFlags());
  for (int32_t code = 0; code < 4; ++code) {
    SetChecked(kDelimiterIds[code], settings_.GetDelimiter() == code);
  }
  SetChecked(kMissingPeriodId, settings_.GetMissing() == TExportSettings::kPeriod);
  SetChecked(kMissingSpaceId, settings_.GetMissing() != TExportSettings::kPeriod);
  for (int32_t code = 0; code < 3; ++code) {
    SetChecked(kFormatIds[code], settings_.GetVariableFormat() == code);
  }
  SetChecked(kFieldNamesId, settings_.GetFieldNames());
  SetChecked(kColumnVarsId, settings_.GetColumnVars());
  if (caseListing_) {
    for (const int id : kFormatIds) {
      SetChecked(id, id == kLabelsId);
    }
    Box(kNumericId).EnableWindow(false);
    SetChecked(kRemoveFlagsId, false);
    Box(kRemoveFlagsId).EnableWindow(false);
  }
  UpdateSasControls();
}

void TExportDialog::StoreSettings() {
  settings_.SetSaveAsGZip(Lower(std::filesystem::path(dataFile_).extension().string()) == ".gz");
  settings_.SetUnixFile(IsChecked(kUnixLinesId));
  settings_.SetUseQuotes(IsChecked(kUseQuotesId));
  settings_.SetRemoveSeparators(IsChecked(kRemoveSeparatorsId));
  settings_.SetRemoveFlags(IsChecked(kRemoveFlagsId));
  int32_t format = 0;
  for (int32_t code = 2; code >= 0; --code) {
    format = IsChecked(kFormatIds[code]) ? code : format;
  }
  settings_.SetVariableFormat(format);
  if (missingGroup_.IsWindowEnabled()) {
    settings_.SetMissing(IsChecked(kMissingPeriodId) && !IsChecked(kMissingSpaceId) ? TExportSettings::kPeriod : 0);
  }
  int32_t delimiter = 0;
  for (int32_t code = 3; code >= 0; --code) {
    delimiter = IsChecked(kDelimiterIds[code]) ? code : delimiter;
  }
  settings_.SetDelimiter(delimiter);
  settings_.SetFieldNames(IsChecked(kFieldNamesId));
  settings_.SetColumnVars(IsChecked(kColumnVarsId));
}

void TExportDialog::UpdateSasControls() {
  const bool sas = IsChecked(kSasCodeId);
  const bool labels = IsChecked(kLabelsId);
  if (sas) {
    SetChecked(kRemoveFlagsId, true);
    if (labels) {
      for (const int id : kDelimiterIds) {
        SetChecked(id, id == kTabId);
      }
    }
    SetChecked(kUseQuotesId, false);
    SetChecked(kRemoveSeparatorsId, true);
    SetChecked(kMissingSpaceId, false);
    SetChecked(kMissingPeriodId, true);
  }
  sasEdit_.EnableWindow(sas);
  sasBrowse_.EnableWindow(sas);
  Box(kRemoveFlagsId).EnableWindow(!sas && !caseListing_);
  for (const int id : {kSpaceId, kCommaId, kSemicolonId}) {
    Box(id).EnableWindow(!(sas && labels));
  }
  for (const int id : {kUseQuotesId, kRemoveSeparatorsId, kMissingSpaceId}) {
    Box(id).EnableWindow(!sas);
  }
}

void TExportDialog::CmSasCode() {
  if (IsChecked(kSasCodeId)) {
    const std::string data = dataEdit_.GetText();
    const std::string from = data.empty() ? dictionaryEdit_.GetText() : data;
    if (!from.empty()) {
      sasFile_ = WithExtension(from, "sas");
    }
  } else {
    sasFile_.clear();
  }
  sasEdit_.SetText(sasFile_);
  UpdateSasControls();
}

std::string TExportDialog::Browse(const char* title, const char* filter, const char* extension, int filterIndex) {
  TQelApp& application = *GetQelApp();
  TOpenSaveData& data = application.GetDialogData();
  data.Title = title;
  application.SetFileFilter(filter);
  data.DefExt = extension;
  data.FilterIndex = filterIndex;
  data.FileName.clear();
  const uint32_t flags = data.Flags;
  data.Flags &= ~OFN_OVERWRITEPROMPT;
  const bool chosen = application.SaveFileDialog(this);
  data.Flags = flags | OFN_OVERWRITEPROMPT;
  return chosen ? data.FileName : std::string();
}

void TExportDialog::CmBrowseData() {
  const int index = EndsWithNoCase(dataEdit_.GetText(), ".gz") ? 2 : 1;
  std::string chosen = Browse("Save Data As", "Text Files (*.txt)|*.txt|Gzipped Files(*.gz)|*.gz|", "txt|gz", index);
  if (chosen.empty()) {
    return;
  }
  if (!std::filesystem::path(chosen).has_extension()) {
    chosen += GetQelApp()->GetDialogData().FilterIndex == 2 ? ".gz" : ".txt";
  }
  dataFile_ = chosen;
  dataEdit_.SetText(chosen);
  if (dictionaryEdit_.GetText().empty()) {
    dictionaryFile_ = WithExtension(chosen, "dic");
    dictionaryEdit_.SetText(dictionaryFile_);
  }
}

void TExportDialog::CmBrowseDictionary() {
  const std::string chosen = Browse("Save Dictionary As", "Export Data Dictionary Files (*.dic)|*.dic|", "dic", 1);
  if (!chosen.empty()) {
    dictionaryEdit_.SetText(chosen);
  }
}

void TExportDialog::CmBrowseSas() {
  const std::string chosen = Browse("Save SAS Code As", "Export SAS Files (*.sas)|*.sas|", "sas", 1);
  if (!chosen.empty()) {
    sasEdit_.SetText(chosen);
  }
}

void TExportDialog::CmHelp() {
  ShowHelpTopic(this, "Export_Options");
}

void TExportDialog::CmDefaults() {
  settings_.LoadFromRegistry();
  ShowSettings();
}

void TExportDialog::CmSetDefault() {
  dataFile_ = dataEdit_.GetText().substr(0, kMaxNameLength);
  StoreSettings();
  settings_.SetRegistry();
}

void TExportDialog::CmOk() {
  const std::string data = dataEdit_.GetText().substr(0, kMaxNameLength);
  const std::string dictionary = dictionaryEdit_.GetText().substr(0, kMaxNameLength);
  const std::string sas = sasEdit_.GetText().substr(0, kMaxNameLength);
  const bool sasWanted = IsChecked(kSasCodeId);
  const std::pair<bool, const char*> tests[] = {
      {data.empty(), "No data file name specified."},
      {dictionary.empty(), "No dictionary file name specified."},
      {sasWanted && sas.empty(), "No SAS file name specified."},
      {!data.empty() && (data.back() == '/' || data.back() == '\\'), "Invalid data file name."},
      {!dictionary.empty() && (dictionary.back() == '/' || dictionary.back() == '\\'), "Invalid dictionary file name."},
      {!sas.empty() && (sas.back() == '/' || sas.back() == '\\'), "Invalid SAS file name."},
  };
  for (const auto& [failed, message] : tests) {
    if (failed) {
      Alert(message);
      return;
    }
  }
  dataFile_ = data;
  dictionaryFile_ = dictionary;
  sasFile_ = sasWanted ? sas : std::string();
  if (!CheckFiles()) {
    return;
  }
  StoreSettings();
  TDialog::CmOk();
}

bool TExportDialog::CheckFiles() {
  std::vector<std::string> files = {dataFile_, dictionaryFile_};
  if (!sasFile_.empty()) {
    files.push_back(sasFile_);
  }
  std::vector<std::string> existing;
  std::vector<std::string> failed;
  for (const std::string& file : files) {
    const bool existed = QmIOInterface::Exists(file.c_str());
    if (existed) {
      existing.push_back(file);
    }
    if (!QmIOInterface::CanOpen(file.c_str(), QM_IO_WRITE | QM_IO_CREATE)) {
      failed.push_back(file);
    } else if (!existed) {
      QmIOInterface::Delete(file.c_str());
    }
  }
  if (!failed.empty()) {
    const bool several = failed.size() > 1;
    std::string text = std::string("ERROR:\n\nThe following file name") + (several ? "(s) are" : " is") + " invalid:";
    for (const std::string& file : failed) {
      text += "\n" + file;
    }
    text += std::string("\n\nYou probably do not have access to the directory or to the file") +
            (several ? "(s)" : "") + ".";
    Alert(text);
    return false;
  }
  if (FileNameOnly(dataFile_) == FileNameOnly(dictionaryFile_)) {
    Alert("ERROR:\n\nYou must use unique file names for the Data File and Dictionary File.");
    return false;
  }
  if (!sasFile_.empty() &&
      (FileNameOnly(sasFile_) == FileNameOnly(dataFile_) || FileNameOnly(sasFile_) == FileNameOnly(dictionaryFile_))) {
    Alert("ERROR:\n\nYou must use unique file names for the Data File and Dictionary File and for the SAS File.");
    return false;
  }
  if (existing.empty()) {
    return true;
  }
  std::string question;
  for (const std::string& file : existing) {
    question += (question.empty() ? "" : " and\n") + file;
  }
  question += existing.size() > 1 ? " already exist.\n" : " already exists.\n";
  question += "Would you like to replace?";
  return MessageBox(question, kCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK;
}

void TExportDialog::Alert(const std::string& text) {
  MessageBox(text, kCaption, MB_ICONEXCLAMATION | MB_OK);
}
