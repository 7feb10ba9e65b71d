// The stream forms of the result tables: arrays, heading labels, table descriptors, cell tables, matrices and result
// pages. The first byte of an input picks the reader, the rest is the stream. What is read is written, read back and
// written again: the two writes are the same bytes. Where a reader can read the name alone, it reads the same name
// as the whole read did.
#include <memory>
#include <string>

#include "engine/matrix/qm_array.h"
#include "engine/matrix/qm_matrix2.h"
#include "engine/matrix/qm_matrix_label.h"
#include "engine/matrix/qm_table.h"
#include "engine/matrix/qm_table_desc.h"
#include "engine/matrix/vell_matrix2.h"
#include "fuzz/fuzz_target.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using record_test::StreamOf;
using record_test::Written;

// The heading sets a result page may show: the empty entry 0, and one set of two rows and a column.
const VellSharedLabels& SharedLabels() {
  static const VellSharedLabels sets = [] {
    VellSharedLabels made;
    made.push_back(std::make_unique<QmTableDesc>(0, 0));
    auto set = std::make_unique<QmTableDesc>(2, 1);
    set->AddRowLevel(-1, "Row");
    set->GetRowLabel(0)->SetLabel("First", 0);
    set->GetRowLabel(1)->SetLabel("Second", 0);
    made.push_back(std::move(set));
    return made;
  }();
  return sets;
}

std::string NameForm(QmTableDesc& descriptor) {
  return Written([&](QmMemoryStream& out) { descriptor.GetNameLabel()->Write(out); });
}

// Reads a value that make gives; when the reader accepts the bytes, checks the write-read-write fixed point and
// returns the value.
template <class Make>
auto RoundTrip(const std::string& bytes, Make make) -> decltype(make()) {
  auto value = make();
  const std::unique_ptr<QmMemoryStream> stream = StreamOf(bytes);
  if (!Accepts([&] { value->Read(*stream); })) {
    return nullptr;
  }
  const std::string written = Written([&](QmMemoryStream& out) { value->Write(out); });
  auto reread = make();
  orbalux_fuzz::ReadWhole(written, [&](QmMemoryStream& in) { reread->Read(in); });
  Check(Written([&](QmMemoryStream& out) { reread->Write(out); }) == written, "a stream form written twice differs");
  return value;
}

// The same, then the name read alone from the bytes is the name of the whole read.
template <class Make>
void RoundTripWithName(const std::string& bytes, Make make) {
  auto value = RoundTrip(bytes, make);
  if (value == nullptr) {
    return;
  }
  auto named = make();
  const std::unique_ptr<QmMemoryStream> stream = StreamOf(bytes);
  named->ReadName(*stream);
  Check(NameForm(*named) == NameForm(*value), "the name read alone differs from the name of the whole read");
}

}  // namespace

ORBALUX_FUZZ_TARGET(matrix) {
  if (input.empty()) {
    return;
  }
  const std::string rest(input.substr(1));
  switch (static_cast<unsigned char>(input[0]) % 6) {
    case 0:
      RoundTrip(rest, [] { return std::make_unique<QmArray>(1, 0); });
      break;
    case 1:
      RoundTrip(rest, [] { return std::make_unique<QmMatrixLabel>(); });
      break;
    case 2:
      RoundTripWithName(rest, [] { return std::make_unique<QmTableDesc>(0, 0); });
      break;
    case 3:
      RoundTrip(rest, [] { return std::make_unique<QmTable>(8, 0, 0); });
      break;
    case 4:
      RoundTripWithName(rest, [] { return std::make_unique<QmMatrix2>(8, 0, 0); });
      break;
    default:
      RoundTripWithName(rest, [] { return std::make_unique<VellMatrix2>(&SharedLabels(), 0, 0, 0); });
      break;
  }
}
