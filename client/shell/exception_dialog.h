// The one report of a library exception that a window cannot handle: the modal box "Unexpected Exception"
// ("ExceptionBox") with the exception's message, and on request ("<< More") its call path.
#pragma once

#include "library/core/qm_exception.h"
#include "platform/ui/button.h"
#include "platform/ui/dialog.h"

class TExceptionDialog : public TDialog {
 public:
  // How much taller "<< More" makes the box, in pixels: enough to show the call path below the message.
  static constexpr int kMoreHeight = 137;

  // Keeps a copy of the exception.
  TExceptionDialog(TWindow* owner, const QmException& exception);

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  bool EvInitDialog(HWND focus) override;

 private:
  void CmMore();

  QmException exception_;
  TButton more_;
};

// Runs the box modally, owned by owner; the caller goes on once it is closed.
void ShowExceptionDialog(TWindow* owner, const QmException& exception);
