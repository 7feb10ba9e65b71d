// TDatabaseList: the list of the catalogue's databases that the Data page and the missing-database dialog show.
// Seven fixed columns (the hidden "Order", "Location", "ID" and "Link ID", then "Database Name", "Linked To" and
// "Linked By") and, after them, columns filled from database.ini keys that the caller names.
#pragma once

#include <cstdint>

#include "client/shell/multi_column_list.h"
#include "library/core/qm_string.h"
#include "library/core/qm_vector.h"

class QmIniSection;
class TObDatabase;

class TDatabaseList : public TMultiColumnList {
 public:
  enum Column : int {
    kOrderColumn = 0,
    kLocationColumn = 1,
    kIdColumn = 2,
    kLinkIdColumn = 3,
    kNameColumn = 4,
    kLinkedToColumn = 5,
    kLinkedByColumn = 6,
    kFixedColumns = 7
  };

  TDatabaseList(TWindow* parent, int resourceId);

  // Creates the columns: the fixed seven, then one per triple title~key~width of extraColumns (null: none; an
  // empty title is skipped by itself), width in characters, the title's length when 0, plus 2. Columns 0 to 3
  // are hidden (width 0). A text of incomplete triples raises the tokenizer's range error.
  void SetColumns(const char* extraColumns);
  // Appends the section's row; with a database, its first link's ID, name and fields ("* " before the name when
  // it links to more than one database of its location). Column 0 is the row's index.
  void AddDatabase(QmIniSection& section, TObDatabase* database);
  // The row whose ID column is id (-1: none); with select, that row or else the first row is selected.
  int FindByID(int32_t id, bool select);
  // The ID (or, with link, the link ID) of the row; a negative row is the selected one; 0 without one.
  int32_t GetItemID(int row, bool link) const;
  // Whether the row (negative: the selected one) links to more than one database of its location.
  bool IsMultiLinked(int row) const;
  int GetColumnCount() const { return kFixedColumns + static_cast<int>(keys_.size()); }
  // Numerically by "Order", "ID" and "Link ID", as text by the others; the same column again turns the order round.
  void SortByColumn(int column);

 private:
  QmVector<QmString> keys_;
};

// The text with every "~" replaced by ", " (how lists of fields and values are shown).
QmString CommaListed(const char* text);
