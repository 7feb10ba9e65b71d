// The result windows of survival (TMDISurvivalMatrix), MP-SIR (TMDISIRMatrix) and limited-duration prevalence
// (TMDIPrevMatrix) sessions. Their matrices hold pages of several kinds with footnotes of their own, which the
// footnote line follows page by page; each keeps a table of the statistic columns its matrix holds and shows, and
// exports through its kind's exporter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/results/mdi_matrix.h"

// What the three kinds share: the display table and the page's own footnotes.
class TMDIPageKindMatrix : public TMDIMatrix {
 public:
  // Each entry 0 (the matrix has no column of the slot's kind), 1 (all of them hidden) or 2 (some shown).
  std::vector<int32_t>& DisplayTable() { return display_; }
  // The footnote text of the page's own descriptor (negative: the current page).
  std::string GetInformation(int32_t page) override;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  TMDIPageKindMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                     const std::string& fileName, size_t entries);

  void SetupHeaderFooter() override { SetupPageFootnotes(); }
  // The entries of slots first.. from the column-label bits on page (nothing when page is negative).
  void FillDisplayTable(size_t first, const std::vector<uint32_t>& bits, int32_t page);
  // The kind's help topic, for the help command and the window's help request.
  virtual const char* HelpTopic() const = 0;
  // Runs the kind's options dialog and applies what it changed.
  virtual void CmOptions() = 0;
  // On the first page of the kind: each column label carrying a bit of the slots is shown, and hidden again when
  // that slot's entry is 1 (each matching slot in turn).
  void ApplyColumnSlots(int32_t page, const std::vector<uint32_t>& bits);
  void EvHelp(const THelpInfo& info) override;

  std::vector<int32_t> display_;

 private:
  void CmHelp();
  void CmOptionsCommand() { CmOptions(); }
};

class TMDISurvivalMatrix : public TMDIPageKindMatrix {
 public:
  static constexpr int kIcon = 2150;
  static constexpr size_t kEntries = 21;

  TMDISurvivalMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                     const std::string& fileName);
  const char* GetClassName() const override { return "TMDISurvivalMatrix"; }

 protected:
  int32_t NextWindowNumber() override;
  std::string GetFileFilter() const override { return "Survival Matrix Files (*.vsm)|*.vsm|"; }
  std::string GetDefaultExtension() const override { return "vsm"; }
  bool Export(const TExportSettings& settings, const TMatrixExportRequest& request) override;
  const char* HelpTopic() const override { return "Survival_Results_Matrix"; }
  void CmOptions() override;

 private:
  void ApplyRowOption();
  void ApplyStatistics();
};

class TMDISIRMatrix : public TMDIPageKindMatrix {
 public:
  static constexpr int kIcon = 2450;
  static constexpr size_t kEntries = 12;

  TMDISIRMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                const std::string& fileName);
  const char* GetClassName() const override { return "TMDISIRMatrix"; }

 protected:
  int32_t NextWindowNumber() override;
  std::string GetFileFilter() const override { return "MP-SIR Matrix Files (*.vmm)|*.vmm|"; }
  std::string GetDefaultExtension() const override { return "vmm"; }
  bool Export(const TExportSettings& settings, const TMatrixExportRequest& request) override;
  const char* HelpTopic() const override { return "MP-SIR_Results_Matrix"; }
  void CmOptions() override;
};

class TMDIPrevMatrix : public TMDIPageKindMatrix {
 public:
  static constexpr int kIcon = 2550;
  static constexpr size_t kEntries = 22;

  TMDIPrevMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                 const std::string& fileName);
  const char* GetClassName() const override { return "TMDIPrevMatrix"; }

 protected:
  int32_t NextWindowNumber() override;
  std::string GetFileFilter() const override { return "Limited-Duration Prevalence Matrix Files (*.vpm)|*.vpm|"; }
  std::string GetDefaultExtension() const override { return "vpm"; }
  bool Export(const TExportSettings& settings, const TMatrixExportRequest& request) override;
  const char* HelpTopic() const override { return "LD_Prevalence_Results_Matrix"; }
  void CmOptions() override;
};
