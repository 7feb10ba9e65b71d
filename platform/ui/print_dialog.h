// TPrintDialog: the print dialog, run through the modal host (tests script it with ExpectPrint), over the printer's
// print-dialog record, TPrintDialog::TData, which TPrinter keeps from one print to the next.
#pragma once

#include <cstdint>
#include <string>

class TWindow;

// TData's flags: the user chose to print the selection, or the pages FromPage to ToPage (else every page); the
// printout offers no selection, or no page range.
constexpr uint32_t PD_ALLPAGES = 0x0;
constexpr uint32_t PD_SELECTION = 0x1;
constexpr uint32_t PD_PAGENUMS = 0x2;
constexpr uint32_t PD_NOSELECTION = 0x4;
constexpr uint32_t PD_NOPAGENUMS = 0x8;

struct TPrintDialogData {
  uint32_t Flags = PD_ALLPAGES;
  int FromPage = 1;
  int ToPage = 1;
  int MinPage = 1;
  int MaxPage = 1;
  int Copies = 1;
  // The PDF file the printout is written to when the printer is PDF output (or the user chose a file).
  std::string OutputFile;
};

class TPrintDialog {
 public:
  using TData = TPrintDialogData;

  TPrintDialog(TWindow* parent, TData& data) : parent_(parent), data_(data) {}

  // IDOK when the user chose to print (the record then holds the choices), IDCANCEL otherwise.
  int Execute();

 private:
  TWindow* parent_;
  TData& data_;
};
