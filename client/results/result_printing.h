// TResultPrinting: the printouts of a result-matrix window, which its Print, Print Preview and Copy Session
// Information commands run once the window has checked its matrix file and the variable definitions. The default
// keeps each request; the printouts' own library installs the real printing.
#pragma once

#include <ostream>
#include <vector>

class TMDIMatrix;

struct TResultPrintRequest {
  TMDIMatrix* window = nullptr;
  bool preview = false;
  // The "PrintUserVarDefs" preference while the printout ran.
  bool userVariableDefinitions = true;
};

class TResultPrinting {
 public:
  virtual ~TResultPrinting() = default;
  // Prints the window's matrix with the print dialog, or shows its preview until that closes.
  virtual void Print(TMDIMatrix& window, bool preview);
  // Writes the window's session information as the clipboard text, its lines broken as the application's printer
  // breaks them. Raises QmException on failure.
  virtual void WriteSessionInfo(TMDIMatrix& window, std::ostream& out);

  std::vector<TResultPrintRequest> Requests;
};

// The installed printing (the default unless set); installing null brings the default back. Answers the one
// replaced (null for the default).
TResultPrinting& GetResultPrinting();
TResultPrinting* SetResultPrinting(TResultPrinting* printing);
