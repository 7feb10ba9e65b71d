#include "library/search/qm_search_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>
#include <utility>

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_codec.h"
#include "library/drivers/cbf_file.h"
#include "library/files/qm_field.h"
#include "library/search/qm_search_interior_node.h"
#include "library/search/qm_search_leaf.h"
#include "library/search/qm_search_parser.h"
#include "library/search/qm_search_stump.h"

namespace {

constexpr const char* kClassName = "QmSearchBatch";

bool InRanges(double value, const std::pair<double, double>* ranges, uint32_t count) noexcept {
  for (uint32_t r = 0; r < count; ++r) {
    if (ranges[r].first <= value && value <= ranges[r].second) {
      return true;
    }
  }
  return false;
}

// outcome(i) for each record into outcomes: set, or joined with what they hold.
template <bool kAnd, bool kOr, class Outcome>
void Join(uint8_t* outcomes, int32_t count, Outcome outcome) {
  for (int32_t i = 0; i < count; ++i) {
    const auto value = static_cast<uint8_t>(outcome(i));
    outcomes[i] = kAnd  ? static_cast<uint8_t>(outcomes[i] & value)
                  : kOr ? static_cast<uint8_t>(outcomes[i] | value)
                        : value;
  }
}

}  // namespace

QmSearchBatch::QmSearchBatch(CBFFile& file) : file_(file), recordLength_(file.GetRecordLength()) {}

QmSearchBatch::~QmSearchBatch() = default;

std::unique_ptr<QmSearchBatch> QmSearchBatch::Compile(CBFFile& file, std::span<const std::string> statements) try {
  std::unique_ptr<QmSearchBatch> batch(new QmSearchBatch(file));
  for (size_t s = 0; s < statements.size(); ++s) {
    if (!batch->AddStatement(statements[s].c_str())) {
      return nullptr;
    }
    if (s > 0) {
      batch->steps_.push_back({Op::kAnd, 0, {}});
    }
  }
  batch->JoinByteTests();
  batch->decoder_ = CBFColumnDecoder(file, batch->numberColumns_);
  return batch;
}
QM_TRAIL_STD("Compile()", kClassName)

// The tree is walked without recursion, as deep as the statement has connectives. Of an interior node's children, a
// leaf is joined with the outcome of the other side as its test runs; two interior children are each pushed, then
// joined.
bool QmSearchBatch::AddStatement(const char* statement) {
  QmSearchStump stump(file_);
  QmSearchParser parser(stump, nullptr, nullptr);
  const std::unique_ptr<QmSearchNode> root = parser.ParseStatement(statement);
  if (parser.GetLeaves().empty()) {
    QmException::Throw("Search must have at least one leaf.", "QmSearch");
  }
  // The depth of the outcomes below the statement's: the statements before it leave one.
  int32_t depth = steps_.empty() ? 0 : 1;
  const auto emit = [&](Op op, const QmSearchNode* leaf) {
    if (leaf != nullptr) {
      if (!AddTest(dynamic_cast<const QmSearchLeaf&>(*leaf))) {
        return false;
      }
    }
    steps_.push_back({op, static_cast<uint8_t>(leaf != nullptr ? 1 : 0), {static_cast<uint32_t>(tests_.size() - 1)}});
    depth += op == Op::kPush ? 1 : op == Op::kAnd || op == Op::kOr ? -1 : 0;
    depth_ = std::max(depth_, depth);
    return true;
  };
  const auto isLeaf = [](QmSearchNode* node) { return dynamic_cast<QmSearchLeaf*>(node) != nullptr; };
  struct Frame {
    QmSearchNode* node;
    int32_t stage;
  };
  std::vector<Frame> open = {{root.get(), 0}};
  while (!open.empty()) {
    const size_t top = open.size() - 1;
    QmSearchNode* node = open[top].node;
    auto* interior = dynamic_cast<QmSearchInteriorNode*>(node);
    if (interior == nullptr) {
      open.pop_back();
      if (!isLeaf(node) || !emit(Op::kPush, node)) {
        return false;
      }
      continue;
    }
    QmSearchNode* left = interior->GetLeftChild();
    QmSearchNode* right = interior->GetRightChild();
    if (left == nullptr || right == nullptr) {
      return false;
    }
    // The side pushed first; the other side is joined with it.
    const bool rightFirst = isLeaf(left) && !isLeaf(right);
    QmSearchNode* first = rightFirst ? right : left;
    QmSearchNode* second = rightFirst ? left : right;
    const bool andJoin = interior->GetAndFlag();
    switch (open[top].stage++) {
      case 0:
        open.push_back({first, 0});
        break;
      case 1:
        if (isLeaf(second)) {
          open.pop_back();
          if (!emit(andJoin ? Op::kAndTest : Op::kOrTest, second)) {
            return false;
          }
        } else {
          open.push_back({second, 0});
        }
        break;
      default:
        open.pop_back();
        emit(andJoin ? Op::kAnd : Op::kOr, nullptr);
        break;
    }
  }
  return true;
}

