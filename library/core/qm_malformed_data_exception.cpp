/*
 * Builds the exception from a printf-style format and its arguments, and throws it with the given
 * type code and text.
 */
#include "library/core/qm_malformed_data_exception.h"

QmMalformedDataException::QmMalformedDataException(const char* format, int32_t fieldTypeCode, const char* text,
                                                   const char* className, va_list arguments)
    : fieldTypeCode_(fieldTypeCode), text_(text) {
  FormatErrorMessageV(format, arguments);
  SetClassName(className);
  SetLevel(0);
}

void QmMalformedDataException::ThrowFormatted(const char* format, int32_t fieldTypeCode, const char* text,
                                              const char* className, ...) {
  va_list arguments;
  va_start(arguments, className);
  QmMalformedDataException e(format, fieldTypeCode, text, className, arguments);
  // The constructor has already formatted the message, so the list can end before the throw leaves
  // the function.
  va_end(arguments);
  throw e;
}
