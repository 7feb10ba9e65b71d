#include "platform/ui/font_dialog.h"

#include "platform/ui/modal_host.h"

int TChooseFontDialog::Execute() {
  return GetModalHost().ChooseFontDialog(parent_, data_) ? IDOK : IDCANCEL;
}
