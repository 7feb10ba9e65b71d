#include "engine/calc/calc_search.h"

#include <memory>

#include "engine/catalog/ob_calc_database.h"
#include "engine/session/session.h"
#include "library/drivers/cbf_file.h"
#include "library/search/qm_relate_node.h"
#include "library/search/qm_relate_tree.h"
#include "library/search/qm_search.h"
#include "library/search/qm_search_batch.h"
#include "library/search/qm_search_stump.h"

namespace {

// The relation of the related file to the data file: every link pair must match, and a data record without a
// related record still takes part (outer join).
constexpr uint16_t kLinkRelationType = 3;

// The library's search run, within each file's current selection.
class LibrarySearch : public TCalcSearch {
 public:
  void Search(QmFile& file, const char* statement, QmFile* related, const std::vector<std::string>& linkFields,
              QmProgressInterface& progress) override {
    const std::unique_ptr<QmRelateTree> tree = MakeSearchTree(file, related, linkFields);
    QmExecSimpleSearch(*tree, statement, nullptr, true, progress);
  }

  // A CBF data file's.
  std::unique_ptr<QmSearchBatch> CompileBatch(QmFile& file, std::span<const std::string> statements) override {
    auto* data = dynamic_cast<CBFFile*>(&file);
    return data != nullptr ? QmSearchBatch::Compile(*data, statements) : nullptr;
  }
};

}  // namespace

std::unique_ptr<QmRelateTree> MakeSearchTree(QmFile& file, QmFile* related,
                                             const std::vector<std::string>& linkFields) {
  if (related == nullptr) {
    return std::make_unique<QmSearchStump>(file);
  }
  auto tree = std::make_unique<QmRelateTree>();
  tree->PutNode(nullptr, std::make_unique<QmRelateNode>(&file)).SetName("main");
  auto link = std::make_unique<QmRelateNode>(related);
  link->SetName("link");
  for (const std::string& field : linkFields) {
    link->AddRelation(field.c_str(), field.c_str(), static_cast<int16_t>(link->GetNumRelations()));
  }
  link->SetRelationType(kLinkRelationType, true);
  tree->PutNode("main", std::move(link));
  return tree;
}

QmFile* SearchRelatedFile(const TSession& session, const TObCalcDatabase& source) {
  const int32_t linkType = session.GetFileLinkType();
  return (linkType == 1 || linkType == 3) && source.GetFileType() == TObCalcDatabase::kCases ? source.GetRelatedFile()
                                                                                             : nullptr;
}

std::unique_ptr<QmSearchBatch> TCalcSearch::CompileBatch(QmFile&, std::span<const std::string>) {
  return nullptr;
}

TCalcSearch& GetDefaultCalcSearch() {
  static LibrarySearch search;
  return search;
}
