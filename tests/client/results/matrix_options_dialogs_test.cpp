// The options dialogs of the result windows: the set-up from the display table and the flag word, the boxes that
// depend on others, the refusals of OK, what each dialog reports as changed, the flag word OK writes, and Cancel.
#include "client/results/matrix_options_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "client/results/result_templates.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/vell_matrix2.h"
#include "engine/matrix/vell_matrix3.h"
#include "engine/session/rate_parameters.h"
#include "engine/session/session.h"
#include "engine/session/statistic_codes.h"
#include "engine/session/survival_parameters.h"
#include "tests/client/results/grid_test_support.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using D = TMatrixOptionsDialog;

// The dialogs keep the caller's session.
const TSession kRate(statistic_codes::kCrudeRates);
const TSession kSir(statistic_codes::kMpSir);
const TSession kPrevalence(statistic_codes::kCrudePrevalence);

// Every test gets a fresh one-page matrix and a scripted host. A script given to `ui` runs inside
// the dialog's Execute, so it has to be queued before that call. The result templates are
// registered first because the dialogs are made from them by box name.
class MatrixOptionsTest : public ::testing::Test {
 protected:
  MatrixOptionsTest() : matrix_(grid_test::Matrix({0})) { RegisterResultTemplates(); }

  TScriptedModalHost ui;
  std::unique_ptr<VellMatrix3> matrix_;
};

TEST_F(MatrixOptionsTest, TheRateDialogShowsTheTableAndTheFlags) {
  // An entry of 2 is a checked box, 1 an available but unchecked one and 0 a disabled one. Slot n
  // belongs to box 102 + n: slot 1 holds 1, so box 103 is enabled and unchecked, and slot 7 holds
  // 2, so box 109 is checked.
  std::array<int32_t, 10> table = {2, 1, 2, 2, 0, 0, 0, 2, 0, 0};
  // The two bits work in opposite senses. 0x100 checks box 112, while 0x800 leaves box 114
  // unchecked although it is enabled.
  matrix_->SetFlags(0x800 | 0x100);
  // Starts as true so that the constructor's clearing of it can be seen even though the dialog
  // ends with Cancel.
  bool statistics = true;
  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Matrix Options");
    EXPECT_EQ(d.GetText(D::kTitleId), "Rates");
    const struct {
      int id;
      bool enabled;
      bool checked;
    } boxes[] = {{102, true, true}, {103, true, false},  {104, true, true},   {105, true, true},   {106, false, false},
                 {109, true, true}, {110, false, false}, {111, false, false}, {113, true, true},   {114, true, false},
                 {115, true, true}, {112, true, true},   {116, false, false}, {117, false, false}, {118, false, false}};
    for (const auto& b : boxes) {
      EXPECT_EQ(d.IsEnabled(b.id), b.enabled) << b.id;
      EXPECT_EQ(d.IsChecked(b.id), b.checked) << b.id;
    }
    d.Click(IDCANCEL);
  });
  TIncidenceOptionsDialog dialog(nullptr, *matrix_, kRate, table, &statistics, "MatrixOptionsBox");
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_FALSE(statistics) << "cleared by the constructor";
}

