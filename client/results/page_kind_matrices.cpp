/*
 * Drives the survival, SIR and prevalence matrix windows, whose column options are kept as one
 * number per slot in display_. The bit tables tie each slot to a flag of the column labels.
 * Constructors fill display_ from the state of those flags on the pages, CmOptions hands it to a
 * dialog, and the apply methods then hide the labels whose slot holds 1. Slot numbers must
 * therefore agree between the bit tables, the constructors and the apply methods. Exports run
 * through RunExport and the installed matrix exporters.
 */
#include "client/results/page_kind_matrices.h"

#include "client/results/matrix_exporters.h"
#include "client/results/matrix_options_dialogs.h"
#include "client/shell/help_topics.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/mpsir_parameters.h"
#include "engine/session/prevalence_parameters.h"
#include "engine/session/survival_parameters.h"

namespace {

// One counter for each window class, raised before it is returned, so the first window gets number
// 1. Nothing here lowers a counter again.
int32_t survivalWindows = 0;
int32_t sirWindows = 0;
int32_t prevalenceWindows = 0;

// Page reading open while the display table is filled, when the matrix has a file and it was not open yet.
class TPageReading {
 public:
  // The file name is tested first, so a matrix without a file is never opened. opened_ is true
  // only when this object's own call succeeded, which keeps the destructor from ending a reading
  // begun elsewhere.
  explicit TPageReading(VellMatrix3& matrix)
      : matrix_(matrix), opened_(*matrix.GetFileName() != '\0' && matrix.OpenForRead()) {}
  ~TPageReading() {
    if (opened_) {
      matrix_.CloseForRead();
    }
  }
  // A copy would close the same reading a second time.
  TPageReading(const TPageReading&) = delete;
  TPageReading& operator=(const TPageReading&) = delete;

 private:
  VellMatrix3& matrix_;
  bool opened_;
};

// The column-label bits of the survival display table by slot (0-20).
const std::vector<uint32_t> kSurvivalBits = {0x40,       0x80,      0x100,     0x200,     0x400,      0x800,
                                             0x1000,     0x2000,    0x10000,   0x20000,   0x80000,    0x80000000,
                                             0x1000000,  0x2000000, 0x4000000, 0x8000000, 0x10000000, 0x20000000,
                                             0x40000000, 0x200000,  0x400000};
// Each bit is twice the one before, so slot n is 0x40 shifted left by n: slot 11 is 0x20000.
// Frequency output uses slots 0 to 2 only.
const std::vector<uint32_t> kSirBits = {0x40,   0x80,   0x100,  0x200,  0x400,   0x800,
                                        0x1000, 0x2000, 0x4000, 0x8000, 0x10000, 0x20000};
// The order is that of the display entries, not of the bit values: slot 12 is 0x80000 and slot 13
// is 0x40000. Slots 0 to 10 are read from the 0x40 page and 11 to 21 from the 0x80 page.
const std::vector<uint32_t> kPrevalenceBits = {
    0x40,    0x80,    0x100,   0x200,    0x400,    0x800,    0x1000,   0x2000,    0x4000,    0x8000,     0x10000,
    0x20000, 0x80000, 0x40000, 0x100000, 0x200000, 0x400000, 0x800000, 0x4000000, 0x8000000, 0x10000000, 0x20000000};

// The bits of the slots first to last.
std::vector<uint32_t> Slots(const std::vector<uint32_t>& bits, size_t first, size_t last) {
  // last is included, hence the + 1: slots 0 to 2 give three bits. Both indexes must lie within
  // the table.
  return {bits.begin() + static_cast<std::ptrdiff_t>(first), bits.begin() + static_cast<std::ptrdiff_t>(last) + 1};
}

}  // namespace

// All entries start at 0, and a slot whose page does not exist keeps that value.
TMDIPageKindMatrix::TMDIPageKindMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                                       const std::string& fileName, size_t entries)
    : TMDIMatrix(parent, session, std::move(matrix), fileName), display_(entries, 0) {}

const TResponseTable& TMDIPageKindMatrix::Table() {
  using W = TMDIPageKindMatrix;
  // Extends the table of TMDIMatrix with the two commands handled here; it is built once and
  // shared by the derived windows that use it.
  static const TResponseTableFor<W> table(TMDIMatrix::Table(),
                                          {Command(kContextHelp, &W::CmHelp), Command(kOptions, &W::CmOptionsCommand)});
  return table;
}

