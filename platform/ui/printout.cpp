/*
 * Default print job of exactly one page, page 1, that draws nothing; a derived class overrides the
 * virtual operations to print more.
 */
#include "platform/ui/printout.h"

void TPrintout::SetPrintParams(TPrintDC* dc, TSize pageSize) {
  DC = dc;
  PageSize = pageSize;
}

void TPrintout::GetDialogInfo(int& minPage, int& maxPage, int& selFromPage, int& selToPage) {
  minPage = 1;
  maxPage = 1;
  selFromPage = 0;
  selToPage = 0;
}

void TPrintout::BeginDocument(int, int, uint32_t) {}

bool TPrintout::HasPage(int pageNumber) {
  return pageNumber == 1;
}

void TPrintout::PrintPage(int, TRect&, uint32_t) {}
