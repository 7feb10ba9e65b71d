// Secondary index files. The field an index is read for is the one its header names (type letter and key length).
// An accepted file is written in version 510, read back and written again the same; its forms of versions 400 and
// 420 read back and written in 510 give that form too. No record is held by two keys, a stored record-to-key map
// agrees with the keys' records, and a search for a key's value finds exactly its records.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_set.h"
#include "library/files/qm_index.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using record_test::Written;

constexpr int32_t kMaxCheckedRecords = 1 << 16;

// The field of the index file's header: its type letter, and the field length that gives its key length.
struct Field {
  char type;
  uint16_t length;
};

// Nothing for a header cut short, or one that counts more records than the checks walk: an index is read for a file
// whose record count it must match, so that a larger count is a larger file, not a damaged index.
std::optional<Field> HeaderField(std::string_view bytes) {
  if (bytes.size() < 13) {
    return std::nullopt;
  }
  if (orbalux_fuzz::LittleEndianAt(bytes, 9) > static_cast<uint32_t>(kMaxCheckedRecords)) {
    return std::nullopt;
  }
  const char type = bytes[6];
  const auto keyLength =
      static_cast<uint16_t>(static_cast<unsigned char>(bytes[7]) | static_cast<unsigned char>(bytes[8]) << 8);
  if (type == 'A') {
    return keyLength >= 1 ? std::optional<Field>({type, static_cast<uint16_t>(keyLength - 1)}) : std::nullopt;
  }
  return Field{type, keyLength};
}

std::unique_ptr<QmIndex> NewIndex(const Field& field) {
  std::unique_ptr<QmIndex> index;
  Accepts([&] { index = std::make_unique<QmIndex>(field.type, field.length, 0); });
  return index;
}

std::string Form(QmIndex& index, int16_t version) {
  return Written([&](QmMemoryStream& out) { index.Write(out, version); });
}

// The form of version 510 of the index read back from its form of the given version.
std::string Reread(const Field& field, const std::string& bytes) {
  const std::unique_ptr<QmIndex> index = NewIndex(field);
  orbalux_fuzz::ReadWhole(bytes, [&](QmMemoryStream& in) { index->Read(in, true); });
  return Form(*index, QmIndex::kVersion);
}

std::vector<int32_t> Members(QmSet& set) {
  std::vector<int32_t> members;
  for (int32_t r = set.GetNextInSet(0); r != 0; r = set.GetNextInSet(r)) {
    members.push_back(r);
  }
  return members;
}

void CheckRecords(QmIndex& index) {
  const int32_t records = index.GetNumRecords();
  std::vector<int32_t> keyOf(static_cast<size_t>(records) + 1, -1);
  std::vector<char> value(static_cast<size_t>(std::max<int32_t>(index.GetKeyLength(), kRawValueMinimum)) + 1);
  for (int32_t k = 0; k < index.GetNumKeys(); ++k) {
    QmSet held(records);
    index.GetKeyByPosition(k).GetSet(held);
    for (const int32_t r : Members(held)) {
      Check(keyOf[static_cast<size_t>(r)] == -1, "a record is held by two keys");
      keyOf[static_cast<size_t>(r)] = k;
    }
    index.GetKeyByNumber(k, value.data());
    QmSet found(records);
    index.Search(value.data(), nullptr, found, false);
    Check(Members(found) == Members(held), "a search for a key's value finds other records than the key's");
  }
  const QmInverseIndex* inverse = index.GetInverseIndex();
  if (inverse == nullptr) {
    return;
  }
  for (int32_t r = 1; r <= records; ++r) {
    int32_t key = -1;
    Accepts([&] { key = inverse->GetKeyNumber(r); });
    Check(key == keyOf[static_cast<size_t>(r)], "the record-to-key map disagrees with the keys' records");
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(index) {
  const std::optional<Field> field = HeaderField(input);
  const std::unique_ptr<QmIndex> index = field ? NewIndex(*field) : nullptr;
  const std::unique_ptr<QmMemoryStream> stream = record_test::StreamOf(std::string(input));
  if (index == nullptr || !Accepts([&] { index->Read(*stream, true); })) {
    return;
  }
  CheckRecords(*index);
  const std::string written = Form(*index, QmIndex::kVersion);
  Check(Reread(*field, written) == written, "an index written, read and written again differs");
  Check(Reread(*field, Form(*index, 400)) == written, "an index read back from version 400 differs");
  Check(Reread(*field, Form(*index, 420)) == written, "an index read back from version 420 differs");
}