std::string TMDIPageKindMatrix::GetInformation(int32_t page) {
  // A negative page stands for the current one.
  return Matrix().GetPage(page < 0 ? GetCurrentPage() : page)->GetFootnote();
}

void TMDIPageKindMatrix::FillDisplayTable(size_t first, const std::vector<uint32_t>& bits, int32_t page) {
  // Callers pass the result of FindPageWithFlag directly, so a negative number means that the
  // matrix has no such page and the entries stay as they are.
  if (page < 0) {
    return;
  }
  for (size_t i = 0; i < bits.size(); ++i) {
    // first shifts the target only: with first 11, bits[0] fills entry 11. The caller has to keep
    // first plus the number of bits within the table.
    display_[first + i] = GetLabelFlagState(bits[i], page);
  }
}

void TMDIPageKindMatrix::ApplyColumnSlots(int32_t page, const std::vector<uint32_t>& bits) {
  if (page < 0) {
    return;
  }
  VellMatrix2& first = *Matrix().GetPage(page);
  for (int32_t col = 0; col < first.GetNumColLabels(); ++col) {
    QmMatrixLabel& label = *first.GetColLabel(col);
    // bits[slot] is paired with display_[slot], so the list must start at slot 0. A label that
    // carries the bits of several slots is set by each in turn, and the last one decides. Only the
    // value 1 hides; other states show the label.
    for (size_t slot = 0; slot < bits.size() && slot < display_.size(); ++slot) {
      if ((label.GetFlags() & bits[slot]) != 0) {
        SetHidden(label, display_[slot] == 1);
      }
    }
  }
}

void TMDIPageKindMatrix::CmHelp() {
  ShowHelpTopic(this, HelpTopic());
}

void TMDIPageKindMatrix::EvHelp(const THelpInfo&) {
  CmHelp();
}

TMDISurvivalMatrix::TMDISurvivalMatrix(TMDIClient& parent, const TSession& session, std::unique_ptr<VellMatrix3> matrix,
                                       const std::string& fileName)
    : TMDIPageKindMatrix(parent, session, std::move(matrix), fileName, kEntries) {
  SetIcon(kIcon);
  if (Matrix().GetNumPages() == 0) {
    return;
  }
  // Reading stays open over all the fills below and is closed on leaving the constructor, also
  // when an exception is thrown.
  TPageReading reading(Matrix());
  // One mask covers both life-table kinds, 0x40 and 0x200. The result is negative without such a
  // page, and then only slots 11 to 18, read from page 0, are filled.
  const int32_t life = Matrix().FindPageWithFlag(0x40 | 0x200);
  FillDisplayTable(0, Slots(kSurvivalBits, 0, 10), life);
  FillDisplayTable(19, Slots(kSurvivalBits, 19, 20), life);
  FillDisplayTable(11, Slots(kSurvivalBits, 11, 18), 0);
  if (life >= 0) {
    // The error columns have no slots of their own and share entry 19: a state of 2 in any of the
    // four sets that entry to 2.
    for (const uint32_t bit : {0x4000u, 0x8000u, 0x40000u, 0x100000u}) {
      if (GetLabelFlagState(bit, life) == 2) {
        display_[19] = 2;
      }
    }
  }
}

void TMDISurvivalMatrix::CmOptions() {
  // The dialog exists only inside the first function, so what has changed is carried to the second
  // in these two variables.
  bool rows = false;
  bool statistics = false;
  RunOptions(
      [&] {
        TSurvivalOptionsDialog dialog(this, Matrix(), Session(), display_);
        // An OK without any change is treated like Cancel.
        if (dialog.Execute() != IDOK || !dialog.IsChanged()) {
          return false;
        }
        rows = dialog.IsZeroRowsChanged();
        statistics = dialog.IsStatisticsChanged();
        return true;
      },
      [&] {
        if (rows) {
          ApplyRowOption();
        }
        if (statistics) {
          ApplyStatistics();
        }
        // The page is shown again only after the labels have been set, and only when one of the
        // two steps ran.
        if (rows || statistics) {
          ShowPage();
        }
      });
}

