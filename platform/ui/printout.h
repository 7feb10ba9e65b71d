// TPrintout: what a print job or a preview prints. TPrinter::Print and the preview call its operations in this
// order: SetPrintParams (the device context and the page size in device pixels), GetDialogInfo (the page range to
// offer), BeginPrinting, BeginDocument (the first and last page to print), HasPage and PrintPage for each page,
// EndDocument, EndPrinting. TPrinter::SetUserAbort aborts the job from any of them.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/ui_types.h"

class TPrintDC;

// What PrintPage is to draw.
constexpr uint32_t pfGraphics = 0x1;
constexpr uint32_t pfText = 0x2;
constexpr uint32_t pfBoth = pfGraphics | pfText;

class TPrintout {
 public:
  explicit TPrintout(const std::string& title) : Title(title) {}
  virtual ~TPrintout() = default;
  TPrintout(const TPrintout&) = delete;
  TPrintout& operator=(const TPrintout&) = delete;

  // Keeps the device context and the page size.
  virtual void SetPrintParams(TPrintDC* dc, TSize pageSize);
  // The pages to offer (1 to 1) and the selection's pages (0 to 0: no selection to offer).
  virtual void GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage);
  virtual void BeginPrinting() {}
  virtual void BeginDocument(int startPage, int endPage, uint32_t flags);
  // Page 1 only.
  virtual bool HasPage(int pageNumber);
  virtual void PrintPage(int page, TRect& rect, uint32_t flags);
  virtual void EndDocument() {}
  virtual void EndPrinting() {}

  const std::string& GetTitle() const { return Title; }
  TPrintDC* GetPrintDC() const { return DC; }
  const TSize& GetPageSize() const { return PageSize; }

 protected:
  std::string Title;
  TPrintDC* DC = nullptr;
  TSize PageSize;
};
