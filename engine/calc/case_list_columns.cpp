/*
 * Matches the fields of a listing table to the session's variables and turns a record's field into
 * display text. GetCaseListColumns takes the listed fields from GetListedFields and sets up
 * converters by looking fields up by name in the session. ShownFieldText then uses a field's
 * converter if it has a variable, and otherwise formats the value from the record.
 */
#include "engine/calc/case_list_columns.h"

#include <string>

#include "engine/calc/case_list_table.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "library/core/qm_exception.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"

namespace {

constexpr const char* kClassName = "TCaseListColumns";
// Room for a field's own formatted text.
constexpr uint32_t kFieldTextSize = 512;

}  // namespace

std::vector<int32_t> GetListedFields(const QmFile& table) try {
  std::vector<int32_t> fields;
  for (int32_t i = 0; i < table.GetNumFields(); ++i) {
    // Just the exact text "-1" hides a field: an empty text or a position such as "3" lists it.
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
  // Sized by all fields, hidden ones included, so that a field number is directly the index.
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

const char* ShownFieldText(const QmFile& table, std::span<const TCaseListVar> converters, int32_t field,
                           const QmFileRecord& record, QmString& text) try {
  const auto index = static_cast<size_t>(field);
  // The size check lets a caller pass fewer converters, or none: such fields take their own
  // formatting below.
  if (index < converters.size() && converters[index].GetVariable() != nullptr) {
    return converters[index].GetValueText(record, text);
  }
  const QmField& info = table.FieldGetInfo(field);
  const auto number = static_cast<uint16_t>(field);
  if (info.GetType() == 'N' && record.GetLong(number) == TCaseListTable::kMissingCode) {
    text = ".";
    return text.GetCString();
  }
  // GetField ends its text within the size it is given; the last byte ends it in any case.
  char buffer[kFieldTextSize + 1];
  buffer[kFieldTextSize] = '\0';
  record.GetField(number, buffer, kFieldTextSize, (info.GetFlags(true) & TCaseListVar::kPlainNumberFlag) == 0);
  text = buffer;
  // The pointer comes from text, so the caller must keep text alive and unchanged while using it.
  return text.GetCString();
}
QM_TRAIL("ShownFieldText()", kClassName)
