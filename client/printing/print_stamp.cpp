/*
 * Writes a date in English words, rejecting a month outside 1 to 12 with an exception.
 */
#include "client/printing/print_stamp.h"

#include "library/core/qm_exception.h"

namespace {

constexpr const char* kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};

}  // namespace

std::string FullDateText(const TPrintStamp& stamp) {
  // The check has to come before month - 1 indexes the twelve names; April, 4, reads entry 3.
  if (stamp.month < 1 || stamp.month > 12)
    throw QmException("Month %d out of range", "TPrintStamp", 0, stamp.month);
  return std::string(kMonthNames[stamp.month - 1]) + " " + std::to_string(stamp.day) + ", " +
         std::to_string(stamp.year);
}
