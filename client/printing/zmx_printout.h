// TZmxPrintout: the printout of a result-matrix window. Its result pages are the pages of the matrix its grid
// shows; the grid paints each section itself in printing mode and shows its former page, scroll position and
// screen mode again when printing ends. Survival and MP-SIR printouts show the matrix's information text on the
// information page.
#pragma once

#include <cstdint>
#include <string>

#include "client/printing/vell_mtx_printout.h"

class TDataMtx;

class TZmxPrintout : public TVellMtxPrintout {
 public:
  // The grid is the host window.
  TZmxPrintout(TPrinter& printer, const std::string& title, TDataMtx& grid, const std::string& appTitle,
               const TSession& session, bool noQuestion, int left, int top, int right, int bottom);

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
  bool SetupSections() override;

 private:
  bool PlaceSections();

  TDataMtx& grid_;
  int savedX_;
  int savedY_;
};

// The kind of a matrix page of a session kind with the page's descriptor flags.
int MatrixPageKind(int32_t sessionType, uint16_t pageFlags);
