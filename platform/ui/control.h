// TControl: the base of the controls. A control either stands for a control of its parent dialog's template
// (bound by id when the parent's window is made) or makes its own widget inside its parent: a control of a template
// kind, or a window that the derived class paints itself (an owner-drawn control such as a tab strip).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ui_types.h"
#include "platform/ui/window.h"

class TControl : public TWindow {
 public:
  // Stands for the template control resourceId of the parent dialog.
  TControl(TWindow* parent, int resourceId);
  // Makes its own control of a template kind with style bits (dialog_template.h) at a rectangle in pixels.
  TControl(TWindow* parent, int id, uint32_t style, const std::string& text, const TRect& rect);
  // Makes a window of its own at (x, y), width by height pixels, painted by the derived class's Paint; Attr.Style
  // may add WS_TABSTOP (it takes the focus by Tab and click), WS_GROUP and WS_CLIPCHILDREN before Create.
  TControl(TWindow* parent, int id, const std::string& title, int x, int y, int width, int height);

  // A template control binds to its widget and raises QmException when the template has no control of its id.
  void Create() override;
  // Asks the parent's EvCtlColor again.
  void Invalidate(bool erase = true) override;
  // As the system's BCM_GETIDEALSIZE: the least size that shows the control's whole text on one line in its font
  // (a label's, a button's, or a combo box's widest item), 0 by 0 for a control without text. A layout that sizes
  // its controls by fixed measures widens a control to it where its text needs more.
  TSize GetIdealSize() const;

 protected:
  std::unique_ptr<QWidget> MakeWidget(QWidget* parentWidget) override;
  void PerformSetup() override;

 private:
  void ApplyParentColor();

  bool fromTemplate_;
  bool ownerDrawn_ = false;
  uint32_t style_ = 0;
  std::string text_;
  TRect rect_;
};