bool QmSearchBatch::AddTest(const QmSearchLeaf& leaf) {
  std::vector<std::pair<double, double>> ranges;
  if (!leaf.GetValueRanges(ranges)) {
    return false;
  }
  const bool negated = leaf.GetNegated();
  Test test{};
  const bool never = ranges.empty();
  const bool always = std::any_of(ranges.begin(), ranges.end(), [](const auto& r) {
    return std::isinf(r.first) && r.first < 0 && std::isinf(r.second) && r.second > 0;
  });
  if (never || always) {
    test.kind = TestKind::kConstant;
    test.flag = always != negated ? 1 : 0;
    tests_.push_back(test);
    return true;
  }
  const uint16_t fieldNumber = leaf.GetFieldNumber();
  const char type = file_.FieldGetInfo(fieldNumber).GetType();
  if (type == 'N') {
    test.kind = TestKind::kNumber;
    test.flag = negated ? 1 : 0;
    test.at = static_cast<uint32_t>(numberColumns_.size());
    test.first = static_cast<uint32_t>(ranges_.size());
    test.count = static_cast<uint32_t>(ranges.size());
    numberColumns_.push_back({fieldNumber, CBFColumnType::kDouble});
    ranges_.insert(ranges_.end(), ranges.begin(), ranges.end());
    tests_.push_back(test);
    return true;
  }
  if (type != 'S' && type != 'U') {
    return false;
  }
  const CBFColumn column{fieldNumber, CBFColumnType::kInt32};
  CBFIntegerField field{};
  CBFColumnDecoder(file_, std::span<const CBFColumn>(&column, 1)).GetIntegerField(0, field);
  // The outcome of every value of the bit string, read as GetShort (signed 16 bits) or GetUnsignedShort reads it.
  std::vector<uint8_t> outcomes(size_t{field.bitMask} + 1);
  for (uint32_t bits = 0; bits <= field.bitMask; ++bits) {
    const double value = type == 'S' ? static_cast<double>(static_cast<int16_t>(bits)) : static_cast<double>(bits);
    outcomes[bits] = InRanges(value, ranges.data(), static_cast<uint32_t>(ranges.size())) != negated ? 1 : 0;
  }
  test.first = static_cast<uint32_t>(tables_.size());
  size_t byteOffset = 0;
  uint32_t byteShift = 0;
  if (field.FindByte(byteOffset, byteShift)) {
    test.kind = TestKind::kByte;
    test.at = static_cast<uint32_t>(byteOffset);
    for (uint32_t byte = 0; byte < 256; ++byte) {
      tables_.push_back(outcomes[(byte >> byteShift) & field.bitMask]);
    }
  } else {
    test.kind = TestKind::kWord;
    test.at = field.offset;
    test.shift = field.bitShift;
    test.mask = field.bitMask;
    tables_.insert(tables_.end(), outcomes.begin(), outcomes.end());
  }
  tests_.push_back(test);
  return true;
}

