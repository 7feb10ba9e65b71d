#include "client/results/record_grid.h"

#include <algorithm>
#include <iterator>

#include "engine/calc/case_list_column_order.h"
#include "engine/calc/case_list_columns.h"
#include "client/results/record_grid_defaults.h"
#include "library/core/qm_exception.h"
#include "library/drivers/cbf_rec.h"
#include "library/files/qm_field.h"
#include "library/files/qm_file.h"
#include "library/files/qm_file_record.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/win_values.h"

namespace {

// The longest text a cell shows, its end included.
constexpr uint32_t kCellTextSize = 512;

// A CBF record with user bit fields: the first of them marks a person's rows.
bool HasUserBitFields(const QmFile& file) {
  const auto* record = dynamic_cast<const CBFRec*>(file.GetCurrentRecord());
  return record != nullptr && record->GetUserBitFields() != nullptr && !record->GetUserBitFields()->empty();
}

}  // namespace

TDataTable::TDataTable(TWindow* parent, QmFile& file)
    : TWindow(parent), file_(file), rowCount_(file.GetRecordsInSelection()) {
  Attr.Style |= WS_HSCROLL | WS_VSCROLL;
  const std::string information = file_.GetInformation().GetCString();
  showTitle_ = !record_grid::InformationPart(information, 0).empty();
  showFootnotes_ = !record_grid::InformationPart(information, 1).empty();
  if (HasUserBitFields(file_)) {
    shadingField_ = 0;
    shadeByPerson_ = true;
  }
  selectedRows_.Init(rowCount_);
  layout_.order = ReadCaseListColumnOrder(file_);
}

void TDataTable::BuildConverters() {
  if (session_ != nullptr) {
    converters_ = GetCaseListColumns(file_, *session_).variables;
  }
}

int32_t TDataTable::GetFieldWidth(int32_t field) const {
  return record_grid::FieldWidth(file_.FieldGetInfo(field));
}

record_grid::TAlignment TDataTable::GetFieldAlignment(int32_t field) const {
  return record_grid::FieldAlignment(file_.FieldGetInfo(field));
}

bool TDataTable::IsFieldSelected(int32_t field) const {
  return record_grid::IsFieldSelected(file_.FieldGetInfo(field));
}

bool TDataTable::IsColumnSelected(int32_t position) const {
  return IsFieldSelected(layout_.order.at(static_cast<size_t>(position)));
}

bool TDataTable::IsRowSelected(int32_t row) {
  return selectedRows_.GetIsInSet(row);
}

int32_t TDataTable::GetSelectedColumnCount() const {
  return static_cast<int32_t>(std::count_if(layout_.order.begin(), layout_.order.end(),
                                            [this](int32_t field) { return IsFieldSelected(field); }));
}

int32_t TDataTable::GetNextSelectedColumn(int32_t position) const {
  for (int32_t p = std::max(position + 1, 0); p < GetColumnCount(); ++p) {
    if (IsColumnSelected(p)) {
      return p;
    }
  }
  return -1;
}

const char* TDataTable::GetTitle() {
  text_ = showTitle_ ? record_grid::InformationPart(file_.GetInformation().GetCString(), 0) : "";
  return text_.c_str();
}

const char* TDataTable::GetFootnotes() {
  text_ = showFootnotes_ ? record_grid::InformationPart(file_.GetInformation().GetCString(), 1) : "";
  return text_.c_str();
}

void TDataTable::SetColumnAlignment(record_grid::TAlignment alignment) {
  for (const int32_t field : layout_.order) {
    QmField& info = file_.FieldGetInfo(field);
    if (record_grid::IsFieldSelected(info) && record_grid::FieldAlignment(info) != alignment) {
      record_grid::SetFieldAlignment(info, alignment);
      layoutModified_ = true;
    }
  }
}

bool TDataTable::GetIsFieldConv(uint32_t bit) const {
  return std::all_of(layout_.order.begin(), layout_.order.end(), [this, bit](int32_t field) {
    const QmField& info = file_.FieldGetInfo(field);
    return !record_grid::IsFieldSelected(info) || info.GetFilter() != nullptr ||
           (record_grid::FieldDisplayBits(info) & bit) != 0;
  });
}

void TDataTable::SetDisplayAs(uint32_t bits) {
  for (const int32_t field : layout_.order) {
    QmField& info = file_.FieldGetInfo(field);
    if (!record_grid::IsFieldSelected(info) || info.GetFilter() != nullptr) {
      continue;
    }
    const uint32_t before = info.GetFlags(true);
    record_grid::SetFieldDisplayBits(info, bits);
    record_grid::SetFieldAlignment(info, (bits & record_grid::kDisplayBits) != 0 ? record_grid::kRight
                                                                                  : record_grid::kLeft);
    if (static_cast<size_t>(field) < converters_.size()) {
      converters_[static_cast<size_t>(field)].SetDisplayBits(bits);
    }
    layoutModified_ = layoutModified_ || info.GetFlags(true) != before;
  }
}

void TDataTable::ToggleLock() {
  const bool unlocking = layout_.locked > 0;
  const record_grid::TColumnLayout layout =
      record_grid::ToggleLock(layout_, [this](int32_t field) { return IsFieldSelected(field); });
  if (unlocking) {
    ClearColumnSelection();
  }
  SetLayout(layout);
}

