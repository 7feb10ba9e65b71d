// The number filter dialog: the rounding list against the filter's rounding place and decimals, the prefix and
// suffix switches with their texts, the sample of each value kind as the working filter shows it, and a Cancel that
// leaves the caller's filter alone.
#include "client/results/filter_number_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "client/results/result_templates.h"
#include "library/formats/qm_number_filter.h"
#include "tests/support/ui/scripted_modal_host.h"

namespace {

using D = TFilterNumberDialog;

// A scripted dialog runs inside Execute: a test first hands ExpectDialog the steps, then calls
// Execute, and checks the caller's filter after it returns.
class FilterNumberDialogTest : public ::testing::Test {
 protected:
  FilterNumberDialogTest() { RegisterResultTemplates(); }

  // The filter with a rounding place and its decimals.
  static QmNumberFilter Filter(int16_t place, int16_t decimals) {
    // Places count whole digits from 1 upwards and decimals from -1 downwards: place 1 is "1", 4
    // is "1,000", -2 is "0.01". The decimals are stored separately, so a caller has to pass a
    // matching pair such as (-2, 2).
    QmNumberFilter filter;
    filter.SetRoundingVars(place);
    filter.SetDecimalPlaces(decimals);
    return filter;
  }
  static std::string Shown(const QmNumberFilter& filter, double value) {
    // The text is copied into the returned string before this local buffer goes away.
    char text[100] = {};
    return filter.FilterValue(text, 100, value);
  }

  TScriptedModalHost ui;
};

TEST_F(FilterNumberDialogTest, TheRoundingListFollowsThePlaceBothWays) {
  QmNumberFilter filter = Filter(-2, 2);
  ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
    EXPECT_EQ(d.Dialog().GetCaption(), "Filter Number");
    const std::vector<std::string> items = d.GetItems(D::kRoundingId);
    // Nine decimal steps (places -9 to -1) and seven whole ones (places 1 to 7) make 16 items.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items.front(), "0.000000001");
    EXPECT_EQ(items.back(), "1,000,000");
    EXPECT_EQ(items[static_cast<size_t>(d.GetSelIndex(D::kRoundingId))], "0.01");
    d.SelectString(D::kRoundingId, "1,000");
    d.Click(IDOK);
  });
  EXPECT_EQ(D(nullptr, filter, 'N').Execute(), IDOK);
  // "1,000" is 1 followed by three more digits, hence place 4; a whole place also brings the
  // decimals from 2 down to 0.
  EXPECT_EQ(filter.GetRoundingPlace(), 4);
  EXPECT_EQ(filter.GetDecimalPlaces(), 0);

  // The cases take both ends of the list and both sides of the step from -1 to 1, where no place 0
  // lies between.
  const struct {
    const char* item;
    int16_t place;
    int16_t decimals;
  } cases[] = {{"0.000000001", -9, 9}, {"0.1", -1, 1}, {"1", 1, 0}, {"10", 2, 0}, {"1,000,000", 7, 0}};
  for (const auto& c : cases) {
    QmNumberFilter opened = Filter(c.place, c.decimals);
    ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.GetItems(D::kRoundingId)[static_cast<size_t>(d.GetSelIndex(D::kRoundingId))], c.item);
      // Going to item 0 first makes the later choice a real change of selection, except in the
      // first case, whose item is item 0 itself.
      d.Select(D::kRoundingId, 0);
      d.SelectString(D::kRoundingId, c.item);
      d.Click(IDOK);
    });
    EXPECT_EQ(D(nullptr, opened, 'N').Execute(), IDOK);
    EXPECT_EQ(opened.GetRoundingPlace(), c.place) << c.item;
    EXPECT_EQ(opened.GetDecimalPlaces(), c.decimals) << c.item;
  }
}

