// The export of a rate result as an MP-SIR referent-rate table: a case-listing table file, in a folder of its own,
// holding the rate session (its event variable typed MPSIR Event Base) and one record per column group of every row
// and page, hidden ones included: the level index of every page, row and column variable, then "Stat/Rate" (to the
// thousandth), "Stat/Count" and "Stat/Population". The records are sorted by the event variable, then by the other
// variables in session order.
#pragma once

#include <functional>

class QmProgressInterface;
class TSession;
class VellMatrix3;

inline constexpr const char* kMPSIRRatesCaption = "Export MP-SIR Rates";
inline constexpr const char* kMPSIRRatesMessageCaption = "MP-SIR Rate Export";
inline constexpr const char* kInvalidMPSIRRatesMessage =
    "Invalid rate(s) encountered (non-zero count with zero population).  Export canceled.";

// Shows a message (text, caption) to the user: the result window's information box, or a line of a command.
using TExportMessage = std::function<void(const char* text, const char* caption)>;

// Writes the table file tableName into its folder, which must not exist yet. The session must be a rate session
// with rate_parameters::kMpSirReferentRates set whose matrix groups hold the rate, the count and the population; it is
// left as it is (the table gets a copy). Returns true when the table was written; false when the progress cancelled it
// or a non-zero count over a zero population stopped it (after showing kInvalidMPSIRRatesMessage); then, as after an
// exception, neither the table nor its folder remains.
bool ExportMPSIRRates(QmProgressInterface& progress, const TExportMessage& showMessage, VellMatrix3& matrix,
                      const TSession& session, const char* tableName);
