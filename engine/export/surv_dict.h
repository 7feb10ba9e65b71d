// The dictionary of a survival export (export_dictionary.h for the common sections): [System], [Session Options]
// with the survival settings, [Export Options], a variables section per page kind that names the fields of its
// records in order ([Period Summary Page Variables], [Summary Page Variables], [Period Life Page Variables],
// [Life Page Variables], [Z-Statistics Page Variables]), and with the numeric variable format the labels of the page
// type codes, of the session's variables and of the survival's own levels.
#pragma once

class QmIniFile;
class TExportSettings;
class TSession;
class VellMatrix3;

namespace surv_export {
class TSurvExportLayout;
}  // namespace surv_export

// Fills the dictionary of the export of matrix into the data file dataFile.
bool SurvDict(QmIniFile& dictionary, VellMatrix3& matrix, const TSession& session, const char* dataFile,
              const char* matrixFile, bool flagsIncluded, const TExportSettings& settings,
              const surv_export::TSurvExportLayout& layout);
