// The widget of an up-down control: two arrow buttons that step a position within a range, optionally showing it
// in a buddy widget. A step is first offered to the step hook (UDN_DELTAPOS), whose non-zero answer stops it.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class TUpDownWidget : public QWidget {
 public:
  explicit TUpDownWidget(QWidget* parent);

  // Answers the hook's result for a step of delta from position; the hook may change delta.
  using TStepHook = std::function<intptr_t(int position, int& delta)>;
  void SetStepHook(TStepHook hook) { hook_ = std::move(hook); }

  void SetRange(int lower, int upper);
  int Lower() const { return lower_; }
  int Upper() const { return upper_; }
  // The position; with a buddy that shows it, the buddy's number when it reads as one.
  int Position() const;
  void SetPosition(int position);
  void SetBuddy(QWidget* buddy) { buddy_ = buddy; }
  QWidget* Buddy() const { return buddy_.data(); }
  // UDS_ bits: UDS_WRAP, UDS_SETBUDDYINT, UDS_ALIGNRIGHT.
  void SetStyle(uint32_t style) { style_ = style; }
  uint32_t Style() const { return style_; }
  // Places the control at the buddy's right edge and narrows the buddy by its width (UDS_ALIGNRIGHT).
  void AlignToBuddy();
  // An arrow pressed: +1 up, -1 down.
  void Step(int delta);

 private:
  TStepHook hook_;
  QPointer<QWidget> buddy_;
  int lower_ = 0;
  int upper_ = 100;
  int position_ = 0;
  uint32_t style_ = 0;
};
