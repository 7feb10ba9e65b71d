// THiddenFieldsScope: hides the database's variables that carry a flag of the mask or are named by the key list
// (TObDatabase::HideFieldsSaved) for the life of the scope, and puts every variable's hidden mark back as it was
// when the scope ends, however it ends. The statement editor and the variable choosers run inside one.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/catalog/ob_database.h"

class THiddenFieldsScope {
 public:
  THiddenFieldsScope(TObDatabase& database, const char* keyList, uint32_t mask) : database_(database) {
    database_.HideFieldsSaved(saved_, mask, keyList, false);
  }
  ~THiddenFieldsScope() { database_.RestoreHiddenFields(saved_, false); }
  THiddenFieldsScope(const THiddenFieldsScope&) = delete;
  THiddenFieldsScope& operator=(const THiddenFieldsScope&) = delete;

 private:
  TObDatabase& database_;
  std::vector<bool> saved_;
};
