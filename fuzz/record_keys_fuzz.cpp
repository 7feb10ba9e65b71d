// The stream forms of record keys: the first byte of an input picks a key kind (alpha, binary, date, every numeric
// type, a consolidated key over two alpha fields, a key over fields of three types), the rest is a run of keys in
// their stream form. Every key read writes, reads back and writes again the same; its value form and its comparable
// form each give back an equal key; and of two keys read one after the other, the byte order of their comparable
// forms is their key order. A key that is not equal to itself holds a NaN, which no record's field yields (numbers
// come from decimal text or scaled integers) and the index reader refuses among other keys: it is only written back.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/files/qm_multi_record_key.h"
#include "library/files/qm_record_key.h"
#include "tests/library/files/memory_record.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using record_test::Written;

// Keys read from one input; more would only repeat the same checks.
constexpr int32_t kMaxKeys = 64;

// A record with two alpha fields, a number and a date, for the keys made over fields.
record_test::MemoryRecord& FieldRecord() {
  static record_test::Layout layout = [] {
    record_test::Layout made;
    made.Add("FIRST", 'A', 5).Add("SECOND", 'A', 3).Add("AMOUNT", 'N', 8, 2).Add("SEEN", 'D', 8);
    return made;
  }();
  static record_test::MemoryRecord record(&layout.fields);
  return record;
}

std::unique_ptr<QmRecordKey> EmptyKey(unsigned char kind) {
  static const struct {
    char type;
    uint16_t length;
  } kSingle[] = {{'A', 1}, {'A', 12}, {'Y', 5}, {'D', 0}, {'S', 0}, {'U', 0}, {'I', 0}, {'W', 0}, {'N', 0}, {'L', 0}};
  constexpr unsigned char kSingleCount = sizeof kSingle / sizeof kSingle[0];
  kind %= kSingleCount + 2;
  if (kind < kSingleCount) {
    return QmRecordKey::Instantiate(kSingle[kind].type, kSingle[kind].length);
  }
  QmFieldNumbers fields;
  if (kind == kSingleCount) {
    fields.push_back(0);
    fields.push_back(1);
    return QmRecordKey::GetConsolidatedKey(FieldRecord(), fields);
  }
  fields.push_back(0);
  fields.push_back(2);
  fields.push_back(3);
  return std::make_unique<QmMultiRecordKey>(FieldRecord(), fields);
}

std::string StreamForm(const QmRecordKey& key) {
  return Written([&](QmMemoryStream& out) { key.Write(out); });
}

std::string ComparableForm(const QmRecordKey& key) {
  std::string bytes(key.GetComparableKeyLength(), '\0');
  key.GetComparableKey(reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

// A key of the kind read from its whole stream form.
std::unique_ptr<QmRecordKey> EmptyKeyReading(unsigned char kind, const std::string& written) {
  std::unique_ptr<QmRecordKey> key = EmptyKey(kind);
  orbalux_fuzz::ReadWhole(written, [&](QmMemoryStream& in) { key->Read(in); });
  return key;
}

void CheckForms(const QmRecordKey& key, unsigned char kind) {
  const std::string written = StreamForm(key);
  Check(StreamForm(*EmptyKeyReading(kind, written)) == written, "a key's stream form written twice differs");

  std::vector<char> value(static_cast<size_t>(key.GetLength()) + 1);
  key.GetValue(value.data());
  const std::unique_ptr<QmRecordKey> fromValue = EmptyKey(kind);
  fromValue->SetValue(value.data());
  Check(fromValue->IsEqual(key) && key.IsEqual(*fromValue), "a key's value form gives another key");

  const std::string comparable = ComparableForm(key);
  const std::unique_ptr<QmRecordKey> fromComparable = EmptyKey(kind);
  fromComparable->SetComparableKey(reinterpret_cast<const unsigned char*>(comparable.data()));
  Check(fromComparable->IsEqual(key) && key.IsEqual(*fromComparable), "a key's comparable form gives another key");
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

void CheckOrder(const QmRecordKey& first, const QmRecordKey& second) {
  const int keyOrder = first.IsLessThan(second) ? -1 : first.IsEqual(second) ? 0 : 1;
  Check(keyOrder == (second.IsLessThan(first) ? 1
                     : second.IsEqual(first)  ? 0
                                              : -1),
        "two keys order differently seen from either one");
  const std::string a = ComparableForm(first);
  const std::string b = ComparableForm(second);
  Check(Sign(a.compare(b)) == keyOrder, "the comparable forms of two keys order otherwise than the keys");
}

}  // namespace

ORBALUX_FUZZ_TARGET(record_keys) {
  if (input.empty()) {
    return;
  }
  const auto kind = static_cast<unsigned char>(input[0]);
  const std::unique_ptr<QmMemoryStream> stream = record_test::StreamOf(std::string(input.substr(1)));
  std::unique_ptr<QmRecordKey> previous;
  for (int32_t i = 0; i < kMaxKeys && stream->GetRemainingByteCount() > 0; ++i) {
    std::unique_ptr<QmRecordKey> key = EmptyKey(kind);
    if (!Accepts([&] { key->Read(*stream); })) {
      return;
    }
    if (!key->IsEqual(*key)) {
      const std::string written = StreamForm(*key);
      Check(StreamForm(*EmptyKeyReading(kind, written)) == written, "a key's stream form written twice differs");
      continue;
    }
    CheckForms(*key, kind);
    if (previous != nullptr) {
      CheckOrder(*previous, *key);
    }
    previous = std::move(key);
  }
}
