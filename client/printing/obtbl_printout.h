// TObtblPrintout: the printout of a case-listing window. Its one result page is the listing: the shown columns are
// cut into pieces no wider than the paper (each repeating the record-number column) and the records into blocks of
// as many rows as fit under the titles and above the footnotes; narrow listings print several blocks side by side.
// The grid paints each section itself in print mode, on the records of its selected rows when the print dialog's
// selection was chosen, and shows its whole listing and former scroll position again when printing ends or the
// printout goes. Survival and MP-SIR listings show the listing's information text on the information page.
#pragma once

#include <cstdint>
#include <string>

#include "client/printing/vell_mtx_printout.h"

class TDataTable;

class TObtblPrintout : public TVellMtxPrintout {
 public:
  // The grid is the host window.
  TObtblPrintout(TPrinter& printer, const std::string& title, TDataTable& grid, const std::string& appTitle,
                 const TSession& session, bool noQuestion, int left, int top, int right, int bottom);
  ~TObtblPrintout() override;

  // With selected rows in the grid the print dialog offers the selection.
  void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) override;

  int32_t GetRowsPerBlock() const { return rowsPerBlock_; }
  int32_t GetRowsToPrint() const { return rowsToPrint_; }

 protected:
  void PrepareGrid() override;
  void DrawInformationPage(const TRect& rect) override;
  void RestoreGrid() override;
  bool GetGridFont(LOGFONTA& record) override;
  bool GetTitlesHidden() override;
  int GetFootnoteText(std::string& text) override;
  void GetPageHeaderText(std::string& text) override;
  int GetTitleText(std::string& text) override;
  void DrawSection(const TRect& rect, const TPrintSection& section) override;
  void SelectResultPage(int32_t page) override;
  // A column too wide for the paper beside the record-number column, or no room for a row under the titles,
  // footnotes and header, sets the result print pages to 1: the question whether to print the session alone.
  bool SetupSections() override;

 private:
  bool PlaceSections();
  // One part (0 the titles, 1 the footnotes, 2 the information) of the file's information text with its lines
  // ended by CR LF; answers their number.
  int InformationLines(int32_t part, std::string& text) const;

  TDataTable& grid_;
  int savedX_;
  int savedY_;
  int32_t rowsPerBlock_ = 1;
  int32_t rowsToPrint_ = 0;
  bool selectionOnly_ = false;
};
