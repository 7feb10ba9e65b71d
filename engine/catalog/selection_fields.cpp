#include "engine/catalog/selection_fields.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_text.h"
#include "engine/session/session_var.h"
#include "library/formats/qm_format.h"
#include "library/search/qm_search_statement.h"

QmFormat GetGroupingsFormat(const TSessionVar& variable) {
  QmFormat groupings;
  for (int32_t i = 0; i < variable.GetNumFormats(); ++i) {
    QmString value;
    value << i;
    groupings.AddLine(value, variable.GetFormat(i)->GetLabel());
  }
  return groupings;
}

QmFormat GetMergedGroupingsFormat(TObDatabase& database, const TSessionVar& variable) try {
  const std::shared_ptr<QmFormat> registered = database.GetFormat(variable.GetName());
  return registered != nullptr ? *registered : GetGroupingsFormat(variable);
}
QM_TRAIL("GetMergedGroupingsFormat()", "")

QmVector<QmString>& CollectSelectionFields(QmVector<QmString>& fields, const QmFormat& format, int32_t lineIndex) try {
  fields.clear();
  const int32_t first = lineIndex < 0 ? 0 : lineIndex;
  const int32_t last = lineIndex < 0 ? format.GetNumLines() - 1 : lineIndex;
  for (int32_t i = first; i <= last; ++i) {
    QmString statement(format.GetLine(i).GetLabel());
    const int32_t tilde = statement.FindChar('~');
    if (tilde < 0) {
      continue;
    }
    statement.Remove(0, tilde + 1);
    statement.Replace("~", "\r\n", true);
    QmSearchStatement parsed(statement);
    for (int32_t line = 0; line < parsed.GetNumLines(); ++line) {
      const QmString name(parsed.GetLine(line).GetFieldName());
      if (std::find(fields.begin(), fields.end(), name) == fields.end()) {
        fields.push_back(name);
      }
    }
  }
  return fields;
}
QM_TRAIL("CollectSelectionFields()", "")

QmVector<QmString>& GetVariableFields(QmVector<QmString>& fields, const TSessionVar& variable,
                                      const QmFormat& format) try {
  if (variable.GetOrigin() == TSessionVar::kMerged) {
    return CollectSelectionFields(fields, format, -1);
  }
  fields.clear();
  fields.push_back(QmString(variable.GetBaseName()));
  return fields;
}
QM_TRAIL("GetVariableFields()", "")

QmVector<QmString>& GetVariableFields(QmVector<QmString>& fields, TObDatabase& database,
                                      const TSessionVar& variable) try {
  if (variable.GetOrigin() != TSessionVar::kMerged) {
    return GetVariableFields(fields, variable, QmFormat());
  }
  return GetVariableFields(fields, variable, GetMergedGroupingsFormat(database, variable));
}
QM_TRAIL("GetVariableFields()", "")

QmString GetVariableFieldsText(const TSessionVar& variable, const char* separator) try {
  QmString text;
  if (variable.GetOrigin() == TSessionVar::kMerged) {
    QmVector<QmString> fields;
    for (const QmString& field : CollectSelectionFields(fields, GetGroupingsFormat(variable), -1)) {
      if (!text.IsEmpty()) {
        text << separator;
      }
      text << field;
    }
  }
  if (text.IsEmpty()) {
    text = variable.GetBaseName();
  }
  return text;
}
QM_TRAIL("GetVariableFieldsText()", "")

std::vector<QmString> StatementVariables(const char* statement) {
  std::vector<QmString> names;
  for (const QmString& piece : SplitText(statement, '}')) {
    const int32_t brace = piece.FindChar('{');
    if (brace >= 0) {
      // A file name in front ("main.", "link.") ends at the last dot, as the search reads it.
      const std::string reference = piece.GetSubstring(brace + 1, -1).GetCString();
      const size_t dot = reference.rfind('.');
      names.emplace_back(dot == std::string::npos ? reference.c_str() : reference.substr(dot + 1).c_str());
    }
  }
  return names;
}
