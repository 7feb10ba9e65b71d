// The dialog forms of the server conversation's progress adapter (ServCommProgress): a transfer's text and percent
// shown in a progress dialog through its library adapter (QmSaveProgress), the dialog's Cancel raising
// QmOperationCanceled "Operation Cancelled" at the next progress shown. Each form shows an empty text and 0 at once.
#pragma once

#include <memory>

class ServCommProgressInterface;
class TProgressDialog;
class TWindow;

// On the caller's dialog, which must outlive the adapter.
std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TProgressDialog& dialog);
// On a "MeterBox" of its own on the parent, captioned and started with the frame disabled; it goes with the adapter.
// A failure leaves nothing behind.
std::unique_ptr<ServCommProgressInterface> CreateTransferProgress(TWindow* parent, const char* caption);
