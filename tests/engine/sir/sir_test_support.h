// Helpers of the MP-SIR tests: a date from its parts, and the text of the exception a call raises.
#pragma once

#include <cstdint>
#include <string>

#include "library/core/qm_exception.h"
#include "library/core/qm_timestamp.h"

namespace sir_test {

inline QmTimestamp Date(int year, int month, int day) {
  QmTimestamp date;
  date.SetYear(static_cast<uint16_t>(year));
  date.SetMonth(static_cast<uint16_t>(month));
  date.SetDay(static_cast<uint16_t>(day));
  return date;
}

// "raising class: message" of the exception the call raises, or "no failure".
template <typename Call>
std::string Failure(Call call) {
  try {
    call();
  } catch (const QmException& e) {
    return std::string(e.GetClassName()) + ": " + e.GetErrorMessage();
  }
  return "no failure";
}

}  // namespace sir_test