void QmSearchBatch::JoinByteTests() {
  const auto isByte = [this](uint32_t test) { return tests_[test].kind == TestKind::kByte; };
  const auto isWord = [this](uint32_t test) { return tests_[test].kind == TestKind::kWord; };
  std::vector<Step> joined;
  for (const Step& step : steps_) {
    const uint32_t added = step.tests[0];
    if (!joined.empty() && step.op == Op::kAndTest && (isByte(added) || isWord(added))) {
      Step& into = joined.back();
      const auto end = into.tests.begin() + into.count;
      // A step's tests are bytes', the first of them perhaps a word's.
      const bool bits = (into.op == Op::kPush || into.op == Op::kAndTest) &&
                        (isByte(into.tests[0]) || isWord(into.tests[0])) &&
                        std::all_of(into.tests.begin() + 1, end, isByte);
      if (bits && isByte(added)) {
        const Test& test = tests_[added];
        const auto same =
            std::find_if(into.tests.begin(), end, [&](uint32_t t) { return isByte(t) && tests_[t].at == test.at; });
        if (same != end) {
          uint8_t* table = tables_.data() + tests_[*same].first;
          for (uint32_t byte = 0; byte < 256; ++byte) {
            table[byte] &= tables_[test.first + byte];
          }
          continue;
        }
      }
      if (bits && into.count < kMostJoinedBytes && (isByte(added) || !isWord(into.tests[0]))) {
        // A word's test goes first.
        if (isWord(added)) {
          std::copy_backward(into.tests.begin(), end, end + 1);
          into.tests[0] = added;
        } else {
          into.tests[into.count] = added;
        }
        ++into.count;
        continue;
      }
    }
    joined.push_back(step);
  }
  steps_ = std::move(joined);
}

template <QmSearchBatch::Op kJoin>
void QmSearchBatch::RunTests(const Step& step, const uint8_t* records, int32_t count, uint8_t* outcomes,
                             Work& work) const {
  if (step.count == 1) {
    RunTest<kJoin>(tests_[step.tests[0]], records, count, outcomes, work);
    return;
  }
  constexpr bool kAnd = kJoin == Op::kAndTest;
  constexpr bool kOr = kJoin == Op::kOrTest;
  const auto length = static_cast<size_t>(recordLength_);
  // A word's test, first when the step has one.
  const Test& lead = tests_[step.tests[0]];
  const bool word = lead.kind == TestKind::kWord;
  const uint8_t* wordTable = tables_.data() + lead.first;
  const uint8_t* words = records + lead.at;
  const uint32_t shift = lead.shift;
  const uint32_t mask = lead.mask;
  std::array<const uint8_t*, kMostJoinedBytes> tables{};
  std::array<const uint8_t*, kMostJoinedBytes> bytes{};
  const size_t firstByte = word ? 1 : 0;
  for (size_t t = firstByte; t < step.count; ++t) {
    const Test& test = tests_[step.tests[t]];
    tables[t - firstByte] = tables_.data() + test.first;
    bytes[t - firstByte] = records + test.at;
  }
  // The tables of a step's bytes (and word) ANDed for each record, their number fixed for each loop. The loop holds
  // copies of what it reads, which its stores of outcomes cannot alias.
  const auto joinBytes = [&]<bool kWord, size_t... kTests>(std::bool_constant<kWord>, std::index_sequence<kTests...>) {
    Join<kAnd, kOr>(outcomes, count, [=](int32_t i) {
      const size_t at = static_cast<size_t>(i) * length;
      const uint8_t outcome = (tables[kTests][bytes[kTests][at]] & ...);
      if constexpr (kWord) {
        return static_cast<uint8_t>(outcome & wordTable[(CBFReadWord16(words + at) >> shift) & mask]);
      } else {
        return outcome;
      }
    });
  };
  const auto joinAll = [&](auto withWord) {
    switch (step.count - firstByte) {
      case 1:
        joinBytes(withWord, std::make_index_sequence<1>());
        break;
      case 2:
        joinBytes(withWord, std::make_index_sequence<2>());
        break;
      case 3:
        joinBytes(withWord, std::make_index_sequence<3>());
        break;
      default:
        joinBytes(withWord, std::make_index_sequence<kMostJoinedBytes>());
        break;
    }
  };
  if (word) {
    joinAll(std::true_type());
  } else {
    joinAll(std::false_type());
  }
}