// The summary rows empty on every page of the run of pages of the row option's kind stay hidden.
void TMDISurvivalMatrix::ApplyRowOption() {
  // The period method decides which kind of summary page is meant, just as in ApplyStatistics.
  const uint16_t kind = Session().GetParameter(survival_parameters::kPeriodMethod) != 0 ? 0x400 : 0x80;
  const int32_t first = Matrix().FindPageWithFlag(kind);
  if (first < 0) {
    return;
  }
  VellMatrix2& start = *Matrix().GetPage(first);
  const bool hide = (Matrix().GetFlags() & 0x100) != 0;
  // Rows start as marked for hiding, and a number found below takes the mark away. Without the
  // matrix flag 0x100 all marks are 0, the page loop does not run and every row is shown again.
  std::vector<char> marked(static_cast<size_t>(start.GetNumRowLabels()), hide ? 1 : 0);
  for (int32_t index = first; hide && index < Matrix().GetNumPages(); ++index) {
    // The run ends at the first page of another kind, or earlier once no marked row is left to
    // test.
    const VellMatrix2& page = *Matrix().GetPage(index);
    if ((page.GetFlags() & kind) == 0 || std::find(marked.begin(), marked.end(), 1) == marked.end()) {
      break;
    }
    // A page may have more or fewer rows than the first one; the smaller count keeps both indexes
    // in range.
    for (int32_t row = 0; row < std::min(page.GetNumRowLabels(), static_cast<int32_t>(marked.size())); ++row) {
      for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
        // Only columns with this bit, slot 11, are tested. A row with 0 on the first page and 12
        // on the second loses its mark and stays visible.
        if ((page.GetColLabel(col)->GetFlags() & 0x80000000u) != 0 && page.GetNumber(row, col) != 0) {
          marked[static_cast<size_t>(row)] = 0;
        }
      }
    }
  }
  for (int32_t row = 0; row < start.GetNumRowLabels(); ++row) {
    // Only the row labels of the run's first page are set here.
    SetHidden(*start.GetRowLabel(row), marked[static_cast<size_t>(row)] != 0);
  }
}

// The page kinds the session asks for, each on its first page: a label's first slot among 0-16 decides, together
// with a slot among 17-20 it also carries; the error columns (0x4000, 0x8000, 0x40000, 0x100000) follow entry 19.
void TMDISurvivalMatrix::ApplyStatistics() {
  const TSession& session = Session();
  const bool paired = session.GetParameter(survival_parameters::kPeriodMethod) != 0;
  const bool life = session.GetParameter(survival_parameters::kStandardLifeTable) != 0;
  const bool summary = session.GetParameter(survival_parameters::kCumulativeSummary) != 0;
  // The period method splits the summaries, so 0x80 and 0x400 are never both visited. Kind 0x40
  // follows the standard life table without the period method and the period detail with it, where
  // 0x200 may be visited as well.
  const struct {
    uint16_t kind;
    bool visited;
  } kinds[] = {{0x40, (!paired && life) || (paired && session.GetParameter(survival_parameters::kPeriodDetail) != 0)},
               {0x200, paired && life},
               {0x80, !paired && summary},
               {0x400, paired && summary}};
  for (const auto& k : kinds) {
    const int32_t index = k.visited ? Matrix().FindPageWithFlag(k.kind) : -1;
    if (index < 0) {
      continue;
    }
    VellMatrix2& page = *Matrix().GetPage(index);
    for (int32_t col = 0; col < page.GetNumColLabels(); ++col) {
      QmMatrixLabel& label = *page.GetColLabel(col);
      const uint32_t bits = label.GetFlags();
      for (size_t slot = 0; slot <= 16; ++slot) {
        if ((bits & kSurvivalBits[slot]) == 0) {
          continue;
        }
        // 0 can stand for "none" because the search covers slots 17 to 20 only. A label with the
        // bits of slots 1 and 17 is hidden when either entry is 1.
        size_t extra = 0;
        for (size_t other = 17; other <= 20 && extra == 0; ++other) {
          extra = (bits & kSurvivalBits[other]) != 0 ? other : 0;
        }
        if (extra != 0) {
          SetHidden(label, display_[slot] == 1 || display_[extra] == 1);
        } else {
          SetHidden(label, display_[slot] == 1);
        }
        // Only the first matching slot counts; without this, a later slot would overwrite its
        // decision.
        break;
      }
      // This comes after the slot loop, so for an error column entry 19 has the last word.
      if ((bits & (0x4000 | 0x8000 | 0x40000 | 0x100000)) != 0) {
        SetHidden(label, display_[19] == 1);
      }
    }
  }
}

