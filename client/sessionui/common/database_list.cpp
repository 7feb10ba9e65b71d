/*
 * Shows databases as rows of text and keeps the row's IDs in columns of zero width, from which
 * GetItemID and FindByID read them back. SetColumns must run before AddDatabase, because it
 * records the ini keys that fill the extra columns, in the same order as their titles.
 */
#include "client/sessionui/common/database_list.h"

#include <string>
#include <vector>

#include "engine/catalog/ob_database.h"
#include "engine/values/value_range.h"
#include "library/core/qm_string_tokenizer.h"
#include "library/io/qm_ini_section.h"

namespace {

// The most characters of an ID text that are read as its number.
constexpr size_t kIdTextLimit = 511;
constexpr int16_t kHiddenWidth = 1;
constexpr int16_t kExtraPadding = 2;

}  // namespace

// Turns "Age~Race" into "Age, Race".
QmString CommaListed(const char* text) {
  QmString listed(text);
  listed.Replace("~", ", ", true);
  return listed;
}

TDatabaseList::TDatabaseList(TWindow* parent, int resourceId) : TMultiColumnList(parent, resourceId) {}

// Reads the extra columns as title, key and width. "Pop Variables~PopVars~13" gives a width of 15;
// a width of 0 takes the title's length instead, so "Race" gets 4 + 2 = 6.
void TDatabaseList::SetColumns(const char* extraColumns) {
  std::vector<QmString> titles = {QmString("Order"),    QmString("Location"),      QmString("ID"),
                                  QmString("Link ID"),  QmString("Database Name"), QmString("Linked To"),
                                  QmString("Linked By")};
  std::vector<int16_t> widths = {kHiddenWidth, kHiddenWidth, kHiddenWidth, kHiddenWidth, 80, 11, 11};
  keys_.clear();
  if (extraColumns != nullptr) {
    QmStringTokenizer tokens(extraColumns, "~");
    while (tokens.HasMoreTokens()) {
      const QmString title = tokens.GetNextToken();
      if (title.IsEmpty()) {
        // Skips this one token, not a whole triple.
        continue;
      }
      keys_.push_back(tokens.GetNextToken());
      const int16_t width = static_cast<int16_t>(ReadLeadingNumber(tokens.GetNextToken().GetCString()));
      titles.push_back(title);
      widths.push_back(static_cast<int16_t>((width != 0 ? width : title.GetLength()) + kExtraPadding));
    }
  }
  TMultiColumnList::SetColumns(titles, widths);
  // Hides the columns up to the link ID; their texts stay readable.
  for (int column = kOrderColumn; column <= kLinkIdColumn; ++column) {
    SetColumnWidth(column, 0);
  }
}

void TDatabaseList::AddDatabase(QmIniSection& section, TObDatabase* database) {
  std::vector<QmString> texts = {QmString("00"),
                                 QmString(),
                                 QmString(section.GetString("ID", "")),
                                 QmString(),
                                 QmString(section.GetString("Name", "")),
                                 QmString(),
                                 QmString()};
  if (database != nullptr) {
    QmString id;
    QmString name;
    QmString fields;
    const int16_t count = database->GetLinkedDatabases(&section, id, name, fields);
    texts[kLinkIdColumn] = id;
    if (count > 1) {
      // This mark is what IsMultiLinked tests.
      texts[kLinkedToColumn] = "* ";
    }
    texts[kLinkedToColumn] += name;
    texts[kLinkedByColumn] = CommaListed(fields.GetCString());
  }
  for (const QmString& key : keys_) {
    texts.push_back(CommaListed(section.GetString(key.GetCString(), "")));
  }
  const int row = AddRowTexts(texts, kNameColumn);
  // A provisional order, counted from 0, which a caller may overwrite.
  SetItemText(row, kOrderColumn, std::to_string(row));
}

int TDatabaseList::FindByID(int32_t id, bool select) {
  return FindRow(std::to_string(id), kIdColumn, select);
}

int32_t TDatabaseList::GetItemID(int row, bool link) const {
  QmString text;
  GetItemText(text, link ? kLinkIdColumn : kIdColumn, row);
  // Bounds how much of the text is parsed.
  const std::string_view digits(text.GetCString());
  return static_cast<int32_t>(ReadLeadingNumber(digits.substr(0, kIdTextLimit)));
}

bool TDatabaseList::IsMultiLinked(int row) const {
  QmString text;
  GetItemText(text, kLinkedToColumn, row);
  return std::string_view(text.GetCString()).starts_with("* ");
}

void TDatabaseList::SortByColumn(int column) {
  // These three columns hold numbers as text; compared as plain text, 10 would come before 9.
  TMultiColumnList::SortByColumn(column, column == kOrderColumn || column == kIdColumn || column == kLinkIdColumn);
}
