#include "client/results/table_templates.h"

#include "client/results/mdi_table.h"
#include "client/shell/shell_ids.h"
#include "platform/ui/menu.h"
#include "platform/ui/win_values.h"

// Edit, then the Matrix pop-up (the Object group), then Window.
void RegisterTableTemplates() {
  using W = TMDITable;
  RegisterMenuTemplate({"TableMenu",
                        {{"&Edit",
                          0,
                          {{"&Copy",
                            0,
                            {{"Selected &Cells\tCtrl+C", W::kCopy},
                             {"&Session Information\tCtrl+R", W::kCopySessionInformation}}},
                           {"&Highlight All", 0, {{"&Columns\tCtrl+A", W::kSelectAllColumns}, {"&Rows", W::kSelectAllRows}}},
                           {},
                           {"F&ind...\tCtrl+F", W::kFind}}},
                         {"&Matrix",
                          0,
                          {{"&Options...", W::kOptions},
                           {"&Font...", W::kFont},
                           {"&Display Row Numbers", W::kRowNumbers},
                           {},
                           {"Ali&gnment", 0, {{"&Left", W::kAlignLeft}, {"&Center", W::kAlignCenter}, {"&Right", W::kAlignRight}}},
                           {"&Display As",
                            0,
                            {{"&Formatted", W::kFormatted}, {"&Unformatted", W::kUnformatted}, {"&Converted", W::kConverted}}},
                           {"&Auto-size", W::kAutoSize},
                           {"&Filter", W::kFilter},
                           {"&Lock", W::kLock},
                           {"&Hide", W::kHide},
                           {"Show &All", W::kShowAll},
                           {},
                           {"E&xport...", W::kExport},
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
