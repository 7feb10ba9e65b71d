// TTextGadget: a text in a tool bar, as wide as numChars average characters or, where the text needs more, as the
// text, with a recessed (or no) border.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/gadgets.h"

class TTextGadget : public TGadget {
 public:
  enum TBorderStyle { None, Recessed };
  enum TAlign { Left, Center, Right };

  explicit TTextGadget(int id = 0, TBorderStyle border = Recessed, TAlign align = Left, int numChars = 10,
                       const std::string& text = {});
  ~TTextGadget() override;

  void SetText(const std::string& text);
  const std::string& GetText() const { return text_; }

 protected:
  QAction* MakeAction(QToolBar& bar) override;
  void ActionRemoved() override;

 private:
  struct Impl;

  TBorderStyle border_;
  TAlign align_;
  int numChars_;
  std::string text_;
  std::unique_ptr<Impl> impl_;
};
