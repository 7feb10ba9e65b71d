// TVellMtxPrintout: a session's information pages followed by its result pages. Survival and MP-SIR printouts put
// one information page between them. Each result page is cut into sections that fit the paper (TPrintSections);
// each printed result page shows the result's titles at its top, a page header above the first row of each result
// page, the sections, and the footnotes under a result page's last row or at the printed page's bottom. What a
// section shows and how a result is measured come from the hooks a subclass supplies for its kind of window.
//
// The sections are placed once, on the first BeginPrinting, below a top margin that holds the result titles and
// the page-header line; the printed rows are drawn exactly there, whatever top margin was entered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "client/printing/print_sections.h"
#include "client/printing/vell_printout.h"
#include "platform/ui/font.h"

class TVellMtxPrintout : public TVellPrintout {
 public:
  // As TVellPrintout; with the grid's centred-printout default, both side margins in use are the larger one.
  TVellMtxPrintout(TPrinter& printer, const std::string& title, TWindow* host, const std::string& appTitle,
                   const TSession& session, bool noQuestion, int left, int top, int right, int bottom);
  ~TVellMtxPrintout() override;

  void BeginPrinting() override;
  void PrintPage(int page, TRect& rect, uint32_t flags) override;
  void EndPrinting() override;

  // -1: nothing is printed; 0: only the session information (after BeginPrinting).
  int GetResultPrintPages() const { return resultPrintPages_; }
  // The session-information pages and the information page that come before the result pages.
  int GetLeadingPages() const { return GetPageCount() + (informationPage_ ? 1 : 0); }
  const TPrintSections* GetSections() const { return sections_.get(); }

 protected:
  // The hooks.
  virtual void PrepareGrid() = 0;
  virtual void DrawInformationPage(const TRect& rect) = 0;
  virtual void RestoreGrid() = 0;
  // The grid's font record; false when there is none.
  virtual bool GetGridFont(LOGFONTA& record) = 0;
  virtual bool GetTitlesHidden() = 0;
  // The footnote lines of the selected result page, separated by CR LF; answers their number.
  virtual int GetFootnoteText(std::string& text) = 0;
  virtual void GetPageHeaderText(std::string& text) = 0;
  // The result's title lines, separated by CR LF; answers their number (0 when titles are hidden).
  virtual int GetTitleText(std::string& text) = 0;
  virtual void DrawSection(const TRect& rect, const TPrintSection& section) = 0;
  // Shows result page page and sets the page kind.
  virtual void SelectResultPage(int32_t page) = 0;
  // Places every result page (PlaceSections); true when every page fits. A page that does not fit sets the result
  // print pages to 1, a cancel to 0.
  virtual bool SetupSections() = 0;

  int GetFootnoteHeight();
  int GetResultTitleHeight();
  // The information page's lines in Courier New, 20 units in from the left.
  void DrawInformationLines(const TRect& rect, const std::string& text);
  void DrawResultTitles(TRect& rect);
  void DrawFootnotes(const TRect& rect);
  void DrawPageHeader(const TRect& rect);

  TPrintSections& Sections() { return *sections_; }
  void SetPageKind(int kind) { pageKind_ = kind; }
  int GetPageKind() const { return pageKind_; }
  void SetResultPrintPages(int pages) { resultPrintPages_ = pages; }
  void SetFootnotesHidden(bool hidden) { footnotesHidden_ = hidden; }
  // Table mode: a single result page whose result print pages run through the record blocks, and within each block
  // through the printed pages of sections; SetupSections sets the result print pages itself.
  void SetTableMode() { tableMode_ = true; }
  // The result print page being printed (0-based).
  int32_t GetResultPageIndex() const { return resultPageIndex_; }

 private:
  // The session-information pages and the sections, on the first BeginPrinting.
  void LayoutResult();
  void PrepareResultSections(const TRect& rect);
  void PrintResultPage(int32_t resultPage);

  std::unique_ptr<TPrintSections> sections_;
  int pageKind_ = 0;
  bool informationPage_ = false;
  int resultPrintPages_ = 0;
  bool titlesHidden_ = false;
  bool footnotesHidden_ = false;
  bool tableMode_ = false;
  int32_t resultPageIndex_ = 0;
  // The top margin the sections were placed below (hundredths of an inch).
  int resultTop_ = kMinTopMargin;
};