// Clearing a master must both uncheck and disable its dependent, and setting it again must bring
// back both states. The same holds for statistic boxes such as 104 and 103 and for the display
// boxes 115 and 114.
TEST_F(MatrixOptionsTest, DependentBoxesFollowTheirMasters) {
  const struct {
    const char* box;
    int master;
    int dependent;
  } cases[] = {{"MatrixOptionsBox", 115, 114},
               {"MatrixOptionsBox", 104, 103},
               {"MatrixPrevOptionsBox", 146, 145},
               {"MatrixPrevOptionsBox", 148, 147},
               {"MatrixSIROptionsBox", 115, 114}};
  for (const auto& c : cases) {
    // With 2 in every slot each statistic box starts checked, so a dependent seen unchecked later
    // can be put down to the click on its master. The 22 entries fill the prevalence dialog's
    // table; the others take a shorter span of the same vector.
    std::vector<int32_t> table(22, 2);
    ui.ExpectDialog(c.box, [&](TDialogDriver& d) {
      ASSERT_TRUE(d.IsChecked(c.master)) << c.box;
      d.Click(c.master);
      EXPECT_FALSE(d.IsChecked(c.dependent)) << c.box << " " << c.dependent;
      EXPECT_FALSE(d.IsEnabled(c.dependent)) << c.box << " " << c.dependent;
      d.Click(c.master);
      EXPECT_TRUE(d.IsChecked(c.dependent)) << c.box << " " << c.dependent;
      EXPECT_TRUE(d.IsEnabled(c.dependent)) << c.box << " " << c.dependent;
      d.Click(IDCANCEL);
    });
    bool statistics = false;
    std::unique_ptr<D> dialog;
    // The dialog classes take tables of different lengths: 10 entries for rates, 12 for MP-SIR and
    // 22 for prevalence. The session has to match the class as well.
    if (std::string(c.box) == "MatrixOptionsBox") {
      dialog = std::make_unique<TIncidenceOptionsDialog>(nullptr, *matrix_, kRate, std::span<int32_t>(table.data(), 10),
                                                         &statistics, c.box);
    } else if (std::string(c.box) == "MatrixPrevOptionsBox") {
      dialog = std::make_unique<TPrevOptionsDialog>(nullptr, *matrix_, kPrevalence, table);
    } else {
      dialog = std::make_unique<TSIROptionsDialog>(nullptr, *matrix_, kSir, std::span<int32_t>(table.data(), 12));
    }
    dialog->Execute();
  }
}

// The display-title box depends on the title text: an empty title disables and unchecks it, and
// typing one enables and checks it again without a click.
TEST_F(MatrixOptionsTest, DisplayTitlesFollowsTheTitleWithoutPageNames) {
  matrix_->SetTitle("");
  // The one selected statistic is there so that OK is not refused; the remaining nine entries are
  // zero.
  std::array<int32_t, 10> table = {2};
  bool statistics = false;
  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    EXPECT_FALSE(d.IsEnabled(113));
    EXPECT_FALSE(d.IsChecked(113));
    d.SetText(D::kTitleId, "Incidence");
    EXPECT_TRUE(d.IsEnabled(113));
    EXPECT_TRUE(d.IsChecked(113));
    d.SetText(D::kTitleId, "");
    EXPECT_FALSE(d.IsEnabled(113));
    EXPECT_FALSE(d.IsChecked(113));
    d.SetText(D::kTitleId, "New title");
    d.Click(IDOK);
  });
  TIncidenceOptionsDialog dialog(nullptr, *matrix_, kRate, table, &statistics, "MatrixOptionsBox");
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_STREQ(matrix_->GetTitle(), "New title");
  EXPECT_TRUE(dialog.IsChanged());
  EXPECT_TRUE(statistics) << "the title counts as a statistics change here";
  // Box 113 was checked again by the last title typed, so the bit that hides the title has to be
  // clear after OK.
  EXPECT_EQ(matrix_->GetFlags() & 0x400, 0);
}

