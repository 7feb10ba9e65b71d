// QmMalformedDataException: text that cannot be turned into a value of a field type. It carries the field-type
// letter of the target ('I', 'W', 'S', 'U', 'N', 'L', 'D' ...) and the offending text.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"

class QmMalformedDataException : public virtual QmException {
 public:
  QmMalformedDataException(const char* format, int32_t fieldTypeCode, const char* text, const char* className,
                           va_list arguments);

  int32_t GetFieldTypeCode() const noexcept { return fieldTypeCode_; }
  const QmString& GetMalformedText() const noexcept { return text_; }

  // Raises a QmMalformedDataException (level 0) with the formatted message.
  [[noreturn]] static void ThrowFormatted(const char* format, int32_t fieldTypeCode, const char* text,
                                          const char* className, ...) QM_PRINTF_FORMAT(1, 5);

 private:
  int32_t fieldTypeCode_ = 0;
  QmString text_;
};
