// The columns of a case-listing table as its window shows them: the listed fields (those whose UserDefined text is
// not "-1"; the others are for sorting only) in field order, and one display converter per field of the table, set
// up from the session variable of the field's name and that variable's base variable.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/calc/case_list_var.h"

class QmFile;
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
