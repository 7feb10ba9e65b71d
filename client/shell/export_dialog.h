// "Export" ("ExportBox"): before a result matrix or case-listing table is exported as text, names the data file
// (plain text or gzip-compressed), the dictionary file and optionally a SAS program file, and edits the caller's
// export settings. It can reload the stored defaults or store the current choices as the new defaults, and checks
// the three file names before it closes with OK.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/dialog.h"
#include "platform/ui/edit.h"
#include "platform/ui/win_values.h"

class TExportSettings;

class TExportDialog : public TDialog {
 public:
  static constexpr int kDataBrowseId = 100;
  static constexpr int kDictionaryBrowseId = 101;
  static constexpr int kSasBrowseId = 102;
  static constexpr int kDataFileId = 103;
  static constexpr int kDictionaryFileId = 104;
  static constexpr int kSasFileId = 105;
  static constexpr int kSasCodeId = 106;
  static constexpr int kNumericId = 108;
  static constexpr int kQuotedLabelsId = 109;
  static constexpr int kLabelsId = 110;
  static constexpr int kDosLinesId = 112;
  static constexpr int kUnixLinesId = 113;
  static constexpr int kTabId = 115;
  static constexpr int kSpaceId = 116;
  static constexpr int kCommaId = 117;
  static constexpr int kSemicolonId = 118;
  static constexpr int kMissingGroupId = 119;
  static constexpr int kMissingSpaceId = 120;
  static constexpr int kMissingPeriodId = 121;
  static constexpr int kUseQuotesId = 122;
  static constexpr int kRemoveSeparatorsId = 123;
  static constexpr int kRemoveFlagsId = 124;
  static constexpr int kFieldNamesId = 125;
  static constexpr int kColumnVarsId = 126;
  static constexpr int kDefaultsId = 127;
  static constexpr int kSetDefaultId = 128;
  static constexpr int kHelpId = IDHELP;

  // baseName: the data file's full path without extension; caseListing: the result is a case listing;
  // allowPreserve: "Preserve Matrix Columns and Rename Fields" may be chosen.
  TExportDialog(TWindow* parent, TExportSettings& settings, const std::string& baseName, bool caseListing,
                bool allowPreserve);

  // After OK: full paths; the SAS name is empty when no SAS program is wanted.
  const std::string& GetDataFileName() const { return dataFile_; }
  const std::string& GetDictionaryFileName() const { return dictionaryFile_; }
  const std::string& GetSASFileName() const { return sasFile_; }

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;
  void CmOk() override;

 private:
  void CmHelp();
  void CmDefaults();
  void CmSetDefault();
  void CmSasCode();
  void CmBrowseData();
  void CmBrowseDictionary();
  void CmBrowseSas();
  // Runs the save-file dialog; the chosen file, or empty.
  std::string Browse(const char* title, const char* filter, const char* extension, int filterIndex);
  void ShowSettings();
  void StoreSettings();
  void UpdateSasControls();
  // Whether the three files can be written and have unique names; asks before replacing existing ones.
  bool CheckFiles();
  void Alert(const std::string& text);
  TCheckBox& Box(int id) const { return *boxes_.at(id); }
  bool IsChecked(int id) const { return Box(id).GetCheck() == BF_CHECKED; }
  void SetChecked(int id, bool on) { Box(id).SetCheck(on ? BF_CHECKED : BF_UNCHECKED); }

  TEdit dataEdit_;
  TEdit dictionaryEdit_;
  TEdit sasEdit_;
  TButton sasBrowse_;
  TGroupBox missingGroup_;
  // The check boxes and radio buttons by id.
  std::map<int, std::unique_ptr<TCheckBox>> boxes_;
  std::string dataFile_;
  std::string dictionaryFile_;
  std::string sasFile_;
  bool caseListing_;
  TExportSettings& settings_;
  bool allowPreserve_;
};
