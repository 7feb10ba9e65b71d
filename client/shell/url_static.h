// TURLStatic: a label that acts as a link. A click opens its web or mail address with the desktop's handler, or,
// for a help topic, shows that page of the help. The owning dialog paints it pure blue (kLinkColor).
#pragma once

#include <string>

#include "platform/ui/cursor.h"
#include "platform/ui/static_control.h"

// The text a label shows and the address taken from it: the text trimmed; the address is its first part that
// begins "http:" (else "https:", else "mailto:"), up to the first blank or comma, trimmed, without one final
// full stop; empty when there is none.
struct TLinkText {
  std::string text;
  std::string link;
};
TLinkText ExtractLink(const std::string& text);

// The colours with which a dialog paints its link labels (in its EvCtlColor): pure blue text on a transparent
// background, the brush of the button face.
void ColorLinkLabel(TCtlColor& color);

class TURLStatic : public TStatic {
 public:
  // The command a click posts to the label, which opens the link.
  static constexpr uint32_t kOpenCommand = 32776;
  static constexpr int kLinkCursor = 130;
  static constexpr TColor kLinkColor{0, 0, 255};

  TURLStatic(TWindow* parent, int resourceId);

  // Shows the text and takes the link from it (ExtractLink).
  void SetText(const std::string& text);
  // The link; the help-topic flag stays as it is.
  void SetLink(const std::string& address);
  // A help topic as the link.
  void SetURL(const std::string& topic);
  const std::string& GetLink() const noexcept { return link_; }
  bool IsHelpTopic() const noexcept { return helpTopic_; }
  // No link: the arrow; a help topic: the hand; an address: the program's link cursor.
  TCursor GetLinkCursor() const;

  static const TResponseTable& Table();
  const TResponseTable& GetResponseTable() const override { return Table(); }

 protected:
  void SetupWindow() override;
  void EvLButtonDown(uint32_t modKeys, const TPoint& point) override;

 private:
  void CmOpenLink();
  void ShowCursor();

  std::string text_;
  std::string link_;
  bool helpTopic_ = false;
};
