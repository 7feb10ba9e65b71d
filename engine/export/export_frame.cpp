/*
 * Carries an export from the check of its file names to the replacement of the targets. The
 * constructor checks the names, adds the new files to a replacement set and wraps the data stream;
 * callers then write records through Output, the dictionary through WriteDictionary, and end with
 * Finish. The going_ flag ties these together: ShouldContinue and ShowProgress can clear it but
 * not set it again, and Finish commits nothing once it is cleared.
 */
#include "engine/export/export_frame.h"

#include <algorithm>
#include <string_view>

#include "engine/export/sas_program.h"
#include "library/core/qm_ascii_case.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/io/qm_ini_file.h"

namespace {

constexpr const char* kClassName = "TExportFrame";

// The name and extension of a path, after its last "/" or "\".
std::string_view CompleteFileName(std::string_view path) {
  const size_t separator = path.find_last_of("/\\");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

bool SameName(const char* first, const char* second) {
  return CompareNoCase(CompleteFileName(first), CompleteFileName(second)) == 0;
}

// Turns null into an empty name, so missing data and dictionary names compare as equal and are
// refused.
const char* Text(const char* text) {
  return text != nullptr ? text : "";
}

// The data file name, once the three names are known to be unique.
const char* CheckedDataFile(const char* dataFile, const char* dictionaryFile, const char* sasFile) {
  if (const char* error = GetExportNamesError(dataFile, dictionaryFile, sasFile); error != nullptr) {
    QmException::Throw(error, kClassName);
  }
  return dataFile;
}

}  // namespace

const char* GetExportNamesError(const char* dataFile, const char* dictionaryFile, const char* sasFile) {
  if (SameName(Text(dataFile), Text(dictionaryFile))) {
    return "ERROR:\n\nYou must use unique file names for the Data File and Dictionary File.";
  }
  if (*Text(sasFile) != '\0' && (SameName(sasFile, Text(dataFile)) || SameName(sasFile, Text(dictionaryFile)))) {
    return "ERROR:\n\nYou must use unique file names for the Data File and Dictionary File and for the SAS File.";
  }
  return nullptr;
}

// The initializers depend on the order of the members: own_ must exist before files_ binds to it,
// and the names must be stored before data_ and dictionary_ are added.
TExportFrame::TExportFrame(QmProgressInterface& progress, const TExportSettings& settings, const char* dataFile,
                           const char* dictionaryFile, const char* sasFile, QmFileReplacements* together) try
    : progress_(progress),
      settings_(settings),
      dataFile_(CheckedDataFile(Text(dataFile), Text(dictionaryFile), Text(sasFile))),
      dictionaryFile_(Text(dictionaryFile)),
      sasFile_(Text(sasFile)),
      own_(together == nullptr ? std::make_unique<QmFileReplacements>() : nullptr),
      files_(together == nullptr ? *own_ : *together),
      commits_(together == nullptr),
      data_(files_.Add(dataFile_.c_str())),
      dictionary_(files_.Add(dictionaryFile_.c_str())) {
  // One buffer serves three calls, which works because each result is copied into a string member
  // before the next call.
  char text[3];
  delimiter_ = settings.GetDelimiter(text);
  endLine_ = settings.GetEndLine(text);
  missing_ = settings.GetMissing(text);
  if (!sasFile_.empty()) {
    sas_ = &files_.Add(sasFile_.c_str());
  }
  output_ = std::make_unique<TExportOutput>(data_.GetStream(), settings.GetSaveAsGZip());
}
QM_TRAIL("Constructor", kClassName)

TExportFrame::~TExportFrame() = default;

bool TExportFrame::ShouldContinue() {
  going_ = going_ && progress_.ShouldContinue();
  return going_;
}

void TExportFrame::SetText(const char* text) {
  progress_.SetMessage(text, 0);
}

void TExportFrame::ShowProgress(int64_t counter, int64_t total) {
  // A total of 0 shows 100, and 1 of 3 shows 33. The clamp is needed because a caller's counter
  // can run past the total.
  const auto percent = static_cast<int32_t>(total > 0 ? std::clamp<int64_t>(counter * 100 / total, 0, 100) : 100);
  if (percent != shownPercent_) {
    shownPercent_ = percent;
    // The call stands before going_ so that it is made even after a stop; the other order would
    // skip it.
    going_ = progress_.SetPercentComplete(static_cast<int16_t>(percent)) && going_;
  }
}

void TExportFrame::WriteDictionary(QmIniFile& dictionary, const TSession& session) try {
  for (int32_t i = 0; i < dictionary.GetNumSections(); ++i) {
    dictionary.GetSection(i)->Write(dictionary_.GetStream());
  }
  if (sas_ != nullptr && ShouldContinue()) {
    WriteSasProgram(dictionary, sasFile_.c_str(), session, sas_->GetStream());
  }
}
QM_TRAIL("WriteDictionary()", kClassName)

bool TExportFrame::Finish() try {
  // Closing comes first so that the data file is complete before any commit, and it happens for a
  // stopped export as well.
  output_->Close();
  if (!going_) {
    return false;
  }
  // The answer is not looked at: from here on a stop no longer cancels the export.
  progress_.SetPercentComplete(100);
  if (commits_) {
    files_.CommitTogether();
  }
  return true;
}
QM_TRAIL("Finish()", kClassName)
