// The tables of the search tests and the statements run over them, from tests/fixtures/search/search_oracle.txt
// (written by make_search_oracle.py with SQLite): a main table and a linked table as in-memory tables
// (field_table.h), every searched field twice, with ("...1") and without ("...0") a secondary index; SITE and TEMP
// carry display formats; the tree main -> link links them by ID.
#pragma once

#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_set.h"
#include "library/search/qm_relate_tree.h"
#include "tests/library/files/vector_file.h"
#include "tests/library/search/field_table.h"
#include "tests/support/io_test_support.h"

namespace search_test {

// One statement of the corpus and what it selects: by "within" or "replace" and table name.
struct OracleCase {
  std::string name;
  std::vector<std::string> tables;
  std::string statement;
  std::map<std::string, std::map<std::string, std::vector<int32_t>>> expected;
};

struct SearchOracle {
  // The rows as texts, one per column; "~" is a blank field.
  std::vector<std::vector<std::string>> main;
  std::vector<std::vector<std::string>> link;
  std::map<std::string, std::vector<int32_t>> selections;
  std::vector<OracleCase> cases;
};

inline std::vector<std::string> SplitAt(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) {
    parts.push_back(part);
  }
  if (!line.empty() && line.back() == separator) {
    parts.emplace_back();
  }
  return parts;
}

inline std::vector<int32_t> Numbers(const std::string& text) {
  std::vector<int32_t> numbers;
  std::istringstream in(text);
  for (int32_t n = 0; in >> n;) {
    numbers.push_back(n);
  }
  return numbers;
}

inline SearchOracle ReadSearchOracle() {
  SearchOracle oracle;
  std::ifstream in(ORBALUX_FIXTURES "/search/search_oracle.txt");
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> parts = SplitAt(line, '\t');
    if (parts.empty()) {
      continue;
    }
    const std::string kind = parts.front();
    parts.erase(parts.begin());
    if (kind == "main") {
      oracle.main.push_back(parts);
    } else if (kind == "link") {
      oracle.link.push_back(parts);
    } else if (kind == "selection") {
      oracle.selections[parts.at(0)] = Numbers(parts.size() > 1 ? parts[1] : "");
    } else if (kind == "case") {
      oracle.cases.push_back({parts.at(0), SplitAt(parts.at(1), ','), parts.at(2), {}});
    } else if (kind == "expect") {
      oracle.cases.back().expected[parts.at(1)][parts.at(2)] = Numbers(parts.size() > 3 ? parts[3] : "");
    }
  }
  return oracle;
}

const TableField kMainFields[] = {
    {"ID", 'I', 4, true, 0},      {"NAME1", 'A', 12, true, 1}, {"NAME0", 'A', 12, false, 1},
    {"ALIAS", 'A', 12, false, 2}, {"AGE1", 'I', 4, true, 3},   {"AGE0", 'I', 4, false, 3},
    {"DX1", 'D', 8, true, 4},     {"DX0", 'D', 8, false, 4},   {"DX2", 'D', 8, false, 5},
    {"SITE1", 'U', 2, true, 6},   {"SITE0", 'U', 2, false, 6}, {"TEMP1", 'I', 4, true, 7},
    {"TEMP0", 'I', 4, false, 7},  {"NOTE", 'B', 10, false, 8},
};
const TableField kLinkFields[] = {
    {"ID", 'I', 4, true, 0},    {"CODE1", 'A', 8, true, 1}, {"CODE0", 'A', 8, false, 1}, {"SEQ1", 'S', 2, true, 2},
    {"SEQ0", 'S', 2, false, 2}, {"SEEN1", 'D', 8, true, 3}, {"SEEN0", 'D', 8, false, 3},
};

class SearchTables {
 public:
  explicit SearchTables(const SearchOracle& oracle) {
    FillTable(main, folder_.Path("main.vec"), kMainFields, oracle.main);
    FillTable(link, folder_.Path("link.vec"), kLinkFields, oracle.link);
    for (const char* site : {"SITE1", "SITE0"}) {
      SetFormat(main, site, 'U', {{"34", "Lung"}, {"50", "Breast"}, {"18-20", "Colon"}, {"60,62-64", "Blood"}});
    }
    for (const char* temp : {"TEMP1", "TEMP0"}) {
      SetFormat(main, temp, 'I', {{"0", "Zero"}, {"1-10", "Warm"}});
    }
    tree.PutNode(nullptr, std::make_unique<QmRelateNode>(&main)).SetName("main");
    auto linked = std::make_unique<QmRelateNode>(&link);
    linked->SetName("link");
    linked->AddRelation("ID", "ID", 0);
    linked->SetRelationType(3, true);
    tree.PutNode("main", std::move(linked));
  }

  VectorFile& File(const std::string& name) { return name == "main" ? main : link; }

 private:
  io_test::TempDir folder_;

 public:
  VectorFile main;
  VectorFile link;
  QmRelateTree tree;
};

// Makes the records the file's selection.
inline void Select(QmFile& file, const std::vector<int32_t>& records) {
  QmSet& selection = file.GetSystemSet();
  selection.Reset(file.GetNumRecords(), false);
  for (const int32_t r : records) {
    selection.SelectRecord(r, true);
  }
  file.CheckSystemSet();
}

}  // namespace search_test
