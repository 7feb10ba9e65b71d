// QmSearchBatch: search statements over one CBF file compiled into a test of its records' bytes, for a record loop
// that reads the file a batch at a time anyway (CBFBatchReader) and may test the records it reads instead of walking
// the selection a search would have left. A record passes when it meets every statement: running the statements one
// after another over the file, each within the selection the one before left (QmExecSimpleSearch over the file alone
// with the within-selection flag), leaves exactly the records of the first selection that pass.
//
// Each statement is parsed by the search's own parser over the file alone (QmSearchStump), so that it is read,
// refused and its values converted as the search does it. Each leaf becomes a test of its field's value: the values
// for which its positive condition holds (QmSearchLeaf::GetValueRanges), negated as the leaf is; the tests are joined
// with AND and OR as the tree joins them (the parser has carried every NOT down to the leaves). A bit string (Short,
// Unsigned Short) is tested through a table of its every value, a Number field through its value as
// CBFColumnDecoder decodes it into a double; both are the values the record's own getters give, and a CBF record has
// no blank field. A statement with any other leaf (text, dates, a comparison with another field) or a leaf on a field
// of another type is not compiled: the record-at-a-time search serves it.
//
// The compiled test is read only: threads test records at once, each with room of its own (Work).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "library/drivers/cbf_column_decoder.h"

class CBFFile;
class QmSearchLeaf;

class QmSearchBatch {
 public:
  // The room a thread's tests take, kept from batch to batch.
  struct Work {
    std::vector<uint8_t> outcomes;
    std::vector<double> values;
  };

  // The statements (none empty) over the file, or null when one of them needs the record-at-a-time search. A
  // statement the search would refuse (one that does not parse, an unknown field, a bad value) raises what the search
  // raises.
  static std::unique_ptr<QmSearchBatch> Compile(CBFFile& file, std::span<const std::string> statements);

  QmSearchBatch(const QmSearchBatch&) = delete;
  QmSearchBatch& operator=(const QmSearchBatch&) = delete;
  ~QmSearchBatch();

  // For each of count records of the file lying back to back from records: keep[i] 1 when record i passes, else 0.
  void Select(const uint8_t* records, int32_t count, uint8_t* keep, Work& work) const;

 private:
  // How a leaf's outcome is found: a constant; a table by the value of a bit string within one byte of the record,
  // or by the value of one across its word; the value ranges of a Number field's decoded column.
  enum class TestKind : uint8_t { kConstant, kByte, kWord, kNumber };
  struct Test {
    TestKind kind;
    // kConstant: the outcome; kNumber: whether the leaf is negated (the tables hold negated outcomes).
    uint8_t flag;
    uint8_t shift;
    uint16_t mask;
    // kByte, kWord: the byte offset in the record; kNumber: the column.
    uint32_t at;
    // The first entry of the table, or the first of the count ranges.
    uint32_t first;
    uint32_t count;
  };
  // The program: a test's outcome pushed, or joined with the top outcome (AND, OR); the two top outcomes joined. The
  // outcome of a step's tests is the AND of them all: tests of bytes of the record that AND together, one of them
  // pushed or all of them ANDed with the top outcome, are run as one step with at most one test of a word, which goes
  // first (a table of the byte that another test of the step reads too holds both outcomes).
  enum class Op : uint8_t { kPush, kAndTest, kOrTest, kAnd, kOr };
  static constexpr size_t kMostJoinedBytes = 4;
  struct Step {
    Op op;
    uint8_t count;
    std::array<uint32_t, kMostJoinedBytes> tests;
  };

  explicit QmSearchBatch(CBFFile& file);
  // Appends the program of one statement's tree; false when a leaf cannot be compiled.
  bool AddStatement(const char* statement);
  // The test of a leaf, or false.
  bool AddTest(const QmSearchLeaf& leaf);
  // Joins the byte and word tests of a step into the one before it that they AND with, where they can.
  void JoinByteTests();
  // Runs a step's tests on the records into outcomes: set, ANDed or ORed with what they hold.
  template <Op kJoin>
  void RunTests(const Step& step, const uint8_t* records, int32_t count, uint8_t* outcomes, Work& work) const;
  template <Op kJoin>
  void RunTest(const Test& test, const uint8_t* records, int32_t count, uint8_t* outcomes, Work& work) const;

  CBFFile& file_;
  int32_t recordLength_;
  std::vector<Test> tests_;
  std::vector<Step> steps_;
  int32_t depth_ = 0;
  std::vector<uint8_t> tables_;
  std::vector<std::pair<double, double>> ranges_;
  // The Number fields' columns, decoded as doubles.
  std::vector<CBFColumn> numberColumns_;
  CBFColumnDecoder decoder_;
};
