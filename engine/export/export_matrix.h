// The export of a rate or frequency result (a result window's Export command): the data file, one record per
// visible row and column group of every page (or, keeping the matrix's columns, one per visible row with a field per
// visible column), its dictionary and, when named, the SAS program that reads it.
#pragma once

#include "engine/export/column_name_set.h"

class QmFileReplacements;
class QmProgressInterface;
class TExportFrame;
class TExportSettings;
class TSession;
class VellMatrix3;

// Exports the matrix of the session. matrixFile is the matrix's own file name (stored in the dictionary only);
// flagsShown tells whether the result shows footnote symbols; columnNames is the column-name set of the layout that
// keeps the matrix's columns (the settings' column variables), which that layout needs. Returns true when the export
// ran to its end, false when it was cancelled; then, as after an exception, every target is as it was.
// With together, the new files are left in that set for its owner to put in place (export_frame.h).
bool ExportMatrix(QmProgressInterface& progress, VellMatrix3& matrix, const TExportSettings& settings,
                  const TSession& session, const char* dataFile, const char* dictionaryFile, const char* sasFile,
                  const char* matrixFile, bool flagsShown, const TColumnNameSet* columnNames,
                  QmFileReplacements* together = nullptr);

// The writer that ExportMatrix calls on its frame: dictionary, SAS program, header and data records.
bool CreateExport(TExportFrame& frame, VellMatrix3& matrix, const TSession& session, const char* matrixFile,
                  bool flagsIncluded, const TColumnNameSet* columnNames);
