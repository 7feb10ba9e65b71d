#include "client/results/result_templates.h"

#include "client/results/mdi_matrix.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"
#include "platform/ui/string_table.h"
#include "platform/ui/win_values.h"

namespace {

void RegisterFilterNumberBox() {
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
  RegisterMenuTemplate({"MatrixMenu",
                        {{"&Edit",
                          0,
                          {{"&Copy",
                            0,
                            {{"&Cell\tCtrl+C", W::kCopyCell},
                             {"&Page\tCtrl+P", W::kCopyPage},
                             {"&All Pages\tCtrl+M", W::kCopyAllPages}}},
                           {"&Highlight All",
                            0,
                            {{"&Columns\tCtrl+A", W::kSelectAllColumns}, {"&Rows", W::kSelectAllRows}}}}},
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
                         {"&Window",
                          0,
                          {{"&Cascade", CM_CASCADECHILDREN},
                           {"&Tile", CM_TILECHILDREN},
                           {"&Arrange Icons", CM_ARRANGEICONS},
                           {},
                           {"C&lose All", CM_CLOSEALL},
                           {"&Minimize All", CM_MINIMIZEALL}}}}});
}

}  // namespace

void RegisterResultTemplates() {
  RegisterFilterNumberBox();
  RegisterMatrixMenu();
}