int32_t TMDISurvivalMatrix::NextWindowNumber() {
  return ++survivalWindows;
}

bool TMDISurvivalMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  // RunExport supplies the progress object, and the exporter's result is returned through it.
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
  // With frequency output only entries 0 to 2 are filled and the others stay 0. The columns are
  // read from page 0.
  FillDisplayTable(
      0, Session().GetParameter(mpsir_parameters::kOutputTableType) != 0 ? Slots(kSirBits, 0, 2) : kSirBits, 0);
}

void TMDISIRMatrix::CmOptions() {
  // Read once, because the dialog, the slots applied and the row handling must all follow the same
  // output type.
  const bool frequencies = Session().GetParameter(mpsir_parameters::kOutputTableType) != 0;
  bool statistics = false;
  RunOptions(
      [&] {
        // Held through the base class, so that the result of either dialog is read by the same
        // lines.
        std::unique_ptr<TMatrixOptionsDialog> dialog;
        if (frequencies) {
          dialog = std::make_unique<TSIRFreqOptionsDialog>(this, Matrix(), Session(), display_);
        } else {
          dialog = std::make_unique<TSIROptionsDialog>(this, Matrix(), Session(), display_);
        }
        if (dialog->Execute() != IDOK || !dialog->IsChanged()) {
          return false;
        }
        statistics = dialog->IsStatisticsChanged();
        return true;
      },
      [&] {
        if (statistics) {
          ApplyColumnSlots(0, frequencies ? Slots(kSirBits, 0, 2) : kSirBits);
        }
        // Rows are set after every accepted change, not only after one of the statistics, since
        // the row option is kept in the matrix flag 0x100 and not in display_.
        if (frequencies) {
          if ((Matrix().GetFlags() & 0x100) != 0) {
            HideRowsEmptyOnEveryPage(0x40);
          } else {
            ShowRowsOfCurrentPage();
          }
        }
        ShowPage();
      });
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
  // A page kind that is missing leaves its entries at 0, and the other half is still filled.
  FillDisplayTable(0, Slots(kPrevalenceBits, 0, 10), Matrix().FindPageWithFlag(0x40));
  FillDisplayTable(11, Slots(kPrevalenceBits, 11, 21), Matrix().FindPageWithFlag(0x80));
}

void TMDIPrevMatrix::CmOptions() {
  bool statistics = false;
  RunOptions(
      [&] {
        TPrevOptionsDialog dialog(this, Matrix(), Session(), display_);
        if (dialog.Execute() != IDOK || !dialog.IsChanged()) {
          return false;
        }
        statistics = dialog.IsStatisticsChanged();
        return true;
      },
      [&] {
        if (statistics) {
          // Columns are set only on the page kinds the session asks for. Both calls pass the whole
          // bit table because ApplyColumnSlots pairs bits and entries from slot 0; a list starting
          // at slot 11 would be matched with entry 0.
          if (Session().GetParameter(prevalence_parameters::kStandardPrevalenceTable) != 0) {
            ApplyColumnSlots(Matrix().FindPageWithFlag(0x40), kPrevalenceBits);
          }
          if (Session().GetParameter(prevalence_parameters::kDetailedSurvival) != 0) {
            ApplyColumnSlots(Matrix().FindPageWithFlag(0x80), kPrevalenceBits);
          }
        }
        // Runs after any accepted change, even when no column was set.
        ShowPage();
      });
}

int32_t TMDIPrevMatrix::NextWindowNumber() {
  return ++prevalenceWindows;
}

bool TMDIPrevMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  return RunExport([&](QmProgressInterface& progress) {
    return GetMatrixExporters().ExportPrevMatrix(progress, Matrix(), settings, Session(), request);
  });
}
