// The frame that every export of a result follows: the three files (data, dictionary and, when named, SAS program),
// the progress reports and cancellation, and the end. Each file is written beside its target and the three replace
// their targets together only when the export runs to its end; a cancel or a failure leaves every target as it was.
//
// Progress goes through the library's progress interface: the caller shows it in a dialog with the caption
// kExportCaption (or wherever it likes) and cancels through its continue test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/export/export_output.h"
#include "engine/export/export_settings.h"
#include "library/io/qm_file_replacement.h"

class QmIniFile;
class QmProgressInterface;
class TSession;

inline constexpr const char* kExportCaption = "Export";

// The texts of the export dialog that refuse file names which are not unique: the names with their extensions,
// without folders, compared ignoring ASCII case. Null when the names are fine (an empty SAS name is none).
const char* GetExportNamesError(const char* dataFile, const char* dictionaryFile, const char* sasFile);

class TExportFrame {
 public:
  // Refuses names that are not unique with the dialog's text, and makes the new files beside their targets (a
  // folder that takes no new file raises the file error). sasFile may be null or empty: no SAS program. With
  // together, the new files are made in that set, whose owner puts them in place with files of its own.
  TExportFrame(QmProgressInterface& progress, const TExportSettings& settings, const char* dataFile,
               const char* dictionaryFile, const char* sasFile, QmFileReplacements* together = nullptr);
  TExportFrame(const TExportFrame&) = delete;
  TExportFrame& operator=(const TExportFrame&) = delete;
  ~TExportFrame();

  const TExportSettings& Settings() const noexcept { return settings_; }
  TExportOutput& Output() noexcept { return *output_; }
  // The delimiter, end of line and missing character as texts.
  const std::string& Delimiter() const noexcept { return delimiter_; }
  const std::string& EndLine() const noexcept { return endLine_; }
  const std::string& Missing() const noexcept { return missing_; }
  const std::string& DataFileName() const noexcept { return dataFile_; }
  const std::string& DictionaryFileName() const noexcept { return dictionaryFile_; }
  const std::string& SasFileName() const noexcept { return sasFile_; }

  // The progress's continue test; once it has said stop, the export stays stopped.
  bool ShouldContinue();
  void SetText(const char* text);
  // Shows counter / total as a whole percentage (truncated) when it has changed since the last one shown; a "stop"
  // answer stops the export as the continue test does.
  void ShowProgress(int64_t counter, int64_t total);

  // Writes the dictionary document into its new file and then, when a SAS file is named and the export goes on,
  // the SAS program read from it (for the session's kind).
  void WriteDictionary(QmIniFile& dictionary, const TSession& session);

  // Closes the data file. When the export was not stopped, shows 100 percent, and the new files replace their
  // targets together (all are written to disk before the first is renamed; a target that cannot be replaced puts
  // the others back), unless they were made in a set of the caller's. Returns whether the export ran to its end;
  // otherwise every target is as it was.
  bool Finish();

 private:
  QmProgressInterface& progress_;
  const TExportSettings& settings_;
  std::string dataFile_;
  std::string dictionaryFile_;
  std::string sasFile_;
  std::string delimiter_;
  std::string endLine_;
  std::string missing_;
  // The set of the new files: the caller's, or the frame's own.
  std::unique_ptr<QmFileReplacements> own_;
  QmFileReplacements& files_;
  bool commits_;
  QmFileReplacement& data_;
  QmFileReplacement& dictionary_;
  QmFileReplacement* sas_ = nullptr;
  std::unique_ptr<TExportOutput> output_;
  bool going_ = true;
  int32_t shownPercent_ = -1;
};
