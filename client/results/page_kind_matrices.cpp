#include "client/results/page_kind_matrices.h"

#include "client/results/matrix_exporters.h"
#include "client/shell/help_topics.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"

namespace {

int32_t survivalWindows = 0;
int32_t sirWindows = 0;
int32_t prevalenceWindows = 0;

// Page reading open while the display table is filled, when the matrix has a file and it was not open yet.
class TPageReading {
 public:
  explicit TPageReading(VellMatrix3& matrix)
      : matrix_(matrix), opened_(*matrix.GetFileName() != '\0' && matrix.OpenForRead()) {}
  ~TPageReading() {
    if (opened_) {
      matrix_.CloseForRead();
    }
  }
  TPageReading(const TPageReading&) = delete;
  TPageReading& operator=(const TPageReading&) = delete;

 private:
  VellMatrix3& matrix_;
  bool opened_;
};

// Session parameter 28: an MP-SIR session of event counts only.
constexpr int32_t kSirCountsOnly = 28;

}  // namespace

TMDIPageKindMatrix::TMDIPageKindMatrix(TMDIClient& parent, const TSession& session,
                                       std::unique_ptr<VellMatrix3> matrix, const std::string& fileName,
                                       size_t entries)
    : TMDIMatrix(parent, session, std::move(matrix), fileName), display_(entries, 0) {}

const TResponseTable& TMDIPageKindMatrix::Table() {
  using W = TMDIPageKindMatrix;
  static const TResponseTableFor<W> table(TMDIMatrix::Table(), {Command(kContextHelp, &W::CmHelp)});
  return table;
}

std::string TMDIPageKindMatrix::GetInformation(int32_t page) {
  return Matrix().GetPage(page < 0 ? GetCurrentPage() : page)->GetFootnote();
}

void TMDIPageKindMatrix::FillDisplayTable(size_t first, const std::vector<uint32_t>& bits, int32_t page) {
  if (page < 0) {
    return;
  }
  for (size_t i = 0; i < bits.size(); ++i) {
    display_[first + i] = GetLabelFlagState(bits[i], page);
  }
}

void TMDIPageKindMatrix::CmHelp() {
  ShowHelpTopic(this, HelpTopic());
}

void TMDIPageKindMatrix::EvHelp(const THelpInfo&) {
  CmHelp();
}

TMDISurvivalMatrix::TMDISurvivalMatrix(TMDIClient& parent, const TSession& session,
                                       std::unique_ptr<VellMatrix3> matrix, const std::string& fileName)
    : TMDIPageKindMatrix(parent, session, std::move(matrix), fileName, kEntries) {
  SetIcon(kIcon);
  if (Matrix().GetNumPages() == 0) {
    return;
  }
  TPageReading reading(Matrix());
  const int32_t life = Matrix().FindPageWithFlag(0x40 | 0x200);
  FillDisplayTable(0, {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x10000, 0x20000, 0x80000}, life);
  FillDisplayTable(19, {0x200000, 0x400000}, life);
  FillDisplayTable(11, {0x80000000, 0x1000000, 0x2000000, 0x4000000, 0x8000000, 0x10000000, 0x20000000, 0x40000000},
                   0);
  if (life >= 0) {
    for (const uint32_t bit : {0x4000u, 0x8000u, 0x40000u, 0x100000u}) {
      if (GetLabelFlagState(bit, life) == 2) {
        display_[19] = 2;
      }
    }
  }
}

int32_t TMDISurvivalMatrix::NextWindowNumber() {
  return ++survivalWindows;
}

bool TMDISurvivalMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  return RunExport([&](QmProgressInterface& progress) {
    return GetMatrixExporters().ExportSurvMatrix(progress, Matrix(), settings, Session(), request);
  });
}

TMDISIRMatrix::TMDISIRMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                             const std::string& fileName)
    : TMDIPageKindMatrix(parent, session, std::move(matrix), fileName, kEntries) {
  SetIcon(kIcon);
  if (Matrix().GetNumPages() == 0) {
    return;
  }
  if (Session().GetParameter(kSirCountsOnly) != 0) {
    FillDisplayTable(0, {0x40, 0x80, 0x100}, 0);
  } else {
    FillDisplayTable(0, {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000},
                     0);
  }
}

const char* TMDISIRMatrix::OptionsTemplate() const {
  return Session().GetParameter(kSirCountsOnly) != 0 ? "MatrixSIRFreqOptionsBox" : "MatrixSIROptionsBox";
}

int32_t TMDISIRMatrix::NextWindowNumber() {
  return ++sirWindows;
}

bool TMDISIRMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  return RunExport([&](QmProgressInterface& progress) {
    return GetMatrixExporters().ExportSIRMatrix(progress, Matrix(), settings, Session(), request);
  });
}

TMDIPrevMatrix::TMDIPrevMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                               const std::string& fileName)
    : TMDIPageKindMatrix(parent, session, std::move(matrix), fileName, kEntries) {
  SetIcon(kIcon);
  if (Matrix().GetNumPages() == 0) {
    return;
  }
  TPageReading reading(Matrix());
  FillDisplayTable(0, {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000, 0x8000, 0x10000},
                   Matrix().FindPageWithFlag(0x40));
  FillDisplayTable(11,
                   {0x20000, 0x80000, 0x40000, 0x100000, 0x200000, 0x400000, 0x800000, 0x4000000, 0x8000000,
                    0x10000000, 0x20000000},
                   Matrix().FindPageWithFlag(0x80));
}

int32_t TMDIPrevMatrix::NextWindowNumber() {
  return ++prevalenceWindows;
}

bool TMDIPrevMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  return RunExport([&](QmProgressInterface& progress) {
    return GetMatrixExporters().ExportPrevMatrix(progress, Matrix(), settings, Session(), request);
  });
}
