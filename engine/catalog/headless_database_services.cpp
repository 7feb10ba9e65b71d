#include "engine/catalog/headless_database_services.h"

#include "engine/catalog/ob_database.h"
#include "engine/catalog/variable_flags.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_statement.h"

int32_t THeadlessDatabaseUI::Answer(int32_t otherwise) {
  if (answers.empty()) {
    return otherwise;
  }
  const int32_t answer = answers.front();
  answers.pop_front();
  return answer;
}

int32_t THeadlessDatabaseUI::ShowMessageBox(TWindow*, const char* text, const char* caption, TBoxButtons buttons,
                                            TBoxIcon icon) {
  shown.push_back({"message", caption, text, buttons, icon});
  return Answer(buttons == TBoxButtons::kYesNo ? kBoxNo : kBoxOk);
}

int32_t THeadlessDatabaseUI::ShowWarningRepeat(TWindow*, const char* caption, const char* text, const char*,
                                               int32_t setting, bool flag) {
  shown.push_back({"warning", caption, text, TBoxButtons::kOk, TBoxIcon::kExclamation, setting, flag});
  return Answer(kBoxOk);
}

int32_t THeadlessDatabaseUI::ShowRejectedVariables(TWindow*, TVarCounter&, const char* caption, bool firstFlag,
                                                   bool secondFlag) {
  shown.push_back({"rejected", caption, "", TBoxButtons::kOk, TBoxIcon::kExclamation, 0, firstFlag, secondFlag});
  return Answer(kBoxOk);
}

bool THeadlessStatementValidator::ValidateStatement(TObDatabase& database, const char* entered, const char* converted,
                                                    bool allowHidden, TValidatedStatement& result) {
  if (script) {
    return script(database, entered, converted, allowHidden, result);
  }
  result.message.Clear();
  try {
    QmSearchStatement statement(entered);
    for (int32_t i = 0; i < statement.GetNumLines(); ++i) {
      const char* name = statement.GetLine(i).GetFieldName();
      const QmField* field = database.GetFieldByName(name, false, false);
      if (field == nullptr || (!allowHidden && (field->GetFlags(false) & kFieldHidden) != 0)) {
        result.message = QmString("Error: Invalid field '") << name << "'";
        return false;
      }
    }
    result.statement = statement.GetSearchStatement();
    result.converted = converted != nullptr && converted[0] != '\0' ? converted : result.statement.GetCString();
    return true;
  } catch (const QmException& e) {
    result.message = QmString("Error: ") << e.GetErrorMessage();
    return false;
  }
}

bool THeadlessRateTableReader::OpenRateTable(const char* fileName, TSession& session, CBFFile& file) {
  return script ? script(fileName, session, file) : false;
}
