// TUpDown: two arrows that step a number within a range. A press first sends UDN_DELTAPOS (a TNmUpDown with the
// position and the step) to the parent; a non-zero answer stops the step, otherwise the position moves by the
// step, kept within the range (or wrapping round with UDS_WRAP), and a buddy edit with UDS_SETBUDDYINT shows it.
#pragma once

#include <cstdint>

#include "platform/ui/control.h"

// Style bits of Attr.Style, applied when the window is set up.
constexpr uint32_t UDS_WRAP = 0x0001;
constexpr uint32_t UDS_SETBUDDYINT = 0x0002;  // the buddy shows the position, and a number typed there is it
constexpr uint32_t UDS_ALIGNRIGHT = 0x0004;   // the control sits at the buddy's right edge, the buddy narrows
constexpr uint32_t UDS_AUTOBUDDY = 0x0010;    // without a buddy given, the control before it in the Z order

struct TNmUpDown : TNotify {
  int iPos = 0;
  int iDelta = 0;  // +1 up, -1 down; the handler may change it
};

class TUpDown : public TControl {
 public:
  using TControl::TControl;
  // The template control resourceId of the parent dialog, with buddy (a window of the same parent) or none.
  TUpDown(TWindow* parent, int resourceId, TWindow* buddy);

  void SetRange(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  // Answers the previous position; the buddy shows the new one under UDS_SETBUDDYINT. Sends nothing.
  int SetPos(int position);
  int GetPos() const;
  void SetBuddy(TWindow* buddy);
  HWND GetBuddy() const;

 protected:
  void SetupWindow() override;

 private:
  TWindow* buddy_ = nullptr;
  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
};
