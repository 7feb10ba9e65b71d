// Referent-rate tables: a case-listing table file with the rate session, read by the MP-SIR calculation for a fixed
// MP-SIR session (event variable "Site" with two of its three codes selected). A damaged table (a cell index below
// 0 or beyond the table, a variable without groups, a size beyond the limit) is refused with the library's
// exception. An accepted table answers every look-up: a value vector that GetHasValidRateEntry rejects gives -1 and
// no flag, any other a rate that is -1 (no row) or not negative, and an event group past the groups raises.
#include <filesystem>
#include <vector>

#include "engine/calc/calc_var.h"
#include "engine/session/session.h"
#include "engine/session/session_var.h"
#include "engine/session/special_strings.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/vell_file.h"
#include "engine/sir/mpsir_rates.h"
#include "fuzz/fuzz_target.h"
#include "library/core/qm_set.h"

namespace {

using orbalux_fuzz::Check;

TSession MPSIRSession(const std::filesystem::path& table) {
  TSession session(statistic_codes::kMpSir);
  TSessionVar event("Site", TSessionVar::kNotApplicable, 9, TSessionVar::kMpSirEvent);
  event.SetName("Site");
  event.AddFormat("Lung", "3", nullptr);
  event.AddFormat("Colon", "5", nullptr);
  event.AddFormat("Other", "6-7", nullptr);
  QmSet selected(3);
  selected.SelectRecord(1, true);
  selected.SelectRecord(2, true);
  event.SetEvents(&selected);
  session.AddVariable(event);
  session.SetSpecialString(special_strings::kMpSirEventVar, "Site");
  session.AddFile(TVellFile::kRate, table.c_str());
  return session;
}

}  // namespace

ORBALUX_FUZZ_TARGET(mpsir_rates) {
  const std::filesystem::path path = orbalux_fuzz::ScratchFolder() / "referent.vlm";
  orbalux_fuzz::WriteFile(path, input);
  TSession session = MPSIRSession(path);
  std::unique_ptr<MPSIRRates> rates;
  try {
    rates = std::make_unique<MPSIRRates>(session);
  } catch (const QmException&) {
    return;
  }
  const int16_t count = rates->GetNumVars();
  Check(count >= 1 && rates->GetNumRates() >= 1, "an accepted table has no cells");
  std::vector<int32_t> values(static_cast<size_t>(count), 0);
  // Each non-event variable in turn through values -1 .. rows, the others at 0; the event group 0 and past the end.
  for (int16_t k = 0; k + 1 < count; ++k) {
    const int64_t rows = rates->GetCalcVar(k).GetValueCount();
    for (int32_t value = -1; value <= rows && value < 4096; ++value) {
      values.assign(values.size(), 0);
      values[static_cast<size_t>(k)] = value;
      const bool valid = rates->GetHasValidRateEntry(values.data());
      double rate = 0;
      uint8_t flag = 9;
      rates->GetRate(values.data(), rate, flag);
      if (!valid) {
        Check(rate == -1.0 && flag == 0, "a rejected value vector gave a rate");
      } else {
        Check(rate == -1.0 || rate >= 0, "a rate is negative");
      }
    }
  }
  values.assign(values.size(), 0);
  values.back() = rates->GetNumRates() + 1;
  if (rates->GetHasValidRateEntry(values.data())) {
    double rate = 0;
    uint8_t flag = 0;
    Check(!orbalux_fuzz::Accepts([&] { rates->GetRate(values.data(), rate, flag); }),
          "a look-up past the cells was answered");
  }
}
