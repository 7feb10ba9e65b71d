/*
 * Pictures two small dialogs that edit values owned by their caller: four significance levels
 * reached through pointers, and an interval list held in another dialog's edit. The second
 * therefore needs a live owner window, which is made from a template registered on the spot.
 */
#include "apps/ui-gallery/session_pages_sample.h"

#include "apps/ui-gallery/picture_file.h"
#include "client/sessionui/common/interval_edit.h"
#include "client/sessionui/common/level_dialogs.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"

namespace {

// The survival page's edit that the summary-interval dialog reads and writes.
class TIntervalOwner : public TDialog {
 public:
  TIntervalOwner()
      : TDialog(nullptr, "GalleryIntervalOwner"), edit(this, 100, "Summary Intervals", false, false, true, 0) {}
  TObIntervalEdit edit;
};

}  // namespace

bool WriteSessionPagePictures(const QString& folder) {
  bool written = true;
  double levels[4] = {0.05, 0.05, 0.01, 0.001};
  TPLevelDialog levelBox(nullptr, &levels[0], &levels[1], &levels[2], &levels[3]);
  written = SaveBox(levelBox, folder, "sig-level-box.png") && written;

  // Registered before the owner is created from it by name; control id 100 must match the id given
  // to the edit.
  RegisterDialogTemplate(
      {"GalleryIntervalOwner", "", {100, 20}, kDialogFont, {{100, kEdit | kBorder, "", {2, 2, 90, 12}}}});
  TIntervalOwner owner;
  owner.Create();
  // Set after Create, when the edit's window exists.
  owner.edit.SetText("1,2,3,5");
  TEstIntervalDialog intervalBox(&owner, owner.edit, 12, 10, false, false);
  written = SaveBox(intervalBox, folder, "est-interval-box.png") && written;
  owner.Destroy();
  return written;
}
