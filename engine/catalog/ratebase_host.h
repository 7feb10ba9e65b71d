// What a referent-rate base asks of the opened database that owns it: formats and the keys of the database's
// section. The database implements it, so that the two headers need not include each other.
#pragma once

#include <memory>

#include "library/core/qm_string.h"

class QmFormat;

class TRatebaseHost {
 public:
  virtual ~TRatebaseHost() = default;
  // The database's format of that name, or null.
  virtual std::shared_ptr<QmFormat> GetFormat(const char* name) = 0;
  // The value of a key of the database's section; with required an empty value raises.
  virtual QmString GetDatabaseKey(const char* key, bool required) = 0;
};
