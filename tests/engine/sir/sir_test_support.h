// Helpers of the MP-SIR tests: a date from its parts, the text of the exception a call raises, and a small
// referent-rate table (Sex by Site, with counts and populations) written with the case-listing table writer.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/calc/case_list_table.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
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

using Formats = std::vector<std::pair<std::string, std::string>>;

inline TSessionVar Variable(const char* name, int32_t dimension, int32_t maxValue, int32_t type,
                            const Formats& formats) {
  TSessionVar variable(name, dimension, maxValue, type);
  variable.SetName(name);
  for (const auto& [label, value] : formats)
    variable.AddFormat(label.c_str(), value.c_str(), nullptr);
  return variable;
}

inline const Formats kSites = {{"Lung", "3"}, {"Colon", "5"}, {"Other", "6-7"}};

// The rate session of the table: Sex (Row) by Site (Column, the event base), crude rates, counts and populations.
inline TSession RateSession() {
  TSession session(statistic_codes::kCrudeRates);
  session.SetParameter(rate_parameters::kMpSirReferentRates, 1);
  session.SetSpecialString(special_strings::kMpSirEventVar, "Site");
  session.AddVariable(Variable("Sex", TSessionVar::kRow, 2, 0, {{"Male", "1"}, {"Female", "2"}}));
  session.AddVariable(Variable("Site", TSessionVar::kColumn, 9, TSessionVar::kMpSirEventBase, kSites));
  for (const char* stat : {"Stat/Rate", "Stat/Count", "Stat/Population"}) {
    session.AddVariable(Variable(stat, TSessionVar::kNotApplicable, 0, 0, {}));
  }
  return session;
}

// Writes the table; rows are (sex index, site index, count, population). False when it could not be created.
inline bool WriteRateTable(const std::string& path, TSession& rateSession,
                           const std::vector<std::array<int32_t, 4>>& rows) {
  TCaseListTable table(path.c_str());
  table.AddField(*rateSession.GetVariable("Sex"), true, false, false);
  table.AddField(*rateSession.GetVariable("Site"), true, false, false);
  table.AddField("Stat/Rate", 3, 1000, false);
  table.AddField("Stat/Count", 0, 0, false);
  table.AddField("Stat/Population", 0, 0, false);
  if (!table.CreateTableFile("Rates<|Rates are per 100,000", 8, true, &rateSession))
    return false;
  table.OpenForWriting();
  for (const auto& row : rows) {
    const double values[] = {double(row[0]), double(row[1]), row[3] != 0 ? 100000.0 * row[2] / row[3] : 0.0,
                             double(row[2]), double(row[3])};
    for (int16_t f = 0; f < 5; ++f)
      table.PutField(f, values[f], false);
    table.WriteRecord(false, false);
  }
  table.CloseForWriting();
  table.Close();
  return true;
}

}  // namespace sir_test
