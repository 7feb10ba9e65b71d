#include "client/results/data_mtx.h"

#include <algorithm>

#include "client/shell/exception_dialog.h"
#include "engine/matrix/vell_matrix3.h"
#include "library/core/qm_exception.h"
#include "platform/ui/win_values.h"

namespace {

constexpr const char* kClass = "TDataMtx";
// The scroller's units before the first set-up.
constexpr int kFirstUnit = 26;

}  // namespace

TDataMtxScroller::TDataMtxScroller(TDataMtx& grid, int xRange, int yRange)
    : TScroller(&grid, kFirstUnit, kFirstUnit, xRange, yRange), grid_(grid) {}

void TDataMtxScroller::SetRange(int columns, int rows) {
  SetRowRange(rows);
  SetColRange(columns);
}

void TDataMtxScroller::SetColRange(int /*columns*/) {
  XRange = grid_.Layout().ScrollRange(true, grid_.GetClientRect().right);
  SetSBarRange();
  ScrollToCol(std::min(XPos, XRange));
}

void TDataMtxScroller::SetRowRange(int /*rows*/) {
  YRange = grid_.Layout().ScrollRange(false, grid_.GetClientRect().bottom);
  SetSBarRange();
  ScrollToRow(std::min(YPos, YRange));
}

void TDataMtxScroller::ScrollTo(int x, int y) {
  ScrollToCol(x);
  ScrollToRow(y);
}

void TDataMtxScroller::ScrollToCol(int position) {
  position = std::clamp(position, 0, std::max(XRange, 0));
  grid_.Layout().Cols().scroll = position;
  if (position == XPos) {
    return;
  }
  XPos = position;
  grid_.LayoutSlots();
  grid_.Invalidate(false);
  EndView();
}

void TDataMtxScroller::ScrollToRow(int position) {
  position = std::clamp(position, 0, std::max(YRange, 0));
  grid_.Layout().Rows().scroll = position;
  if (position == YPos) {
    return;
  }
  YPos = position;
  grid_.LayoutSlots();
  grid_.Invalidate(false);
  EndView();
}

TDataMtx::TDataMtx(TWindow* parent, const TSession& session, VellMatrix3& matrix, int32_t page)
    : TWindow(parent), session_(session), matrix_(matrix), page_(page), fonts_(TGridFonts::FromDefaults()) {
  Attr.Style |= WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL;
  Attr.Id = kId;
  QmMatrix2& shown = GetPage();
  shown.Lock();
  layout_ = std::make_unique<TMatrixGridLayout>(shown, measure_, session_.GetSessionType() == TSession::kSurvival);
  auto scroller = std::make_unique<TDataMtxScroller>(*this, shown.GetNumColLabels(), shown.GetNumRowLabels());
  scroller->TrackMode = false;
  scroller->AutoOrg = false;
  SetScroller(std::move(scroller));
}

TDataMtx::~TDataMtx() {
  if (QmMatrix2* shown = matrix_.GetPage(page_)) {
    shown->Unlock();
  }
}

QmMatrix2& TDataMtx::GetPage() const {
  return *matrix_.GetPage(page_);
}

TDataMtxScroller& TDataMtx::Scroller() const {
  return static_cast<TDataMtxScroller&>(*GetScroller());
}

void TDataMtx::UseMatrixFont(const LOGFONTA& record) {
  if (!LogFontFace(record).empty()) {
    fonts_ = TGridFonts::FromRecord(record);
  }
}

void TDataMtx::SetMatrixFont(LOGFONTA& record) {
  TFont data(record);
  record.lfWeight = FW_BOLD;
  fonts_ = TGridFonts{data, TFont(record)};
  Scroller().SetPageSize();
  LayoutSlots();
  flagCharWidth_ = static_cast<int16_t>(measure_.AverageWidth(false) + 2);
  Invalidate(true);
}

void TDataMtx::SetupWindow() {
  TWindow::SetupWindow();
  MatrixReset(true);
  SetFocus();
}

int TDataMtx::MatrixReset(bool resetScroll) try {
  flagCharWidth_ = static_cast<int16_t>(measure_.AverageWidth(false) + 2);
  layout_->SetPage(GetPage());
  layout_->SetupRows();
  layout_->SetupCols();
  layout_->ResetOffsetArrays();
  TDataMtxScroller& scroller = Scroller();
  scroller.SetUnits(1, 1);
  if (resetScroll) {
    scroller.XPos = 0;
    scroller.YPos = 0;
    layout_->Cols().scroll = 0;
    layout_->Rows().scroll = 0;
  }
  LayoutSlots();
  UpdateScrollRange();
  Invalidate(true);
  return 0;
} catch (QmException& exception) {
  exception.AddCallpath("MatrixReset()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

int TDataMtx::MatrixReplace(int32_t page) try {
  QmMatrix2& old = GetPage();
  const uint16_t oldFlags = old.GetFlags();
  old.Unlock();
  page_ = page;
  QmMatrix2& shown = GetPage();
  shown.Lock();
  return MatrixReset(shown.GetFlags() != oldFlags);
} catch (QmException& exception) {
  exception.AddCallpath("MatrixReplace()", kClass);
  ShowExceptionDialog(this, exception);
  return 1;
}

bool TDataMtx::GetShowFlags() const {
  return (matrix_.GetFlags() & kHideFlagsBit) == 0;
}

void TDataMtx::SetShowFlags(bool show) {
  const uint16_t flags = matrix_.GetFlags();
  matrix_.SetFlags(static_cast<uint16_t>(show ? flags & ~kHideFlagsBit : flags | kHideFlagsBit));
  modified_ = true;
}

void TDataMtx::LayoutSlots(const TRect* printArea) {
  layout_->LayoutSlots(layout_->IsPrinting() && printArea != nullptr ? *printArea : GetClientRect());
}

void TDataMtx::UpdateScrollRange() {
  Scroller().SetRange(layout_->Cols().visible, layout_->Rows().visible);
  LayoutSlots();
}

void TDataMtx::EvSize(uint32_t sizeType, const TSize& size) {
  TWindow::EvSize(sizeType, size);
  if (layout_->IsPrinting()) {
    return;
  }
  Scroller().SetPageSize();
  Scroller().SetRange(layout_->Cols().visible, layout_->Rows().visible);
  LayoutSlots();
  Invalidate(false);
}

void TDataMtx::BeginPrintLayout() {
  layout_->SetPrinting(true);
  layout_->Cols().printFirst = 0;
  layout_->Rows().printFirst = 0;
  savedPage_ = page_;
  LayoutSlots();
}

void TDataMtx::SelectPrintPage(int32_t page, uint16_t rowBits) {
  if (rowBits != 0) {
    FlagEmptyRows(*matrix_.GetPage(page), rowBits);
  }
  MatrixReplace(page);
}

void TDataMtx::SetPrintOrigin(int32_t col, int32_t row) {
  layout_->SetPrinting(true);
  layout_->Cols().printFirst = col;
  layout_->Rows().printFirst = row;
}

std::string TDataMtx::GetPrintInformation() {
  Notify(kPrintInformation);
  return matrix_.GetInformation();
}

void TDataMtx::EndPrintLayout() {
  if (savedPage_ != page_) {
    MatrixReplace(savedPage_);
  }
  layout_->SetPrinting(false);
  UpdateScrollRange();
}

void TDataMtx::Notify(uint16_t code) {
  if (TWindow* parent = GetParent()) {
    parent->HandleMessage(WM_COMMAND, MAKEWPARAM(static_cast<uint16_t>(kId), code),
                          reinterpret_cast<LPARAM>(GetHandle()));
  }
}