template <QmSearchBatch::Op kJoin>
void QmSearchBatch::RunTest(const Test& test, const uint8_t* records, int32_t count, uint8_t* outcomes,
                            Work& work) const {
  constexpr bool kAnd = kJoin == Op::kAndTest;
  constexpr bool kOr = kJoin == Op::kOrTest;
  const auto length = static_cast<size_t>(recordLength_);
  switch (test.kind) {
    case TestKind::kConstant:
      Join<kAnd, kOr>(outcomes, count, [&test](int32_t) { return test.flag; });
      break;
    case TestKind::kByte: {
      const uint8_t* table = tables_.data() + test.first;
      const uint8_t* bytes = records + test.at;
      Join<kAnd, kOr>(outcomes, count, [=](int32_t i) { return table[bytes[static_cast<size_t>(i) * length]]; });
      break;
    }
    case TestKind::kWord: {
      const uint8_t* table = tables_.data() + test.first;
      const uint8_t* words = records + test.at;
      const uint32_t shift = test.shift;
      const uint32_t mask = test.mask;
      Join<kAnd, kOr>(outcomes, count, [=](int32_t i) {
        return table[(CBFReadWord16(words + static_cast<size_t>(i) * length) >> shift) & mask];
      });
      break;
    }
    case TestKind::kNumber: {
      work.values.resize(static_cast<size_t>(count));
      double* values = work.values.data();
      decoder_.DecodeColumn(static_cast<int32_t>(test.at), records, count, values);
      const std::pair<double, double>* ranges = ranges_.data() + test.first;
      const uint32_t ranged = test.count;
      const bool negated = test.flag != 0;
      Join<kAnd, kOr>(outcomes, count, [=](int32_t i) { return InRanges(values[i], ranges, ranged) != negated; });
      break;
    }
  }
}

void QmSearchBatch::Select(const uint8_t* records, int32_t count, uint8_t* keep, Work& work) const {
  const auto rows = static_cast<size_t>(std::max(count, 0));
  work.outcomes.resize(static_cast<size_t>(std::max(depth_ - 1, 0)) * rows);
  // Outcomes at depth 0 are the records' own; deeper ones lie in the work.
  const auto at = [&](int32_t depth) {
    return depth == 0 ? keep : work.outcomes.data() + static_cast<size_t>(depth - 1) * rows;
  };
  int32_t depth = 0;
  for (const Step& step : steps_) {
    switch (step.op) {
      case Op::kPush:
        RunTests<Op::kPush>(step, records, count, at(depth++), work);
        break;
      case Op::kAndTest:
        RunTests<Op::kAndTest>(step, records, count, at(depth - 1), work);
        break;
      case Op::kOrTest:
        RunTests<Op::kOrTest>(step, records, count, at(depth - 1), work);
        break;
      case Op::kAnd:
      case Op::kOr: {
        --depth;
        uint8_t* into = at(depth - 1);
        const uint8_t* from = at(depth);
        if (step.op == Op::kAnd) {
          Join<true, false>(into, count, [from](int32_t i) { return from[i]; });
        } else {
          Join<false, true>(into, count, [from](int32_t i) { return from[i]; });
        }
        break;
      }
    }
  }
}
