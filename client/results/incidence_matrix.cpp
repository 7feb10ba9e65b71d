#include "client/results/incidence_matrix.h"

#include "client/shell/export_column_dialog.h"
#include "client/shell/help_topics.h"
#include "engine/export/export_matrix.h"
#include "engine/export/export_settings.h"
#include "engine/matrix/vell_matrix3.h"
#include "platform/ui/win_values.h"

namespace {

int32_t rateWindows = 0;
int32_t frequencyWindows = 0;

}  // namespace

TMDIIncidenceMatrix::TMDIIncidenceMatrix(TMDIClient& parent, const TSession& session,
                                         std::unique_ptr<VellMatrix3> matrix, const std::string& fileName)
    : TMDIMatrix(parent, session, std::move(matrix), fileName) {
  SetIcon(IsFrequency() ? kFrequencyIcon : kRateIcon);
  if (Matrix().GetNumPages() > 0) {
    for (size_t slot = 0; slot < kStatisticBits.size(); ++slot) {
      display_[slot] = GetLabelFlagState(kStatisticBits[slot], 0);
    }
  }
}

const TResponseTable& TMDIIncidenceMatrix::Table() {
  using W = TMDIIncidenceMatrix;
  static const TResponseTableFor<W> table(TMDIMatrix::Table(), {Command(kContextHelp, &W::CmHelp)});
  return table;
}

int TMDIIncidenceMatrix::GetNumStatistics() const {
  int count = 0;
  for (size_t slot = 0; slot < display_.size(); ++slot) {
    if (display_[slot] != 0) {
      count += slot == 2 || slot == 8 ? 2 : 1;
    }
  }
  return count;
}

int32_t TMDIIncidenceMatrix::NextWindowNumber() {
  return IsFrequency() ? ++frequencyWindows : ++rateWindows;
}

std::string TMDIIncidenceMatrix::GetFileFilter() const {
  return IsFrequency() ? "Frequency Matrix Files (*.vfm)|*.vfm|" : "Rate Matrix Files (*.vim)|*.vim|";
}

std::string TMDIIncidenceMatrix::GetDefaultExtension() const {
  return IsFrequency() ? "vfm" : "vim";
}

void TMDIIncidenceMatrix::SetupWindow() {
  const int lines = CountTextLines(GetInformation(-1));
  TMDIMatrix::SetupWindow();
  Client().SetHeaderLines(lines, !GetTitle().empty(), Grid().GetShowFlags());
  SetupHeaderFooter();
}

// The rate and frequency matrices have one information text for every page.
void TMDIIncidenceMatrix::SetupHeaderFooter() {
  const std::string title = PageTitle(GetCurrentPage());
  const std::string information = GetInformation(-1);
  Client().TitleStatic().SetText(title);
  Client().FootnoteStatic().SetText(information);
  Client().ShowTitles(TitlesShown() && !title.empty());
  Client().ShowFootnotes(FootnotesShown() && !information.empty());
}

bool TMDIIncidenceMatrix::Export(const TExportSettings& settings, const TMatrixExportRequest& request) {
  std::unique_ptr<TExportColumnDlg> columns;
  if (settings.GetColumnVars()) {
    columns = std::make_unique<TExportColumnDlg>(this, Matrix(), Session());
    if (columns->Execute() != IDOK) {
      return false;
    }
  }
  return RunExport([&](QmProgressInterface& progress) {
    return ExportMatrix(progress, Matrix(), settings, Session(), request.dataFile.c_str(),
                        request.dictionaryFile.c_str(), request.sasFile.c_str(), request.title.c_str(),
                        request.flagsShown, columns != nullptr ? &columns->GetFormats() : nullptr);
  });
}

void TMDIIncidenceMatrix::CmHelp() {
  ShowHelpTopic(this, IsFrequency() ? "Frequency_Results_Matrix" : "Rate_Results_Matrix");
}

void TMDIIncidenceMatrix::EvHelp(const THelpInfo&) {
  CmHelp();
}
