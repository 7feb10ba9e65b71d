// The interval edit of the session pages: its whole-text check with the value-name message, and its key filter.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "client/sessionui/common/interval_edit.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "tests/client/shell/shell_fixture.h"
#include "tests/support/ui/dialog_driver.h"

namespace {

// Edits 100 to 105: no option, list, pairs and list, pairs, decimals and list, decimals.
constexpr int kPlainId = 100;
constexpr int kListId = 101;
constexpr int kPairListId = 102;
constexpr int kPairId = 103;
constexpr int kDecimalListId = 104;
constexpr int kDecimalId = 105;

// The order follows the ids: the name of an edit is kNames[id - kPlainId], and the expected
// messages are built that way.
const char* const kNames[] = {"Intervals", "Summary Intervals", "Special Intervals",
                              "Pair",      "Confidence Levels", "Confidence Limit"};

class IntervalBox : public TDialog {
 public:
  // The three flags are pairs, decimals and list, in that order. The last number caps the length:
  // the decimal edit takes six characters, and 0 sets no cap here.
  IntervalBox()
      : TDialog(nullptr, "IntervalsBox"),
        edits{{{this, kPlainId, kNames[0], false, false, false, 0},
               {this, kListId, kNames[1], false, false, true, 0},
               {this, kPairListId, kNames[2], true, false, true, 0},
               {this, kPairId, kNames[3], true, false, false, 0},
               {this, kDecimalListId, kNames[4], false, true, true, 0},
               {this, kDecimalId, kNames[5], false, true, false, 6}}} {}

  // The id must lie between kPlainId and kDecimalId, as it is turned into an array index without a
  // check.
  TObIntervalEdit& Edit(int id) { return edits[static_cast<size_t>(id - kPlainId)]; }

  std::array<TObIntervalEdit, 6> edits;
};

class IntervalEditTest : public shell_test::ShellFixture {
 protected:
  IntervalEditTest() {
    TDialogTemplate box{"IntervalsBox", "Intervals", {200, 120}, kDialogFont, {}};
    // The template gets a control for each edit object under the same id, 16 units apart: edit 100
    // sits at 4, edit 105 at 84.
    for (int id = kPlainId; id <= kDecimalId; ++id) {
      box.controls.push_back({id, kEdit | kBorder | kAutoHScroll, "", {4, 4 + 16 * (id - kPlainId), 120, 12}});
    }
    box.controls.push_back({IDOK, kDefPushButton, "OK", {140, 4, 50, 14}});
    box.controls.push_back({IDCANCEL, kPushButton, "Cancel", {140, 22, 50, 14}});
    RegisterDialogTemplate(box);
  }

  // Execute returns once the script has closed the box, so each script must end with a click that
  // closes it.
  void Run(IntervalBox& box, const std::function<void(TDialogDriver&)>& script) {
    ui.ExpectDialog("IntervalsBox", script);
    box.Execute();
    EXPECT_TRUE(ui.Done());
  }
};

TEST_F(IntervalEditTest, ValidateAcceptsStrictlyIncreasingListsOnly) {
  struct Case {
    const char* text;
    int id;
    bool valid;
  };
  // Values must rise strictly, across pairs too: "1-5,6-10" passes, but "1-5,5-10" repeats the 5
  // and fails. "1e3,500" reads as 1 and 500 and passes, whereas "1e3,1" reads as 1 and 1 and
  // fails. An empty text is valid.
  const Case cases[] = {
      {"", kPlainId, true},
      {"0", kPlainId, true},
      {"1,2,3", kListId, true},
      {"3,2", kListId, false},
      {"1,1", kListId, false},
      {"1,,2", kListId, false},
      {"1,2,", kListId, false},
      {"1,2", kPlainId, false},
      {"1-5,6-10", kPairListId, true},
      {"1-5,5-10", kPairListId, false},
      {"5-1", kPairId, false},
      {"1", kPairId, false},
      {"1-5-9", kPairId, false},
      {"0.5,1.5", kDecimalListId, true},
      {"1.2.3", kDecimalId, false},
      // A part must begin with decimal digits; what follows the number is ignored, so an exponent or a hex
      // prefix is not read as part of the value.
      {"abc", kPlainId, false},
      {"inf", kPlainId, false},
      {"nan", kPlainId, false},
      {".5", kDecimalId, false},
      {"1e3,500", kListId, true},
      {"1e3,1", kListId, false},
      {"0x10,5", kListId, true},
      {"1-x", kPairId, false},
  };
  IntervalBox box;
  Run(box, [&](TDialogDriver& d) {
    for (const Case& c : cases) {
      TObIntervalEdit& edit = box.Edit(c.id);
      edit.SetText(c.text);
      // Focus starts on OK, so the check below can tell the two outcomes apart: a failure moves it
      // into the edit, a valid text leaves it where it was.
      d.Focus(IDOK);
      if (!c.valid) {
        ui.ExpectBox("The value \"" + std::string(c.text) + "\" is not valid for " + kNames[c.id - kPlainId] + ".",
                     "Invalid Input")
            .Answer(IDOK);
      }
      EXPECT_EQ(edit.Validate(), c.valid) << '"' << c.text << "\" in edit " << c.id;
      EXPECT_TRUE(ui.Done()) << c.text;
      EXPECT_EQ(d.FocusId(), c.valid ? IDOK : c.id) << c.text;
    }
    d.Click(IDCANCEL);
  });
}

TEST_F(IntervalEditTest, AFailureNamesTheWholeTextAndTheValue) {
  IntervalBox box;
  Run(box, [&](TDialogDriver& d) {
    box.Edit(kListId).SetText("1,1");
    ui.ExpectBox("The value \"1,1\" is not valid for Summary Intervals.", "Invalid Input")
        .WithType(MB_OK | MB_ICONEXCLAMATION)
        .Answer(IDOK);
    EXPECT_FALSE(box.Edit(kListId).Validate());
    EXPECT_EQ(d.GetText(kListId), "1,1") << "the text stays as typed";
    d.Click(IDCANCEL);
  });
}

TEST_F(IntervalEditTest, TheKeyFilterTakesTheOptionsKeysAndKeepsSeparatorsApart) {
  struct Case {
    int id;
    const char* typed;
    const char* text;
  };
  // In ",12,,3" the first comma has nothing before it and the third follows another comma, so both
  // are dropped and "12,3" remains. In ".5,.5..6" the leading point goes, the one after the comma
  // stays, and the doubled one is taken once. The plus sign may be repeated. The last edit stops
  // at six characters.
  const Case cases[] = {
      {kPlainId, "1a2 -3.4+,5", "12345"},     {kListId, ",12,,3", "12,3"},       {kListId, "12,-.+", "12,"},
      {kPairListId, "1-5,-6--7", "1-5,6-7"},  {kPairListId, "-1+", "1+"},        {kPairId, "+1++", "+1++"},
      {kDecimalListId, ".5,.5..6", "5,.5.6"}, {kDecimalId, "1234567", "123456"},
  };
  IntervalBox box;
  Run(box, [&](TDialogDriver& d) {
    for (const Case& c : cases) {
      // The filter drops some separators at the start of the text, so each case has to begin with
      // an empty edit.
      box.Edit(c.id).Clear();
      // Type sends single keys through the filter. SetText bypasses it, which is how the
      // validation cases get texts such as "abc" into an edit.
      d.Type(c.id, c.typed);
      EXPECT_EQ(d.GetText(c.id), c.text) << c.typed << " into edit " << c.id;
    }
    d.Click(IDCANCEL);
  });
}

}  // namespace
