// TMDIIncidenceMatrix: the result window of rate and frequency sessions. Besides the base window's commands it
// keeps the table of the statistic columns the matrix holds and shows, and exports with the rate and frequency
// exporter (the column names dialog first when the export keeps the matrix's columns).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "client/results/mdi_matrix.h"

class TMDIIncidenceMatrix : public TMDIMatrix {
 public:
  // The statistic column kinds, by slot, as column-label bits.
  static constexpr std::array<uint32_t, 10> kStatisticBits = {0x40,  0x80,   0x100,  0x200,   0x400,
                                                              0x800, 0x4000, 0x8000, 0x10000, 0x20000};
  static constexpr int kRateIcon = 2100;
  static constexpr int kFrequencyIcon = 2350;

  TMDIIncidenceMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                      const std::string& fileName);

  const char* GetClassName() const override { return "TMDIIncidenceMatrix"; }
  // Each entry 0 (the matrix has no column of the slot's kind), 1 (all of them hidden) or 2 (some shown).
  std::array<int32_t, 10>& DisplayTable() { return display_; }
  // The statistics shown as columns: 2 for the slots 2 and 8 (a value and its interval), 1 for the others.
  int GetNumStatistics() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  int32_t NextWindowNumber() override;
  void SetupHeaderFooter() override;
  std::string GetFileFilter() const override;
  std::string GetDefaultExtension() const override;
  bool Export(const TExportSettings& settings, const TMatrixExportRequest& request) override;
  void SetupWindow() override;
  void EvHelp(const THelpInfo& info) override;

 private:
  bool IsFrequency() const { return Session().GetSessionType() == TSession::kFrequency; }
  void CmHelp();
  void CmOptions();
  // Order (5221 columns, 5222 rows; 5250 columns when some column is selected, else rows).
  void CmOrder(uint32_t id);
  void CeOrder(TCommandEnabler& enabler);
  // The rate result as an MP-SIR referent-rate table in a data location (5217), for rate sessions made for it.
  void CmExportReferentRates();
  void CeExportReferentRates(TCommandEnabler& enabler);
  // After the table was written: the location joins the catalogue and the preferences, and the open MP-SIR
  // session windows hear of the table.
  void AnnounceReferentRates(const std::string& folder, int32_t id);
  bool OrdersColumns(uint32_t id) const;
  // The levels the Order dialog lists: for columns without the statistics level when there are several statistics.
  int OrderLevels(bool columns) const;
  // The rows and columns the options ask to hide.
  void ApplyOptions(bool statisticsChanged);

  std::array<int32_t, 10> display_{};
};