void TDataTable::HideSelectedColumns() {
  const std::vector<int32_t> selected = [this] {
    std::vector<int32_t> fields;
    std::copy_if(layout_.order.begin(), layout_.order.end(), std::back_inserter(fields),
                 [this](int32_t field) { return IsFieldSelected(field); });
    return fields;
  }();
  const record_grid::TColumnLayout layout =
      record_grid::HideColumns(layout_, [this](int32_t field) { return IsFieldSelected(field); });
  for (const int32_t field : selected) {
    record_grid::SelectField(file_.FieldGetInfo(field), false);
  }
  SetLayout(layout);
  KeepCurrentColumn();
}

void TDataTable::ShowAllColumns(int32_t position) {
  layout_ = record_grid::ShowAllFields(layout_, file_.GetNumFields(), position);
}

void TDataTable::InsertColumn(int32_t position, int32_t field) {
  layout_ = record_grid::InsertField(layout_, position, field);
  if (currentColumn_ > position) {
    ++currentColumn_;
  }
}

void TDataTable::SetColumnOrder(const std::vector<int32_t>& order) {
  ClearSelection();
  SetLayout({order, 0});
  KeepCurrentColumn();
}

void TDataTable::StoreColumnOrder() {
  StoreCaseListColumnOrder(file_, layout_.order);
}

void TDataTable::SelectColumn(int32_t position, bool on) {
  if (on) {
    ClearSelection();
  }
  record_grid::SelectField(file_.FieldGetInfo(layout_.order.at(static_cast<size_t>(position))), on);
  columnAnchor_ = position;
}

void TDataTable::SelectRow(int32_t row, bool on) {
  if (on) {
    ClearSelection();
  }
  selectedRows_.AddToSet(row, on);
  rowAnchor_ = row;
}

void TDataTable::SelectAllColumns() {
  if (HasSelectedRows()) {
    ClearSelection();
  }
  for (const int32_t field : layout_.order) {
    record_grid::SelectField(file_.FieldGetInfo(field), true);
  }
}

void TDataTable::SelectAllRows() {
  if (GetSelectedColumnCount() > 0) {
    ClearSelection();
  }
  selectedRows_.AllRecords();
}

void TDataTable::ClearSelection() {
  selectedRows_.ClearAllRecords();
  ClearColumnSelection();
}

bool TDataTable::HasSelectedRows() {
  return selectedRows_.GetNextInSet(0) != 0;
}

void TDataTable::ClearColumnSelection() {
  for (int32_t field = 0; field < file_.GetNumFields(); ++field) {
    record_grid::SelectField(file_.FieldGetInfo(field), false);
  }
}

void TDataTable::KeepCurrentColumn() {
  currentColumn_ = std::clamp(currentColumn_, 0, std::max(GetColumnCount() - 1, 0));
}

void TDataTable::SetLayout(const record_grid::TColumnLayout& layout) {
  if (layout != layout_) {
    layout_ = layout;
    layoutModified_ = true;
  }
}

std::string TDataTable::GetCellText(int32_t field) {
  const QmFileRecord& record = *file_.GetCurrentRecord();
  const auto index = static_cast<size_t>(field);
  if (index < converters_.size() && converters_[index].GetVariable() != nullptr) {
    QmString text;
    return record_grid::CellText(converters_[index].GetValueText(record, text));
  }
  char buffer[kCellTextSize] = {};
  const bool formatted = (record_grid::FieldDisplayBits(file_.FieldGetInfo(field)) & record_grid::kUnformatted) == 0;
  record.GetField(static_cast<uint16_t>(field), buffer, kCellTextSize - 1, formatted);
  return record_grid::CellText(buffer);
}

void TDataTable::CopyCell() {
  if (currentRow_ == 0 || GetColumnCount() == 0) {
    return;
  }
  try {
    file_.GotoSelectedRecord(currentRow_);
    TClipboard::SetText(GetCellText(layout_.order.at(static_cast<size_t>(currentColumn_))));
  } catch (const std::bad_alloc&) {
  }
}

bool TDataTable::CopySelection(QmProgressInterface& progress) {
  std::string text;
  try {
    if (!BuildSelectionText(progress, text)) {
      return false;
    }
    TClipboard::SetText(text);
  } catch (const std::bad_alloc&) {
    MessageBox("ERROR:\n\nUnable to allocate sufficient memory for this operation.", "Alert!", MB_ICONSTOP | MB_OK);
    return false;
  }
  return true;
}

bool TDataTable::BuildSelectionText(QmProgressInterface& progress, std::string& text) {
  const bool rowsSelected = HasSelectedRows();
  std::vector<int32_t> fields;
  std::copy_if(layout_.order.begin(), layout_.order.end(), std::back_inserter(fields),
               [this, rowsSelected](int32_t field) { return rowsSelected || IsFieldSelected(field); });
  std::vector<std::string> names;
  for (const int32_t field : fields) {
    names.emplace_back(file_.FieldGetInfo(field).GetName().GetCString());
  }
  std::vector<int32_t> rows;
  if (rowsSelected) {
    for (int32_t row = selectedRows_.GetNextInSet(0); row != 0; row = selectedRows_.GetNextInSet(row)) {
      rows.push_back(row);
    }
  }
  const int32_t count = rowsSelected ? static_cast<int32_t>(rows.size()) : rowCount_;
  const auto cell = [&](int32_t k, size_t c) {
    if (c == 0) {
      if (rowsSelected) {
        file_.GotoSelectedRecord(rows[static_cast<size_t>(k)]);
      } else if (k == 0) {
        file_.GotoSelectedRecord(1);
      } else {
        file_.NextRecord();
      }
    }
    return GetCellText(fields[c]);
  };
  return record_grid::BuildCopyText(names, count, rowsSelected, cell, TableCopySeparator, progress, text);
}
