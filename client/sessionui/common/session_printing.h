// TSessionPrinting: the printout of a session and its preview window, as the session window asks for them. The
// default keeps each request; the printout's own part installs the real printing.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/ui_types.h"

class TSession;
class TWindow;

struct TSessionPrintRequest {
  std::string title;
  TWindow* window = nullptr;
  const TSession* session = nullptr;
  bool preview = false;
  // The printout asks no questions of its own (the preview's).
  bool doNotAsk = false;
  // The page set-up margins: left, top, right and bottom, 1/1000 inch.
  TRect margins;
  // The "PrintUserVarDefs" preference while the printout ran.
  bool userVariableDefinitions = true;
};

class TSessionPrinting {
 public:
  virtual ~TSessionPrinting() = default;
  // Prints the session with the print dialog, or shows it in the preview window until that closes.
  virtual void Print(const TSessionPrintRequest& request);

  std::vector<TSessionPrintRequest> Requests;
};

// The installed printing; installing null brings the default back.
TSessionPrinting& GetSessionPrinting();
void SetSessionPrinting(TSessionPrinting* printing);
