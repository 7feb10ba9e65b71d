/*
 * Opens a survival window and a rate window in the MDI client, grabs the frame and the survival
 * window, and then pictures the options boxes and the number filter box. The matrices are built in
 * code, page by page and cell by cell, except that a given rates file replaces the built rate
 * matrix. Both windows belong to the client, and the options boxes work on the matrix inside the
 * rate window, so that window must stay open until the last box has been saved.
 */
#include "apps/ui-gallery/result_window_sample.h"

#include <QWidget>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/ui-gallery/picture_file.h"
#include "client/results/filter_number_dialog.h"
#include "client/results/incidence_matrix.h"
#include "client/results/matrix_options_dialogs.h"
#include "client/results/page_kind_matrices.h"
#include "client/results/result_templates.h"
#include "engine/matrix/matrix_file.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "library/formats/qm_number_filter.h"
#include "platform/ui/application.h"
#include "platform/ui/mdi.h"

namespace {

// Packs a cell as the raw bytes of the double at the start and the 16-bit flags at kFlagOffset.
// The buffer is zeroed first, so bytes that neither copy covers are zero, and memcpy avoids any
// alignment demand on the buffer.
void PutCell(VellMatrix2& page, int32_t row, int32_t col, double value, uint16_t flags = 0) {
  char cell[VellMatrix2::kCellSize] = {};
  std::memcpy(cell, &value, sizeof value);
  std::memcpy(cell + VellMatrix2::kFlagOffset, &flags, sizeof flags);
  page.SetElement(cell, row, col, false);
}

// One page per sex: years of diagnosis by rate, count and population.
std::unique_ptr<VellMatrix3> RateMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Crude incidence rates by year of diagnosis");
  matrix->SetInformation("Rates are per 100,000.\n* The rate rests on fewer than 16 cases.");
  const char* sexes[] = {"Male", "Female"};
  for (int32_t p = 0; p < 2; ++p) {
    auto page = matrix->NewPage(6, 3);
    page->GetNameLabel()->AddLabel(-1, sexes[p], p, 0);
    page->GetColLevels()->AddLabel(-1, "Statistic", 0, 0);
    page->GetRowLevels()->AddLabel(-1, "Year of Diagnosis", 0, 0);
    // Each column pairs its caption with the flag bits set on its label; the cells below are
    // filled in this same order.
    const std::pair<const char*, uint32_t> columns[] = {{"Rate", 0x40}, {"Count", 0x200}, {"Population", 0x400}};
    for (int32_t c = 0; c < 3; ++c) {
      page->GetColLabel(c)->AddLabel(-1, columns[c].first, c, 0);
      page->GetColLabel(c)->SetFlags(columns[c].second);
    }
    for (int32_t r = 0; r < 6; ++r) {
      page->GetRowLabel(r)->AddLabel(-1, std::to_string(2016 + r).c_str(), r, 0);
      // Counts rise by 7 a year and are 11 higher on the second page, so the pages differ. The
      // first male row has 40 cases in 250000 people, a rate of 40 / 250000 * 100000 = 16; the
      // last female row has 86 in 255000, about 33.7.
      const double count = 40 + 7 * r + 11 * p;
      const double population = 250000 + 1000 * r;
      // Only the first row of each page carries cell flags, so flagged and plain cells can be
      // compared in one picture.
      PutCell(*page, r, 0, count / population * 100000, r == 0 ? 63 : 0);
      PutCell(*page, r, 1, count);
      PutCell(*page, r, 2, population);
    }
    // The matrix takes the page over, so its labels and cells have to be complete by now.
    matrix->AddPage(std::move(page), -1);
  }
  return matrix;
}

// A relative survival life page by interval, its footnotes of its own.
std::unique_ptr<VellMatrix3> SurvivalMatrix() {
  auto matrix = std::make_unique<VellMatrix3>("Relative survival, Ederer II");
  auto page = matrix->NewPage(5, 5);
  page->SetFlags(0x40);
  page->SetFootnote("Intervals are years since diagnosis.\nExpected survival from the state life tables.");
  page->GetNameLabel()->AddLabel(-1, "Stage: Localized", 0, 0);
  page->GetColLevels()->AddLabel(-1, "Life Table", 0, 0);
  page->GetRowLevels()->AddLabel(-1, "Interval", 0, 0);
  const std::pair<const char*, uint32_t> columns[] = {
      {"Alive at Start", 0x40}, {"Died", 0x80}, {"Observed", 0x800}, {"Expected", 0x1000}, {"Relative", 0x2000}};
  for (int32_t c = 0; c < 5; ++c) {
    page->GetColLabel(c)->AddLabel(-1, columns[c].first, c, 0);
    page->GetColLabel(c)->SetFlags(columns[c].second);
  }
  // Running values carried from one interval to the next: the number alive, and the two cumulative
  // survivals in percent.
  double alive = 1200;
  double observed = 100;
  double expected = 100;
  for (int32_t r = 0; r < 5; ++r) {
    page->GetRowLabel(r)->AddLabel(-1, (std::to_string(r) + "-<" + std::to_string(r + 1) + " yr").c_str(), r, 0);
    // The share dying falls by one point per interval, from 9% to 5%. In the first, 1200 * 0.09 =
    // 108 die, observed becomes 91, expected 98.5 and relative 91 / 98.5 * 100, about 92.4.
    const double died = alive * (0.09 - 0.01 * r);
    observed *= 1 - died / alive;
    expected *= 0.985;
    PutCell(*page, r, 0, alive);
    PutCell(*page, r, 1, died);
    PutCell(*page, r, 2, observed);
    PutCell(*page, r, 3, expected);
    PutCell(*page, r, 4, observed / expected * 100);
    // Done last, because the observed survival and the first cell need the number at the start of
    // the interval. Another 20 leave besides the deaths, so the second interval starts with 1200 -
    // 108 - 20 = 1072.
    alive -= died + 20;
  }
  matrix->AddPage(std::move(page), -1);
  return matrix;
}

