#include "client/jobs/job_templates.h"

#include <cstdint>

#include "client/jobs/job_ids.h"
#include "client/shell/shell_templates.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/menu.h"
#include "platform/ui/string_table.h"

namespace {

// A control that keeps its distance to the panel's bottom edge.
constexpr uint32_t kBelow = kAnchorLeft | kAnchorBottom;

}  // namespace

void RegisterJobTemplates() {
  // The value lines are as wide as the longest statistic name (6010) needs in the dialog font; the database line
  // has two lines, for a registry database's name is longer still. The current operation stretches down when the
  // panel grows to give its text the lines it needs, and what lies below it moves down with the panel's bottom.
  RegisterDialogTemplate({"JobBox",
                          "Job",
                          {216, 156},
                          kDialogFont,
                          {{-1, kGroupBox, "Information", {4, 2, 208, 68}},
                           {-1, kStatic, "Session:", {10, 14, 40, 8}},
                           {100, kStatic | kNoPrefix, "", {52, 14, 156, 8}},
                           {-1, kStatic, "Statistic:", {10, 26, 40, 8}},
                           {101, kStatic | kNoPrefix, "", {52, 26, 156, 18}},
                           {-1, kStatic, "Database:", {10, 46, 40, 8}},
                           {102, kStatic | kNoPrefix, "", {52, 46, 156, 18}},
                           {-1, kStatic, "Current Operation:", {4, 76, 100, 8}},
                           {103, kStatic | kNoPrefix, "", {4, 86, 208, 8}, kBelow | kAnchorTop},
                           {104, kGauge, "", {4, 96, 208, 10}, kBelow},
                           {-1, kStatic, "Overall:", {4, 112, 100, 8}, kBelow},
                           {105, kGauge, "", {4, 122, 208, 10}, kBelow},
                           {IDCANCEL, kDefPushButton, "Cancel", {49, 138, 50, 14}, kBelow},
                           {106, kPushButton, "Finish &Offline", {117, 138, 50, 14}, kBelow}}});
  RegisterMenuTemplate(
      {"ThreadMenu",
       {{"&Edit",
         0,
         {{"&Undo\tCtrl+Z", 24321}, {}, {"Cu&t\tCtrl+X", 24322}, {"&Copy\tCtrl+C", 24323}, {"&Paste\tCtrl+V", 24324}}},
        {"&Job", 0, {{"&Cancel", CM_JOBCANCEL}}},
        ChildWindowPopup()}});
  RegisterStrings({{6000, "Frequencies"},
                   {6001, "Crude Rates"},
                   {6002, "Age-Adjusted Rates"},
                   {6003, "Trends (Age-Specific)"},
                   {6004, "Trends (Age-Adjusted)"},
                   {6005, "Relative Survival"},
                   {6006, "Observed Survival Only"},
                   {6007, "Crude Probability of Death Using Expected Survival"},
                   {6008, "Case Listing"},
                   {6009, "Cause-Specific Survival"},
                   {6010, "Crude Probability of Death Using Cause of Death"},
                   {6011, "Standardized Incidence Ratio"},
                   {6012, "Crude Prevalence Percents"},
                   {6013, "Age-Adjusted Prevalence Percents"},
                   {6014, "Prevalence Counts"}});
}
