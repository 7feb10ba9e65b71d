// The database fields that the selection statements of a merged variable use. A merged variable's groupings keep
// their statements in their labels: the group's name, "~", then the statement's lines joined by "~".
#pragma once

#include <cstdint>
#include <vector>

#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"
#include "library/formats/qm_format.h"

class TObDatabase;
class TSessionVar;

// A variable's groupings as a value format: one line per grouping, its index as the value and its label.
QmFormat GetGroupingsFormat(const TSessionVar& variable);

// The groupings whose statements name a merged variable's fields: the database's format of the variable, which the
// session dialog's pages register, or, when the database has none (a session file run outside the program), the
// variable's own groupings (GetGroupingsFormat).
QmFormat GetMergedGroupingsFormat(TObDatabase& database, const TSessionVar& variable);

// Empties fields, then collects the distinct field names (exact comparison, in order of first appearance) of the
// statements kept after the first "~" of the labels of the format's lines (of line lineIndex, or of all with -1).
// A statement that does not parse raises the parser's exception.
QmVector<QmString>& CollectSelectionFields(QmVector<QmString>& fields, const QmFormat& format, int32_t lineIndex);

// Empties fields, then for a merged variable collects the fields of the statements of every line of format (as
// CollectSelectionFields); for any other variable the one field is its base name.
QmVector<QmString>& GetVariableFields(QmVector<QmString>& fields, const TSessionVar& variable, const QmFormat& format);
// GetVariableFields with a merged variable's groupings as GetMergedGroupingsFormat finds them.
QmVector<QmString>& GetVariableFields(QmVector<QmString>& fields, TObDatabase& database, const TSessionVar& variable);

// For a merged variable the fields its groupings' statements use, joined by separator; when that is empty (any
// other variable, or no field found), the variable's base name.
QmString GetVariableFieldsText(const TSessionVar& variable, const char* separator);

// The variable names of a statement: in each piece before a "}", the text after its first "{", without the file
// name that ends at its last dot ("{main.Sex}" names "Sex").
std::vector<QmString> StatementVariables(const char* statement);
