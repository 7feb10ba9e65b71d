#include "engine/catalog/headless_database_services.h"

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

bool THeadlessRateTableReader::OpenRateTable(const char* fileName, TSession& session, CBFFile& file) {
  return script ? script(fileName, session, file) : false;
}