// Runs one round of idle work and then the waiting messages, so that what either of them updates
// is in place before a grab. Does nothing when there is no current application.
void Pump() {
  if (TApplication* application = TApplication::Current()) {
    application->IdleAction(0);
    application->PumpWaitingMessages();
  }
}

}  // namespace

bool WriteResultWindowPictures(const QString& folder, TMDIClient& client, TWindow& frame,
                               const std::string& ratesFile) {
  RegisterResultTemplates();
  TSession rates(statistic_codes::kCrudeRates);
  std::unique_ptr<VellMatrix3> matrix;
  if (!ratesFile.empty()) {
    matrix = std::make_unique<VellMatrix3>();
    // Fills the session as well as the matrix, so this has to come before the rate window is given
    // the session.
    ReadMatrixFile(ratesFile.c_str(), rates, *matrix);
  } else {
    matrix = RateMatrix();
  }
  auto& survival = client.Adopt(
      std::make_unique<TMDISurvivalMatrix>(client, TSession(statistic_codes::kRelativeSurvival), SurvivalMatrix(), ""));
  survival.Create();
  survival.MoveWindow(0, 0, 520, 300);
  // Opened after the survival window so that it is the active one when the frame is grabbed. The
  // matrix is moved away here; from now on it is reached through the window.
  auto& rate = client.Adopt(std::make_unique<TMDIIncidenceMatrix>(client, rates, std::move(matrix), ratesFile));
  rate.Create();
  rate.MoveWindow(20, 20, 700, 380);
  rate.ShowWindow(SW_SHOWNORMAL);
  Pump();
  bool written = SavePicture(frame.GetWidget()->grab(), folder, "result-window.png");
  written = SavePicture(survival.GetWidget()->grab(), folder, "survival-window.png") && written;

  VellMatrix3& shown = rate.Matrix();
  // Starting choices for the options box, passed by reference, so the array has to live as long as
  // the dialog. The tables further down are used in the same way.
  std::array<int32_t, 10> rateTable = {2, 1, 2, 2, 2, 0, 0, 2, 2, 1};
  bool statistics = false;
  TIncidenceOptionsDialog rateOptions(nullptr, shown, rates, rateTable, &statistics, "MatrixOptionsBox");
  written = SaveBox(rateOptions, folder, "matrix-options-box.png") && written;
  const TSession frequency(statistic_codes::kFrequency);
  std::array<int32_t, 10> frequencyTable = {2, 0, 1, 2, 0, 2, 2, 0, 0, 0};
  TIncidenceOptionsDialog frequencyOptions(nullptr, shown, frequency, frequencyTable, &statistics,
                                           "MatrixFreqOptionsBox");
  written = SaveBox(frequencyOptions, folder, "matrix-freq-options-box.png") && written;
  std::vector<int32_t> survivalTable(21, 2);
  survivalTable[8] = survivalTable[9] = survivalTable[10] = 0;
  const TSession survivalSession(statistic_codes::kRelativeSurvival);
  TSurvivalOptionsDialog survivalOptions(nullptr, shown, survivalSession, survivalTable);
  written = SaveBox(survivalOptions, folder, "matrix-surv-options-box.png") && written;
  std::vector<int32_t> sirTable(12, 2);
  const TSession sir(statistic_codes::kMpSir);
  TSIROptionsDialog sirOptions(nullptr, shown, sir, sirTable);
  written = SaveBox(sirOptions, folder, "matrix-sir-options-box.png") && written;
  // This box gets a view of only the first three of the twelve entries in sirTable, not a copy, so
  // the vector must not be resized while the dialog exists.
  TSIRFreqOptionsDialog sirFrequencyOptions(nullptr, shown, sir, std::span<int32_t>(sirTable.data(), 3));
  written = SaveBox(sirFrequencyOptions, folder, "matrix-sir-freq-options-box.png") && written;
  std::vector<int32_t> prevalenceTable(22, 2);
  const TSession prevalence(statistic_codes::kCrudePrevalence);
  TPrevOptionsDialog prevalenceOptions(nullptr, shown, prevalence, prevalenceTable);
  written = SaveBox(prevalenceOptions, folder, "matrix-prev-options-box.png") && written;
  QmNumberFilter filter;
  filter.SetRoundingVars(-2);
  filter.SetDecimalPlaces(2);
  filter.SetThousandSeparator(true);
  filter.SetSuffixVars("%");
  TFilterNumberDialog filterBox(nullptr, filter, 'N');
  written = SaveBox(filterBox, folder, "filter-number-box.png") && written;
  // Clears the modified mark before the window is destroyed, so that it does not close as a
  // changed result.
  rate.Grid().SetModified(false);
  rate.Destroy();
  survival.Destroy();
  // Handles the messages left by destroying the windows before control goes back to the caller.
  Pump();
  return written;
}
