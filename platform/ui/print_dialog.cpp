/*
 * Turns the modal host's answer into IDOK or IDCANCEL.
 */
#include "platform/ui/print_dialog.h"

#include "platform/ui/modal_host.h"

int TPrintDialog::Execute() {
  return GetModalHost().PrintDialog(parent_, data_) ? IDOK : IDCANCEL;
}
