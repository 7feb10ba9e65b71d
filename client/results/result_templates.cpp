/*
 * Builds the result windows' dialog, string and menu resources in code and registers them under
 * fixed names and ids. The options dialogs share one layout routine: each registration passes
 * captions and control ids, and the positions, frame heights and dialog size are computed from the
 * number of entries, so a box is added or dropped by editing its list alone. The number filter
 * dialog has hand-set positions instead, and the menu ties its entries to the command ids of the
 * matrix window class. The single entry point at the end runs the registrations.
 */
#include "client/results/result_templates.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "client/results/mdi_matrix.h"
#include "client/shell/shell_ids.h"
#include "client/shell/shell_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"
#include "platform/ui/string_table.h"
#include "platform/ui/win_values.h"

namespace {

// A column of check boxes under a group box caption.
struct TBoxGroup {
  std::string caption;
  // Each pair is a control id and its text; list order is the order from top to bottom.
  std::vector<std::pair<int, std::string>> boxes;
};

// The options templates: the titles edit across the top, the statistics groups side by side below it, then a
// column with the display boxes and the row boxes, and the buttons at the right.
TDialogTemplate OptionsBox(const char* name, bool rateTexts, const std::vector<TBoxGroup>& statistics,
                           const std::vector<std::pair<int, std::string>>& rows) {
  constexpr int kMargin = 7;
  // Columns start every 130 units, this width plus a gap of 6, so with the margin of 7 they begin
  // at 7, 137 and 267.
  constexpr int kColumn = 124;
  constexpr int kLine = 11;
  // The titles edit ends at 17 + 40 = 57, which leaves 7 units above the groups.
  constexpr int kTop = 64;
  // A copy that the Display and Rows groups are appended to; the placing loop relies on the
  // statistics groups coming first.
  std::vector<TBoxGroup> groups = statistics;
  TBoxGroup display{"Display",
                    {{113, rateTexts ? "Display T&itles" : "Display Ti&tles"},
                     {114, rateTexts ? "Display F&ootnotes" : "Display Foot&notes"},
                     {115, "Display &Flags"}}};
  groups.push_back(display);
  // Without row boxes the group is left out altogether, as an empty one would still draw its
  // frame.
  if (!rows.empty()) {
    groups.push_back({"Rows", rows});
  }
  // The label has to come directly before the edit: in a Windows dialog the mnemonic of a static
  // text moves the focus to the next control that can take it.
  std::vector<TControlTemplate> controls = {{-1, kStatic, "&Titles (one per line, up to 5)", {kMargin, 7, 200, 8}}};
  // Counted from the argument because groups now holds Display and perhaps Rows as well; it is
  // also the index of the first group in the last column.
  const int statisticColumns = static_cast<int>(statistics.size());
  // The extra column is the one for Display and Rows. One statistics group gives 7 + 2 * 130 =
  // 267, two give 397.
  const int width = kMargin + (statisticColumns + 1) * (kColumn + 6);
  controls.push_back(
      {100, kEdit | kBorder | kMultiLine | kAutoHScroll | kVScroll, "", {kMargin, 17, width - 2 * kMargin, 40}});
  int bottom = kTop;
  int column = 0;
  int extraTop = kTop;
  for (size_t g = 0; g < groups.size(); ++g) {
    const bool side = static_cast<int>(g) >= statisticColumns;
    // Statistics groups each take the next column, while the side groups all share the one after
    // the last of them.
    const int x = kMargin + (side ? statisticColumns : column) * (kColumn + 6);
    const int y = side ? extraTop : kTop;
    // Of the 14 units beyond the boxes, 11 lie above the first one for the caption. Eight boxes
    // make a frame 102 high.
    const int height = 14 + kLine * static_cast<int>(groups[g].boxes.size());
    controls.push_back({-1, kGroupBox, groups[g].caption, {x, y, kColumn, height}});
    int line = y + 11;
    for (const auto& [id, text] : groups[g].boxes) {
      controls.push_back({id, kCheckBox, text, {x + 6, line, kColumn - 10, 10}});
      line += kLine;
    }
    // In the last column the next group goes below this one: Display with its three boxes runs
    // from 64 to 111, so Rows starts at 115. A statistics group moves on to the next column
    // instead.
    if (side) {
      extraTop = y + height + 4;
    } else {
      ++column;
    }
    // Either a statistics column or the side column may reach lowest, so the dialog's height
    // follows the largest end.
    bottom = std::max(bottom, y + height);
  }
  // The buttons stand to the right of the computed width, so the dialog is 4 + 50 + 7 units wider:
  // 267 becomes 328 and 397 becomes 458.
  const int buttons = width + 4;
  controls.push_back({IDOK, kDefPushButton, "OK", {buttons, 7, 50, 14}});
  controls.push_back({IDCANCEL, kPushButton, "Cancel", {buttons, 25, 50, 14}});
  controls.push_back({9, kPushButton, "&Help", {buttons, 43, 50, 14}});
  return {name, "Matrix Options", {buttons + 50 + kMargin, bottom + kMargin}, kDialogFont, controls};
}

// Control ids are unique only within one template: 138 is a confidence interval box in the
// survival template and "Percent" in the prevalence one. Code that reads these boxes must know
// which template it has open.
void RegisterOptionsBoxes() {
  // Here the side column sets the height: eight statistics boxes end at 64 + 102 = 166, but the
  // four row boxes under Display end at 115 + 58 = 173, so the dialog is 180 high.
  RegisterDialogTemplate(OptionsBox("MatrixOptionsBox", true,
                                    {{"Statistics",
                                      {{102, "&Rates"},
                                       {103, "&Standard Errors"},
                                       {104, "Confidence &Intervals"},
                                       {105, "&Counts"},
                                       {106, "&Populations"},
                                       {109, "Ra&te Ratios"},
                                       {110, "R&atio CIs"},
                                       {111, "Ratio P-&Values"}}}},
                                    {{112, "Hide &Zero Count Rows "},
                                     {116, "&Hide Rate/Count Rows"},
                                     {117, "Hide &PC Rows"},
                                     {118, "Hide &APC Rows"}}));
  // Shares ids 104, 105 and the row boxes with the template above, but 102 means trends here and
  // rates there.
  RegisterDialogTemplate(OptionsBox(
      "MatrixFreqOptionsBox", true,
      {{"Statistics",
        {{102, "Tre&nds"},
         {104, "Confidence &Intervals"},
         {105, "&Counts"},
         {107, "P&ercentages"},
         {108, "Cu&mulative Percentages"}}}},
      {{112, "Hide &Zero Count Rows "}, {116, "&Hide Count Rows"}, {117, "Hide &PC Rows"}, {118, "Hide &APC Rows"}}));
  // Several texts occur in both groups, so only the id tells them apart: "Observed" is 125 in the
  // detailed group and 133 in the summary. The thirteen detailed boxes end at 64 + 157 = 221 and
  // set the height, 228.
  RegisterDialogTemplate(OptionsBox("MatrixSurvOptionsBox", false,
                                    {{"Detailed Life Statistics",
                                      {{120, "&Alive at Start"},
                                       {121, "&Died"},
                                       {122, "&Lost to Followup"},
                                       {123, "&Withdrawn"},
                                       {124, "Ad&justed Alive"},
                                       {125, "&Observed"},
                                       {126, "&Expected"},
                                       {127, "&Relative"},
                                       {128, "All &CODs"},
                                       {129, "S&pecified COD"},
                                       {130, "Ot&her CODs"},
                                       {139, "&Std Errors"},
                                       {140, "Conf &Intervals"}}},
                                     {"Summary Statistics",
                                      {{131, "&N"},
                                       {132, "&Median"},
                                       {133, "&Observed"},
                                       {134, "&Expected"},
                                       {135, "&Relative"},
                                       {136, "&Crude"},
                                       {137, "&Std Errors"},
                                       {138, "Conf &Intervals"}}}},
                                    {{112, "Hide &zero count summary rows"}}));
  // The empty last argument means no Rows group, so Display stands alone in the side column.
  RegisterDialogTemplate(OptionsBox("MatrixSIROptionsBox", false,
                                    {{"Statistics",
                                      {{160, "&Observed"},
                                       {161, "E&xpected"},
                                       {162, "O/&E"},
                                       {163, "&Conf Ints"},
                                       {164, "Excess &Risk"},
                                       {165, "Person &Yrs at Risk"},
                                       {166, "&Persons"},
                                       {167, "Mean &Age at Exposure"},
                                       {168, "Mean &Date of Exposure"},
                                       {169, "&Mean Pers Yrs Risk"},
                                       {170, "Mean Date of E&vent"},
                                       {171, "Mean A&ge at Event"}}}},
                                    {}));
  RegisterDialogTemplate(
      OptionsBox("MatrixSIRFreqOptionsBox", false,
                 {{"Statistics", {{172, "Counts"}, {173, "Percentages"}, {174, "Cumulative Percentages"}}}},
                 {{112, "Hide &Zero Count Rows "}}));
  RegisterDialogTemplate(OptionsBox("MatrixPrevOptionsBox", false,
                                    {{"Prevalence",
                                      {{138, "Percent"},
                                       {139, "Count"},
                                       {140, "Population"},
                                       {141, "Known Alive"},
                                       {142, "Lost"},
                                       {143, "Lost Est Alive"},
                                       {144, "Dead"},
                                       {145, "Percent SE"},
                                       {146, "Percent CIs"},
                                       {147, "Count SE"},
                                       {148, "Count CIs"}}},
                                     {"Detailed Survival",
                                      {{149, "Alive"},
                                       {150, "Lost"},
                                       {151, "Dead"},
                                       {152, "Observed Interval"},
                                       {153, "Observed Cumulative"},
                                       {154, "Number Used Interval"},
                                       {155, "Number Used as Last"},
                                       {156, "Expected Interval"},
                                       {157, "Expected Cumulative"},
                                       {158, "Relative Interval"},
                                       {159, "Relative Cumulative"}}}},
                                    {}));
}

void RegisterFilterNumberBox() {
  // The ids run without a gap and each text is ten times the one before, so 11800 + n stands for
  // 10 to the power n - 9: 11809 is 1 and 11812 is 1,000. A text put in between would break that
  // relation.
  RegisterStrings({{11800, "0.000000001"},
                   {11801, "0.00000001"},
                   {11802, "0.0000001"},
                   {11803, "0.000001"},
                   {11804, "0.00001"},
                   {11805, "0.0001"},
                   {11806, "0.001"},
                   {11807, "0.01"},
                   {11808, "0.1"},
                   {11809, "1"},
                   {11810, "10"},
                   {11811, "100"},
                   {11812, "1,000"},
                   {11813, "10,000"},
                   {11814, "100,000"},
                   {11815, "1,000,000"}});
  // The combo box's height of 120 includes its dropped list, as usual in Windows. The sample has
  // kNoPrefix so that an ampersand in it is drawn as itself and not taken as a mnemonic mark.
  RegisterDialogTemplate({"FilterNumberBox",
                          "Filter Number",
                          {200, 132},
                          kDialogFont,
                          {{-1, kStatic, "&Rounding:", {7, 9, 40, 8}},
                           {101, kComboBox | kDropDownList | kVScroll, "", {50, 7, 80, 120}},
                           {102, kCheckBox, "&Thousands Separator", {7, 26, 100, 10}},
                           {103, kCheckBox, "&Prefix Character(s):", {7, 42, 90, 10}},
                           {104, kEdit | kBorder | kAutoHScroll, "$", {100, 40, 30, 12}},
                           {105, kCheckBox, "&Suffix Character(s):", {7, 58, 90, 10}},
                           {106, kEdit | kBorder | kAutoHScroll, "%", {100, 56, 30, 12}},
                           {-1, kGroupBox, "Sample", {7, 76, 123, 30}},
                           {107, kStatic | kCenter | kNoPrefix, "-5,555,555.56", {12, 89, 113, 10}},
                           {IDOK, kDefPushButton, "OK", {143, 7, 50, 14}},
                           {IDCANCEL, kPushButton, "Cancel", {143, 25, 50, 14}},
                           {9, kPushButton, "&Help", {143, 43, 50, 14}}}});
}

// The result windows' menu: Edit, then the Matrix pop-up (the Object group), then Window.
void RegisterMatrixMenu() {
  using W = TMDIMatrix;
  // Entries that open a pop-up carry command 0 and a nested list; the others carry a command id.
  // In a Windows menu the text after the tab is only displayed and binds no key, so changing a
  // shortcut means changing its accelerator too.
  RegisterMenuTemplate(
      {"MatrixMenu",
       {{"&Edit",
         0,
         {{"&Copy",
           0,
           {{"&Cell\tCtrl+C", W::kCopyCell},
            {"&Page\tCtrl+P", W::kCopyPage},
            {"&All Pages\tCtrl+M", W::kCopyAllPages},
            {"&Session Information\tCtrl+R", W::kCopySessionInfo}}},
          {"&Highlight All", 0, {{"&Columns\tCtrl+A", W::kSelectAllColumns}, {"&Rows", W::kSelectAllRows}}}}},
        {"&Matrix",
         0,
         {{"&First", W::kFirstPage},
          {"&Previous", W::kPreviousPage},
          {"&Next", W::kNextPage},
          {"&Last", W::kLastPage},
          {},
          {"&Options...", W::kOptions},
          {"O&rder", 0, {{"&Column...", W::kOrderColumns}, {"&Row...", W::kOrderRows}}},
          {"&Font...", W::kFont},
          {"F&ilter...", W::kFilter},
          {"&Lock", W::kLock},
          {},
          {"E&xport", 0, {{"Text File...", W::kExportText}, {"MP-SIR Rate...", W::kExportReferentRates}}},
          {"&Retrieve Session", W::kRetrieveSession},
          {"&Properties...", W::kProperties}}},
        ChildWindowPopup()}});
}

}  // namespace

void RegisterResultTemplates() {
  RegisterFilterNumberBox();
  RegisterOptionsBoxes();
  RegisterMatrixMenu();
}
