/*
 * Registers the two layouts that the progress dialog classes address by control id: 100 and 102
 * take texts, 101 and 103 are gauges and IDCANCEL is the button. An id changed here must change
 * there too.
 */
#include "client/jobs/progress_templates.h"

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_values.h"

void RegisterProgressTemplates() {
  RegisterDialogTemplate({"MeterBox",
                          "",
                          {200, 56},
                          kDialogFont,
                          {{100, kStatic | kNoPrefix, "", {8, 6, 184, 10}},
                           {101, kGauge, "", {8, 18, 184, 10}},
                           {IDCANCEL, kPushButton, "Cancel", {75, 36, 50, 14}}}});
  // Keeps 100, 101 and IDCANCEL from the simple layout, so the base class drives the current row
  // and the button unchanged.
  RegisterDialogTemplate({"MultiMeterBox",
                          "Progress",
                          {200, 88},
                          kDialogFont,
                          {{-1, kStatic, "Current:", {8, 6, 40, 10}},
                           {100, kStatic | kNoPrefix, "", {48, 6, 144, 10}},
                           {101, kGauge, "", {8, 18, 184, 10}},
                           {-1, kStatic, "Overall:", {8, 36, 40, 10}},
                           {102, kStatic | kNoPrefix, "", {48, 36, 144, 10}},
                           {103, kGauge, "", {8, 48, 184, 10}},
                           {IDCANCEL, kPushButton, "Cancel", {75, 68, 50, 14}}}});
}
