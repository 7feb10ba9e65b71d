#include "engine/calc/case_list_columns.h"

#include <string>

#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"

namespace {

constexpr const char* kClassName = "TCaseListColumns";

}  // namespace

std::vector<int32_t> GetListedFields(const QmFile& table) try {
  std::vector<int32_t> fields;
  for (int32_t i = 0; i < table.GetNumFields(); ++i) {
    if (std::string(table.FieldGetInfo(i).GetUserDefined().GetCString()) != "-1") {
      fields.push_back(i);
    }
  }
  return fields;
}
QM_TRAIL("GetListedFields()", kClassName)

TCaseListColumns GetCaseListColumns(const QmFile& table, const TSession& session) try {
  TCaseListColumns columns;
  columns.fields = GetListedFields(table);
  columns.variables.resize(static_cast<size_t>(table.GetNumFields()));
  const bool rate = session.GetSessionType() == TSession::kRate;
  for (int32_t i = 0; i < table.GetNumFields(); ++i) {
    const QmField& field = table.FieldGetInfo(i);
    const TSessionVar* variable = session.GetVariable(field.GetName().GetCString());
    if (variable == nullptr) {
      continue;
    }
    const TSessionVar* base =
        variable->GetOrigin() != TSessionVar::kBase ? session.GetVariable(variable->GetBaseName()) : variable;
    columns.variables[static_cast<size_t>(i)].Setup(field, variable, base, rate);
  }
  return columns;
}
QM_TRAIL("GetCaseListColumns()", kClassName)
