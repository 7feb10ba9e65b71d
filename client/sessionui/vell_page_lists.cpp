/*
 * Carries a session's title lines into a multi-line edit, joined by CR LF, and back again, one
 * title for each line that is not empty.
 */
#include <string>

#include "client/sessionui/vell_page.h"
#include "client/shell/exception_dialog.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "platform/ui/edit.h"

void TVELLPage::LoadTitles(TEdit& edit) const {
  const TSession& session = *GetSession();
  std::string text;
  for (int32_t n = 0; n < session.GetNumTitleLines(); ++n) {
    text += (n == 0 ? "" : "\r\n") + std::string(session.GetTitleLine(n));
  }
  edit.SetText(text);
}

bool TVELLPage::SaveTitles(TEdit& edit) try {
  TSession& session = *GetSession();
  const std::string text = edit.GetText();
  session.RemoveAllTitleLines();
  size_t start = 0;
  // With "<=" an empty text still makes one pass, which adds nothing; after the last line start
  // becomes size() + 1 and ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    // Blank lines are dropped, so "A\r\n\r\nB" is stored as two titles.
    if (!line.empty()) {
      session.AddTitleLine(line.c_str());
    }
    start = end + 1;
  }
  return true;
} catch (const QmException& exception) {
  ShowExceptionDialog(this, exception);
  return false;
}
