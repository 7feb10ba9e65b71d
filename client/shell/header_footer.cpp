/*
 * Gives a plain static the child, visible, tab-stop and sunken-edge styles at construction.
 */
#include "client/shell/header_footer.h"

#include "platform/ui/dialog_template.h"

THeaderFooter::THeaderFooter(TWindow* parent, int id)
    : TStatic(parent, id, kStatic | kNoPrefix, "", TRect{0, 0, kInitialSize, kInitialSize}) {
  Attr.Style |= WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  Attr.ExStyle |= WS_EX_CLIENTEDGE;
}