// A refused OK shows its alert and leaves the dialog running, so each script needs a Cancel to let
// Execute return.
TEST_F(MatrixOptionsTest, TheRefusalsKeepTheDialogOpen) {
  struct Case {
    const char* box;
    // Kept by value in the case, because the dialog goes on using the caller's session and the
    // case outlives the dialog.
    TSession session;
    std::vector<size_t> present;  // slots whose entries are 2
    std::vector<int> clicks;
    const char* text;
  };
  // Under the plain rate session the row type boxes 116 to 118 are disabled. This parameter makes
  // row types available, so that the script can clear 117 and 118.
  TSession changes(statistic_codes::kCrudeRates);
  changes.SetParameter(rate_parameters::kTrendsOnFrequencies, 1);
  // The session has both summary and detail statistics. Each of the two survival cases fills one
  // group and leaves the other at zero, yet gets the alert of the filled group, so a group with no
  // available box is not what OK refuses.
  TSession survival(statistic_codes::kRelativeSurvival);
  survival.SetParameter(survival_parameters::kCumulativeSummary, 1);
  survival.SetParameter(survival_parameters::kStandardLifeTable, 1);
  // The clicks clear the boxes of the slots set to 2, at 120 + n for survival and 160 + n for
  // MP-SIR. Two cases differ: the row type case keeps its statistic selected, and the prevalence
  // case clears box 149 but keeps slot 0, which is refused because each page needs a statistic of
  // its own.
  const std::vector<Case> cases = {
      {"MatrixOptionsBox", kRate, {0, 2}, {102, 104}, "ALERT:\n\nAt least one statistic must be selected."},
      {"MatrixOptionsBox", changes, {0}, {117, 118}, "ALERT:\n\nNot all row types can be hidden."},
      {"MatrixSurvOptionsBox",
       survival,
       {11, 12, 13},
       {131, 132, 133},
       "ALERT:\n\nAt least one summary statistic must be selected."},
      {"MatrixSurvOptionsBox",
       survival,
       {0, 5},
       {120, 125},
       "ALERT:\n\nAt least one detail statistic must be selected."},
      {"MatrixSIROptionsBox", kSir, {0, 2}, {160, 162}, "ALERT:\n\nAt least one statistic must be selected."},
      {"MatrixSIRFreqOptionsBox", kSir, {0}, {172}, "ALERT:\n\nAt least one statistic must be selected."},
      {"MatrixPrevOptionsBox",
       kPrevalence,
       {0, 11},
       {149},
       "ALERT:\n\nAt least one statistic must be selected for each page."},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> table(22, 0);
    for (const size_t slot : c.present) {
      table[slot] = 2;
    }
    ui.ExpectDialog(c.box, [&](TDialogDriver& d) {
      for (const int id : c.clicks) {
        d.Click(id);
      }
      // Expected after the clicks, which ties the alert to OK and not to the clearing of the last
      // box.
      ui.ExpectBox(c.text, "Options").WithType(MB_OK | MB_ICONEXCLAMATION);
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen()) << c.text;
      d.Click(IDCANCEL);
    });
    bool statistics = false;
    std::unique_ptr<D> dialog;
    // A std::string makes the comparisons below compare the characters; comparing the `const
    // char*` values would compare addresses.
    const std::string box = c.box;
    if (box == "MatrixOptionsBox") {
      dialog = std::make_unique<TIncidenceOptionsDialog>(nullptr, *matrix_, c.session,
                                                         std::span<int32_t>(table.data(), 10), &statistics, c.box);
    } else if (box == "MatrixSurvOptionsBox") {
      dialog =
          std::make_unique<TSurvivalOptionsDialog>(nullptr, *matrix_, c.session, std::span<int32_t>(table.data(), 21));
    } else if (box == "MatrixSIROptionsBox") {
      dialog = std::make_unique<TSIROptionsDialog>(nullptr, *matrix_, c.session, std::span<int32_t>(table.data(), 12));
    } else if (box == "MatrixSIRFreqOptionsBox") {
      dialog =
          std::make_unique<TSIRFreqOptionsDialog>(nullptr, *matrix_, c.session, std::span<int32_t>(table.data(), 3));
    } else {
      dialog = std::make_unique<TPrevOptionsDialog>(nullptr, *matrix_, c.session, table);
    }
    EXPECT_EQ(dialog->Execute(), IDCANCEL) << c.text;
  }
}

