// The options box of a case-listing window: the stored title text, moving fields between the lists and up and
// down, OK with nothing displayed, and Cancel.
#include "client/results/case_list_options_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/results/mdi_table.h"
#include "library/files/qm_file.h"
#include "tests/client/results/table_window_fixture.h"

namespace table_window_test {
namespace {

using D = TCaseListOptionsDialog;
using Items = std::vector<std::string>;

// A title is kept as one string in which a tilde stands for a line end, and the file information
// read below holds it up to the first "<|". A typed tilde therefore becomes a dash and a typed
// "<|" is split by a space, so neither can be taken for a separator.
TEST(CaseListOptionsTitle, TheEditedTextIsStoredWithTildesAsLineEnds) {
  // Blank lines collapse, so two line ends in a row give one tilde, and a trailing line end gives
  // none. The last case pins the limit: 600 characters are cut to 511.
  const std::vector<std::pair<std::string, std::string>> cases = {{"a\r\n\r\nb", "a~b"},
                                                                  {"a\r\nb\r\n", "a~b"},
                                                                  {"x~y", "x-y"},
                                                                  {"a<|b", "a< |b"},
                                                                  {"", ""},
                                                                  {std::string(600, 'z'), std::string(511, 'z')}};
  for (const auto& [edited, stored] : cases) {
    EXPECT_EQ(D::StoredTitle(edited), stored) << edited;
  }
}

TEST_F(TableWindowFixture, OptionsMoveFieldsBetweenTheListsAndStoreTheTitle) {
  // The second argument lists the displayed fields in column order, which leaves F3 and F7 of the
  // eight hidden.
  TMDITable& window = WideWindow(8, {0, 1, 2, 4, 5, 6});
  // The handler has to be registered before the options command further down, which opens the
  // dialog and runs these steps.
  ui.ExpectDialog("MatrixCaseOptionsBox", [](TDialogDriver& dialog) {
    EXPECT_EQ(dialog.GetItems(D::kHiddenId), (Items{"F3", "F7"}));
    EXPECT_EQ(dialog.GetItems(D::kDisplayedId), (Items{"F0", "F1", "F2", "F4", "F5", "F6"}));
    EXPECT_FALSE(dialog.IsEnabled(D::kShowSelectedId));
    EXPECT_TRUE(dialog.IsEnabled(D::kShowAllId));
    // The selected displayed entries are F1 and F4, so the shown fields go in at F1's place,
    // between F0 and F1.
    dialog.SelectItems(D::kDisplayedId, {1, 3});
    dialog.SelectItems(D::kHiddenId, {0, 1});
    dialog.Click(D::kShowSelectedId);
    EXPECT_EQ(dialog.GetItems(D::kDisplayedId), (Items{"F0", "F3", "F7", "F1", "F2", "F4", "F5", "F6"}))
        << "before the first selected displayed entry";
    EXPECT_FALSE(dialog.IsEnabled(D::kShowAllId));

    dialog.SelectItems(D::kDisplayedId, {0});
    EXPECT_FALSE(dialog.IsEnabled(D::kUpId));
    EXPECT_TRUE(dialog.IsEnabled(D::kDownId));
    // This selects F3 and F1. Up swaps each with the entry above it, and the selection follows the
    // moved entries, so Down can undo the step without selecting again.
    dialog.SelectItems(D::kDisplayedId, {1, 3});
    dialog.Click(D::kUpId);
    EXPECT_EQ(dialog.GetItems(D::kDisplayedId), (Items{"F3", "F0", "F1", "F7", "F2", "F4", "F5", "F6"}));
    EXPECT_FALSE(dialog.IsEnabled(D::kUpId)) << "the first selected is at the top";
    dialog.Click(D::kDownId);
    EXPECT_EQ(dialog.GetItems(D::kDisplayedId), (Items{"F0", "F3", "F7", "F1", "F2", "F4", "F5", "F6"}));
    // F7 and F1 are neighbours and must move as a block, with F2 passing above both. Moving the
    // upper one first would merely swap the two.
    dialog.SelectItems(D::kDisplayedId, {2, 3});
    dialog.Click(D::kDownId);
    EXPECT_EQ(dialog.GetItems(D::kDisplayedId), (Items{"F0", "F3", "F2", "F7", "F1", "F4", "F5", "F6"}));
    dialog.SelectItems(D::kDisplayedId, {6, 7});
    EXPECT_FALSE(dialog.IsEnabled(D::kDownId));

    // F7 is hidden before F3, yet the hidden list shows F3 first, as it sorts by field and not by
    // the order of hiding.
    dialog.SelectItems(D::kDisplayedId, {3});
    dialog.Click(D::kHideSelectedId);
    dialog.SelectItems(D::kDisplayedId, {1});
    dialog.Click(D::kHideSelectedId);
    EXPECT_EQ(dialog.GetItems(D::kHiddenId), (Items{"F3", "F7"})) << "in field order";
    dialog.SetText(D::kTitlesId, "Title\r\n\r\nSecond~line");
    EXPECT_TRUE(dialog.IsEnabled(D::kDisplayTitlesId));
    dialog.Click(IDOK);
  });
  Command(W::kOptions);
  // F2 stays ahead of F1 from the earlier Down step, which shows that the dialog's order reaches
  // the grid.
  EXPECT_EQ(window.Grid().GetColumnOrder(), (std::vector<int32_t>{0, 2, 1, 4, 5, 6}));
  const std::string information = window.File().GetInformation().GetCString();
  EXPECT_EQ(information.substr(0, information.find("<|")), "Title~Second-line");
  EXPECT_TRUE(window.Grid().IsLayoutModified());
}

TEST_F(TableWindowFixture, OptionsRefuseToDisplayNothingAndCancelChangesNothing) {
  TMDITable& window = WideWindow(4, {2, 0});
  ui.ExpectDialog("MatrixCaseOptionsBox", [](TDialogDriver& dialog) {
    dialog.Click(D::kHideAllId);
    EXPECT_EQ(dialog.GetItems(D::kHiddenId), (Items{"F0", "F1", "F2", "F3"}));
    dialog.Click(IDOK);
    EXPECT_TRUE(dialog.IsOpen());
    // Show All changes the dialog's lists only. Had Cancel applied them, the grid would have four
    // columns instead of 2 and 0.
    dialog.Click(D::kShowAllId);
    dialog.Click(IDCANCEL);
  });
  // The alert is raised by the OK click inside the handler, so it too must be expected before the
  // command runs.
  ui.ExpectBox("ALERT:\n\nAt least one variable must be selected for viewing.", "Options");
  Command(W::kOptions);
  EXPECT_EQ(window.Grid().GetColumnOrder(), (std::vector<int32_t>{2, 0}));
  EXPECT_FALSE(window.Grid().IsLayoutModified());
}

}  // namespace
}  // namespace table_window_test
