// The export of a survival result: one data file holding the records of every page, each record opened by its
// page's kind (surv_export_layout.h), a header record before the first page of each kind when field names are
// wanted, then the dictionary (surv_dict.h) and, when named, the SAS program that reads the data file.
//
// Life and period life pages: a record per row with cases (a row whose number alive at the start is 0 is left out;
// the result's own row flags are neither read nor changed), with the page's levels, the interval and the statistic
// columns. Summary pages: a record per visible row and column group, or in the cumulative layout (interval dimension
// 3) a record per summary interval. Z-test pages: a record per visible cell.
#pragma once

class QmFileReplacements;
class QmProgressInterface;
class TExportFrame;
class TExportSettings;
class TSession;
class VellMatrix3;

// Exports the survival matrix of the session; matrixFile is the matrix's own file name (for the dictionary), and
// flagsShown tells whether the result shows footnote symbols. Returns true when the export ran to its end, false
// when it was cancelled; then, as after an exception, every target is as it was.
// With together, the new files are left in that set for its owner to put in place (export_frame.h).
bool ExportSurvMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                      const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                      const char* matrixFile, bool flagsShown, QmFileReplacements* together = nullptr);

// The writer that ExportSurvMatrix calls on its frame.
bool CreateSurvExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                      bool flagsIncluded);
