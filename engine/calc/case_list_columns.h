// The columns of a case-listing table as its window shows them: the listed fields (those whose UserDefined text is
// not "-1"; the others are for sorting only) in field order, and one display converter per field of the table, set
// up from the session variable of the field's name and that variable's base variable; and the text of a field of a
// record as the window shows it, which the window, the export and run-session's page all show.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/calc/case_list_var.h"

class QmFile;
class QmFileRecord;
class QmString;
class TSession;

struct TCaseListColumns {
  // The listed field numbers, in field order.
  std::vector<int32_t> fields;
  // One converter per field of the table, indexed by field number; a field that names no session variable keeps a
  // converter without one (GetVariable() is null).
  std::vector<TCaseListVar> variables;
};

// The listed field numbers of a table, in field order.
std::vector<int32_t> GetListedFields(const QmFile& table);
TCaseListColumns GetCaseListColumns(const QmFile& table, const TSession& session);

// The text of field number field of the record (a record of table): its converter's display text when the field names
// a session variable (converters indexed by field number, as TCaseListColumns holds them), else the field's own
// formatting, its plain value when it is shown unformatted; a Number field holding the table's blank shows "." either
// way. Also returned.
const char* ShownFieldText(const QmFile& table, std::span<const TCaseListVar> converters, int32_t field,
                           const QmFileRecord& record, QmString& text);
