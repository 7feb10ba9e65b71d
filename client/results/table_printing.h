// TTablePrinting: the printouts of a case-listing window, which its Print, Print Preview and Copy Session
// Information commands run once the window has checked its file, asked about selected rows and weighed the
// variable definitions. The default keeps each request; the printouts' own library installs the real printing.
#pragma once

#include <ostream>
#include <vector>

class TMDITable;

struct TTablePrintRequest {
  TMDITable* window = nullptr;
  bool preview = false;
  // The "PrintUserVarDefs" preference while the printout ran.
  bool userVariableDefinitions = true;
};

class TTablePrinting {
 public:
  virtual ~TTablePrinting() = default;
  // Prints the window's listing with the print dialog, or shows its preview until that closes.
  virtual void Print(TMDITable& window, bool preview);
  // Writes the window's session information as the clipboard text, its lines broken as the application's printer
  // breaks them. Raises QmException on failure.
  virtual void WriteSessionInfo(TMDITable& window, std::ostream& out);

  std::vector<TTablePrintRequest> Requests;
};

// The installed printing (the default unless set); installing null brings the default back. Answers the one
// replaced (null for the default).
TTablePrinting& GetTablePrinting();
TTablePrinting* SetTablePrinting(TTablePrinting* printing);