// Three dialogs run in turn over the same matrix, table and `statistics` variable, so each starts
// from what the one before wrote, apart from the flag word, which is reset once.
TEST_F(MatrixOptionsTest, OkWritesTheTableAndTheFlagWordAndReportsTheChanges) {
  std::array<int32_t, 10> table = {2, 2, 2, 2, 0, 0, 0, 0, 0, 0};
  matrix_->SetFlags(0x8);
  bool statistics = false;
  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    d.Click(112);
    // Clearing this box also clears the footnotes box, so one click sets two hiding bits, 0x800
    // and 0x1000. With 0x100 from box 112 and the 0x8 that was there before, the word becomes
    // 0x1908.
    d.Click(D::kDisplayFlagsId);
    EXPECT_FALSE(d.IsChecked(D::kDisplayFootnotesId));
    d.Click(IDOK);
  });
  TIncidenceOptionsDialog rows(nullptr, *matrix_, kRate, table, &statistics, "MatrixOptionsBox");
  ASSERT_EQ(rows.Execute(), IDOK);
  EXPECT_EQ(matrix_->GetFlags(), 0x8 | 0x100 | 0x800 | 0x1000) << "the other bits stay";
  EXPECT_TRUE(rows.IsChanged());
  EXPECT_TRUE(statistics) << "a display box counts as a statistics change here";

  // Back to zero, so that box 112 is the one difference in the next dialog. `statistics` is still
  // true from the first dialog, and its false result below shows that it is set anew for each one.
  matrix_->SetFlags(0);
  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    d.Click(112);
    d.Click(IDOK);
  });
  TIncidenceOptionsDialog zeroRows(nullptr, *matrix_, kRate, table, &statistics, "MatrixOptionsBox");
  ASSERT_EQ(zeroRows.Execute(), IDOK);
  EXPECT_TRUE(zeroRows.IsChanged());
  EXPECT_FALSE(statistics) << "the zero-count box alone";
  EXPECT_EQ(matrix_->GetFlags(), 0x100);

  ui.ExpectDialog("MatrixOptionsBox", [](TDialogDriver& d) {
    d.Click(103);
    d.Click(IDOK);
  });
  TIncidenceOptionsDialog statistic(nullptr, *matrix_, kRate, table, &statistics, "MatrixOptionsBox");
  ASSERT_EQ(statistic.Execute(), IDOK);
  EXPECT_TRUE(statistics);
  // Clearing box 103 turns slot 1 from 2 into 1 and not into 0: the statistic stays available for
  // the next time the dialog opens.
  EXPECT_EQ(table, (std::array<int32_t, 10>{2, 1, 2, 2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(MatrixOptionsTest, CancelLeavesTitleFlagsAndTable) {
  std::vector<int32_t> table(12, 2);
  // The title starts out hidden, so the click on box 113 would clear this bit if Cancel wrote
  // anything.
  matrix_->SetFlags(0x400);
  ui.ExpectDialog("MatrixSIROptionsBox", [](TDialogDriver& d) {
    d.SetText(D::kTitleId, "Changed");
    // Box 160 belongs to slot 0, which would turn from 2 into 1 on OK. The edits stay in the
    // dialog until then, so the table below is still all 2.
    d.Click(160);
    d.Click(113);
    d.Click(D::kDisplayFlagsId);
    d.Click(IDCANCEL);
  });
  TSIROptionsDialog dialog(nullptr, *matrix_, kSir, table);
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_STREQ(matrix_->GetTitle(), "Rates");
  EXPECT_EQ(matrix_->GetFlags(), 0x400);
  EXPECT_EQ(table, std::vector<int32_t>(12, 2));
}

TEST_F(MatrixOptionsTest, TheSurvivalErrorBoxesFollowTheirStatistics) {
  std::vector<int32_t> table(21, 2);
  TSession survival(statistic_codes::kCauseSpecificSurvival);
  ui.ExpectDialog("MatrixSurvOptionsBox", [](TDialogDriver& d) {
    EXPECT_EQ(d.GetText(125), "&Cause-Specific");
    EXPECT_EQ(d.GetText(133), "&Cause-Specific");
    EXPECT_FALSE(d.IsEnabled(D::kZeroRowsId)) << "no summary page";
    // Box 139 stays enabled while at least one of these four is checked. The test looks before
    // each click, so the last look has box 130 alone keeping it enabled; the fourth click then
    // turns it off.
    for (const int id : {125, 127, 129, 130}) {
      EXPECT_TRUE(d.IsEnabled(139));
      d.Click(id);
    }
    EXPECT_FALSE(d.IsEnabled(139));
    EXPECT_FALSE(d.IsChecked(139));
    EXPECT_FALSE(d.IsEnabled(140));
    EXPECT_TRUE(d.IsEnabled(137)) << "the summary errors stay";
    d.Click(IDOK);
  });
  TSurvivalOptionsDialog dialog(nullptr, *matrix_, survival, table);
  ASSERT_EQ(dialog.Execute(), IDOK);
  EXPECT_TRUE(dialog.IsStatisticsChanged());
  EXPECT_FALSE(dialog.IsZeroRowsChanged());
  // Slot 19 is box 139 (120 + 19). It was disabled and unchecked at OK, and that is stored as 1,
  // not as 0, which would mean that the statistic is not available.
  EXPECT_EQ(table[19], 1);
  EXPECT_EQ(table[5], 1);
  EXPECT_EQ(table[0], 2);
}

}  // namespace
