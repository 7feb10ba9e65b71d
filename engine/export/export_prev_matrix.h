// The export of a limited-duration prevalence result (a result window's Export command). Its pages are of three
// kinds, told by their descriptor flags: prevalence pages (0x40), the survival summary page (0x100) and the detailed
// survival pages of the cohorts (0x80, or neither). Every data record begins with its page's type, "0", "1" or "2"
// with numeric level codes and "Prevalence Page", "Summary Survival Page" or "Detailed Survival Page" otherwise, and
// with field names set each kind's header record comes just before its first page:
//  - prevalence pages: one record per row (hidden ones too) and column group, with the page, row and column levels
//    and the group's visible cells;
//  - the summary page: one record per row (hidden ones too), with the cohort levels and the visible cells;
//  - detailed pages: one record per interval row that holds something (a first cell of -1 marks a row past the end
//    of follow-up), with the cohort levels of the page, the interval number (row + 1) and the visible cells.
// The dictionary lists each kind's fields in a section of its own ("Prevalence Page Variables", "Summary Survival
// Page Variables", "Detailed Survival Page Variables"), which the SAS program reads by page type.
#pragma once

class QmFileReplacements;
class QmProgressInterface;
class TExportFrame;
class TExportSettings;
class TSession;
class VellMatrix3;

// Exports the prevalence matrix of the session. matrixFile is the matrix's own file name (stored in the dictionary
// only); flagsShown tells whether the result shows footnote symbols. Returns true when the export ran to its end,
// false when it was cancelled; then, as after an exception, every target is as it was. The matrix is not changed.
// With together, the new files are left in that set for its owner to put in place (export_frame.h).
bool ExportPrevMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                      const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                      const char* matrixFile, bool flagsShown, QmFileReplacements* together = nullptr);

// The writer that ExportPrevMatrix calls on its frame: dictionary, SAS program, header and data records.
bool CreatePrevExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                      bool flagsIncluded);
