// The export of an MP-SIR result (a result window's Export command). Its pages are observed/expected pages (0x40)
// or frequency pages (0x80). Every data record begins with its page's type, "0" or "1" with numeric level codes and
// "MPSir OE Page" or "MPSir Frequency Page" otherwise; one record per row (hidden ones too) and column group, with
// the page, row and column levels and the group's visible cells. With field names set the header record of page 0's
// kind comes first. The dictionary lists the fields in "MPSir O/E Page Variables" or "MPSir Frequency Page
// Variables", which the SAS program reads by page type.
#pragma once

class QmFileReplacements;
class QmProgressInterface;
class TExportFrame;
class TExportSettings;
class TSession;
class VellMatrix3;

// Exports the MP-SIR matrix of the session. matrixFile is the matrix's own file name (stored in the dictionary
// only); flagsShown tells whether the result shows footnote symbols. Returns true when the export ran to its end,
// false when it was cancelled; then, as after an exception, every target is as it was. The matrix is not changed.
// With together, the new files are left in that set for its owner to put in place (export_frame.h).
bool ExportSIRMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                     const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                     const char* matrixFile, bool flagsShown, QmFileReplacements* together = nullptr);

// The writer that ExportSIRMatrix calls on its frame: dictionary, SAS program, header and data records.
bool CreateSIRExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                     bool flagsIncluded);
