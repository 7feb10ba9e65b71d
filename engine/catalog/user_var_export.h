// The export of user-defined variables into a variable-definition file (".fmx"), the layout of a database's
// user-format file: for every format of the chosen dictionary, in its order, the variable's definition lines
// ("Field Links", "Variable Descriptions", "Add Other", "Survival Cause of Death", "Age at Prevalence",
// "Categories"; a merged variable's "MergedVar=<name>" section before its link), the sections appearing in the
// order of their first use; then "FormatDataType", "FormatEditableByUser", "FormatCaseSensitivity" and one
// "Format=<name>" section per variable. Sections without lines are left out; lines end in CR LF.
//
// The file is written whole beside its target and renamed over it at the end, so that a failure or a stop leaves
// the old file (or none) in place, never a partial one. GUI thread only, as the opened database.
#pragma once

#include <cstdint>
#include <functional>

class QmFormatDict;
class TObDatabase;

// Before each variable: its index and the number of variables; false stops the export.
using TExportProgress = std::function<bool(int32_t index, int32_t count)>;

// Writes the variables of the dictionary's formats (each a variable of the database) into the file. Returns false
// when the progress stopped it (the file is then as it was); a library exception leaves the file as it was too.
bool ExportUserVariables(TObDatabase& database, QmFormatDict& formats, const char* fileName,
                         const TExportProgress& progress);
