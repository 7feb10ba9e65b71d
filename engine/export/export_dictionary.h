// The dictionary of an export: an ini text (CR LF line ends) that names the data file and the result it came from,
// records the session's kind and options and the export settings, lists the data file's fields in order and, when
// level codes are exported as numbers, gives the label of every code. The SAS program (sas_program.h) is derived
// from it alone. Sections are written in the order they were first asked for; a key set to an empty value writes no
// line, and a section without lines is not written.
//
// Variable keys, numbered from 1 in field order: "Var<n>Name", "Var<n>Base" (the database fields a variable is built
// from, when its name is not its base name and it is not calculated), "Var<n>Dimension" ("Row", "Column", "Page")
// and, for case listings, "Var<n>DisplayType" ("Unformatted", "Converted", "Formatted").
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class QmFile;
class QmIniFile;
class QmIniSection;
class TCaseListVar;
class TExportSettings;
class TFormatArray;
class TSession;
class TSessionVar;
class VellMatrix2;
class VellMatrix3;

// [System]: "Output filename", "Matrix filename", "Database name" and "Title<n>" for each non-empty title line
// of the session, numbered over those lines only.
void OutputSystemSection(QmIniFile& dictionary, const TSession& session, const char* dataFile, const char* matrixFile);
// [Session Options]: "Type" (the session kind's name) and, unless typeOnly, the options of the session's kind.
void OutputSessionOptions(QmIniFile& dictionary, const TSession& session, bool typeOnly);
// [Session Options] of a survival result: "Type", then the statistic ("Statistic" only for the codes 5, 6, 7, 9 and
// 10), the method, the date and vital status fields, the dates, the intervals (or the period years), how rates are
// shown, the special intervals and the Z-test interval.
void OutputSurvivalSessionOptions(QmIniFile& dictionary, const TSession& session);
// The export settings' keys; "Flags included" only when suppressFlagsKey is clear. The delimiter and the missing
// character are named as the data file has them (a stored code outside the choices: a tab, a blank).
void OutputExpOptions(QmIniSection& section, const TExportSettings& settings, bool flagsIncluded,
                      bool suppressFlagsKey);

// The keys of variable number `number`. Case-listing mode (the session is a case listing, or neither formats nor a
// page are given): the variable is the session's variable at `index`, and its display type follows the field's
// user flags (0x100000 unformatted, 0x200000 converted). Otherwise the name is that of format `index`, or with a page
// and dimension 0 or 1 the text of string `index` of its row-levels or column-levels label, and the session variable
// of that name is described; a name that names no session variable raises.
void OutputFieldName(QmIniSection& section, const TFormatArray* formats, int32_t index, const TSession& session,
                     int32_t number, int32_t dimension, uint32_t fieldFlags, const VellMatrix2* page);
// The keys of every format of the array (none without formats), or, with a table, of every listed field: those of
// the session variable it names, or of a field that names none its name and display type; counter is the next
// variable number.
void OutputFieldNames(QmIniSection& section, const TFormatArray* formats, const TSession& session, int32_t& counter,
                      int32_t dimension, const QmFile* table, std::span<const int32_t> fields, const VellMatrix2* page);
// "Var<n>Name" = name when a visible column of the page carries the mask; with a field-name list, the delimiter and
// the name between double quotes are also appended to it.
void OutputStatVarName(QmIniSection& section, VellMatrix3& matrix, uint32_t mask, const std::string& name,
                       int32_t& counter, int32_t page, std::string* fieldNames, const std::string& delimiter);
// The "[Format=<name>]" sections. Matrix exports (no table): one per format of the array, a line per format line
// (the label cut before "~" for a merged variable; an empty label writes none). Case listings: one per listed field
// shown unformatted that has no display filter and names a session variable, from its case-listing variable
// (variables indexed by field number).
void OutputFormats(QmIniFile& dictionary, const TFormatArray* formats, const TSession& session, const QmFile* table,
                   std::span<const TCaseListVar> variables, std::span<const int32_t> fields);
// The interval codes of a survival page: numbered, key i + 1 and the row's first string; unnumbered, key the first
// string trimmed and value the second string (when the first row has one, else the key), rows without a key skipped.
void OutputIntervalFormat(QmIniSection& section, VellMatrix3& matrix, int32_t page, bool numbered);

// The session variable of that name; a name that names none raises "The export names a variable that is not in the
// session: <name>", or, when it is the cut level name of a variable whose name is too long for a result's levels,
// that the variable cannot be exported.
const TSessionVar& GetExportVariable(const TSession& session, const char* name);