TEST_F(FilterNumberDialogTest, PrefixAndSuffixAreOfferedAndCutToFourCharacters) {
  QmNumberFilter filter = Filter(-2, 2);
  filter.SetThousandSeparator(true);
  ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
    EXPECT_TRUE(d.IsChecked(D::kThousandsId));
    EXPECT_FALSE(d.IsChecked(D::kPrefixUsedId));
    // A filter without prefix or suffix still gets "$" and "%" proposed in the text fields, but
    // the sample ignores them until their switches are on.
    EXPECT_EQ(d.GetText(D::kPrefixId), "$");
    EXPECT_FALSE(d.IsChecked(D::kSuffixUsedId));
    EXPECT_EQ(d.GetText(D::kSuffixId), "%");
    // -5555555.5556 rounded to hundredths ends in .56.
    EXPECT_EQ(d.GetText(D::kSampleId), "-5,555,555.56");
    d.Click(D::kPrefixUsedId);
    // The expected sample comes from a copy with the prefix set by hand, since the caller's filter
    // stays without it until OK.
    QmNumberFilter prefixed = filter;
    prefixed.SetPrefixVars("$");
    EXPECT_EQ(d.GetText(D::kSampleId), Shown(prefixed, -5555555.5556));
    EXPECT_NE(d.GetText(D::kSampleId).find('$'), std::string::npos);
    d.Click(D::kSuffixUsedId);
    d.SetText(D::kSuffixId, " cases");
    // " cases" has six characters and the leading space counts, so four leave " cas". The sample
    // already shows the cut text while the dialog is open.
    prefixed.SetSuffixVars(" cas");
    EXPECT_EQ(d.GetText(D::kSampleId), Shown(prefixed, -5555555.5556));
    d.Click(IDOK);
  });
  EXPECT_EQ(D(nullptr, filter, 'N').Execute(), IDOK);
  EXPECT_EQ(std::string(filter.GetPrefix()), "$");
  EXPECT_EQ(std::string(filter.GetSuffix()), " cas");

  // A new dialog on the saved filter finds both switches on, because the filter now has both
  // texts.
  ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
    EXPECT_TRUE(d.IsChecked(D::kPrefixUsedId));
    EXPECT_TRUE(d.IsChecked(D::kSuffixUsedId));
    EXPECT_EQ(d.GetText(D::kSuffixId), " cas");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(D(nullptr, filter, 'N').Execute(), IDCANCEL);
}

TEST_F(FilterNumberDialogTest, TheSampleIsOfTheValueKind) {
  QmNumberFilter filter = Filter(-4, 4);
  filter.SetThousandSeparator(true);
  char text[100] = {};
  // All calls share one buffer, which is fine because each result is copied into its string before
  // the next call writes. The argument's type picks the formatting for the kind, and 'S' uses
  // -5555 because -5555555 does not fit in 16 bits.
  const struct {
    char kind;
    std::string expected;
  } cases[] = {{'N', "-5,555,555.5556"},
               {'I', filter.FilterValue(text, 100, int32_t{-5555555})},
               {'S', filter.FilterValue(text, 100, int16_t{-5555})}};
  for (const auto& c : cases) {
    ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
      EXPECT_EQ(d.GetText(D::kSampleId), c.expected) << c.kind;
      d.Click(IDCANCEL);
    });
    D(nullptr, filter, c.kind).Execute();
  }
  // Whole numbers get the filter's four decimals too.
  EXPECT_EQ(cases[1].expected, "-5,555,555.0000");
  EXPECT_EQ(cases[2].expected, "-5,555.0000");
}

TEST_F(FilterNumberDialogTest, CancelLeavesTheCallersFilterAfterChanges) {
  QmNumberFilter filter = Filter(-1, 1);
  filter.SetSuffixVars("%");
  // A copy taken before the dialog, so that the final checks compare with the starting state.
  const QmNumberFilter before = filter;
  ui.ExpectDialog("FilterNumberBox", [&](TDialogDriver& d) {
    d.SelectString(D::kRoundingId, "100");
    d.Click(D::kThousandsId);
    d.Click(D::kPrefixUsedId);
    d.SetText(D::kPrefixId, "EUR ");
    // The dialog edits a filter of its own, which shows the changes at once: "100" is place 3, and
    // "EUR " fills the four characters with its trailing space kept.
    const QmNumberFilter& working = static_cast<D&>(d.Dialog()).GetWorkingFilter();
    EXPECT_EQ(working.GetRoundingPlace(), 3);
    EXPECT_EQ(std::string(working.GetPrefix()), "EUR ");
    EXPECT_EQ(d.GetText(D::kSampleId), Shown(working, -5555555.5556));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(D(nullptr, filter, 'N').Execute(), IDCANCEL);
  EXPECT_EQ(filter.GetRoundingPlace(), before.GetRoundingPlace());
  EXPECT_EQ(filter.GetDecimalPlaces(), before.GetDecimalPlaces());
  EXPECT_FALSE(filter.GetThousandSeparator());
  EXPECT_EQ(std::string(filter.GetPrefix()), "");
  EXPECT_EQ(std::string(filter.GetSuffix()), "%");
}

}  // namespace
