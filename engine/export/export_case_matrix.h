// The export of a case listing (the table window's Export command): one data record per record of the table, one
// field per column the window shows, in its order, with the values as the window shows them; its dictionary and,
// when named, the SAS program that reads it.
#pragma once

#include <cstdint>
#include <span>

class QmFile;
class QmFileReplacements;
class QmProgressInterface;
class TCaseListVar;
class TExportFrame;
class TExportSettings;
class TSession;

// Exports the table (a handle of its own on the window's table). fields: the shown columns' field numbers in display
// order; variables: the window's converters, indexed by field number (case_list_columns.h), a field without one
// (it names no session variable) shown by its own formatting as the window shows it; tableFile: the table's
// own file name, stored in the dictionary only. The numeric variable format, which the export box never offers a
// listing, is written, and named in the dictionary, as labels. The table is left at its first record. Returns true when
// the export ran to its end, false when it was cancelled; then, as after an exception, every target is as it was. With
// together, the new files are left in that set for its owner to put in place (export_frame.h).
bool ExportCaseMatrix(QmProgressInterface& progress, QmFile& table, const TExportSettings& settings,
                      const TSession& session, std::span<const int32_t> fields, std::span<const TCaseListVar> variables,
                      const char* dataFile, const char* dictionaryFile, const char* sasFile, const char* tableFile,
                      QmFileReplacements* together = nullptr);

// The writer that ExportCaseMatrix calls on its frame.
bool CreateCaseExport(TExportFrame& frame, QmFile& table, const TSession& session, std::span<const int32_t> fields,
                      std::span<const TCaseListVar> variables, const char* tableFile);
