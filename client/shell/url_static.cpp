/*
 * Finds an address in a label's text and opens it on a click. SetText parses the text and passes
 * the address to SetLink, which also refreshes the cursor; SetURL stores a help topic in the same
 * link_ field and sets the flag that CmOpenLink uses to choose between help and web.
 */
#include "client/shell/url_static.h"

#include "client/shell/help_topics.h"
#include "client/shell/web_links.h"
#include "library/core/qm_string.h"
#include "platform/ui/system_metrics.h"

namespace {

std::string Trimmed(const std::string& text) {
  QmString trimmed(text.c_str());
  trimmed.Deblank();
  return trimmed.GetCString();
}

}  // namespace

TLinkText ExtractLink(const std::string& text) {
  TLinkText result{Trimmed(text), {}};
  // The prefixes are tried in order over the whole text, so an "http:" near the end wins over an
  // earlier "mailto:".
  size_t start = result.text.find("http:");
  if (start == std::string::npos) {
    start = result.text.find("https:");
  }
  if (start == std::string::npos) {
    start = result.text.find("mailto:");
  }
  if (start == std::string::npos) {
    return result;
  }
  std::string link = Trimmed(result.text.substr(start));
  // When no blank is found, the npos length keeps the whole string; the comma cut below works the
  // same way. "see http:b, c." gives "http:b".
  link = link.substr(0, link.find_first_of(" \t\r\n"));
  link = Trimmed(link.substr(0, link.find(',')));
  if (!link.empty() && link.back() == '.') {
    link.pop_back();
  }
  result.link = Trimmed(link);
  return result;
}

void ColorLinkLabel(TCtlColor& color) {
  color.TextColor = TURLStatic::kLinkColor;
  color.BkColor = GetSysColor(COLOR_BTNFACE);
  color.Transparent = true;
}

TURLStatic::TURLStatic(TWindow* parent, int resourceId) : TStatic(parent, resourceId) {}

void TURLStatic::SetText(const std::string& text) {
  const TLinkText parsed = ExtractLink(text);
  text_ = parsed.text;
  TStatic::SetText(text_);
  SetLink(parsed.link);
}

void TURLStatic::SetLink(const std::string& address) {
  link_ = address;
  ShowCursor();
}

void TURLStatic::SetURL(const std::string& topic) {
  helpTopic_ = true;
  SetLink(topic);
}

TCursor TURLStatic::GetLinkCursor() const {
  if (link_.empty()) {
    return TCursor::Arrow();
  }
  return helpTopic_ ? TCursor::Hand() : TCursor::FromResource(kLinkCursor);
}

const TResponseTable& TURLStatic::Table() {
  static const TResponseTableFor<TURLStatic> table(TStatic::Table(), {Command(kOpenCommand, &TURLStatic::CmOpenLink)});
  return table;
}

void TURLStatic::SetupWindow() {
  TStatic::SetupWindow();
  // Text set before the window existed is shown now; an empty text_ leaves the control's present
  // text alone.
  if (!text_.empty()) {
    TStatic::SetText(text_);
  }
  ShowCursor();
}

void TURLStatic::EvLButtonDown(uint32_t, const TPoint&) {
  if (!link_.empty()) {
    // Posted rather than called, so the mouse handler returns before the link is opened.
    PostMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(kOpenCommand), 0), 0);
  }
}

void TURLStatic::CmOpenLink() {
  if (helpTopic_) {
    TWaitCursor wait;
    ShowHelpTopic(this, link_);
  } else {
    OpenWebLink(this, link_);
  }
}

void TURLStatic::ShowCursor() {
  // SetLink may run before the window exists; SetupWindow then applies the cursor later.
  if (IsWindow()) {
    SetCursor(GetLinkCursor());
  }
}
