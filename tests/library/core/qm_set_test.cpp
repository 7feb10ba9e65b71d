/*
 * Tests a set of record numbers, counted from 1, that can hold its bits as a bitmap or in a
 * run-length compressed form. RandomStep applies one change to the set and to Model, a plain
 * vector of bools, and ExpectMatches then compares the answers of both. StreamForm and RunLength
 * build the expected stream bytes independently of the set. Queries and writes may switch the set
 * between its forms without changing its content, so the tests steer the form themselves with
 * PrivateCompress and PrivateExpand. Fixed cases add known streams, boundary sizes, refused calls
 * and malformed input.
 */
#include "library/core/qm_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory.h"
#include "library/core/qm_memory_stream.h"
#include "library/core/qm_stream.h"
#include "tests/support/qm_test_support.h"

using qm_test::Raised;

namespace {

using Bytes = std::vector<unsigned char>;

// The plain model every operation is checked against: bits[r - 1] is record r.
struct Model {
  std::vector<bool> bits;

  int32_t Size() const { return static_cast<int32_t>(bits.size()); }
  int32_t Count() const { return static_cast<int32_t>(std::count(bits.begin(), bits.end(), true)); }
  // Searches strictly after the given record. A negative start acts like 0, so the search begins
  // at record 1. The result 0 means none, which is unambiguous because records count from 1.
  int32_t Next(int32_t record, bool selected) const {
    for (int32_t r = std::max(record, 0) + 1; r <= Size(); ++r) {
      if (bits[r - 1] == selected) {
        return r;
      }
    }
    return 0;
  }
  // Searches strictly before the given record. A start beyond the end is pulled back to Size() +
  // 1, so the last record is still considered.
  int32_t Previous(int32_t record, bool selected) const {
    for (int32_t r = std::min(record, Size() + 1) - 1; r >= 1; --r) {
      if (bits[r - 1] == selected) {
        return r;
      }
    }
    return 0;
  }
  // Only selected records advance the count, since ++seen is skipped for the others. With records
  // 2 and 5 selected, Nth(2) is 5; Nth(0) is 0 because seen is at least 1 when it is compared.
  int32_t Nth(int32_t n) const {
    int32_t seen = 0;
    for (int32_t r = 1; r <= Size(); ++r) {
      if (bits[r - 1] && ++seen == n) {
        return r;
      }
    }
    return 0;
  }
  // The inverse of Nth: how many records are selected up to and including this one. With 2 and 5
  // selected, record 5 gives 2; an unselected or out-of-range record gives 0.
  int32_t Ordinal(int32_t record) const {
    if (record < 1 || record > Size() || !bits[record - 1]) {
      return 0;
    }
    return static_cast<int32_t>(std::count(bits.begin(), bits.begin() + record, true));
  }
  // The runs of selected records among records first..last, as (first record, count), until they hold most records.
  std::vector<int32_t> Members(int32_t first, int32_t last, int32_t most) const {
    std::vector<int32_t> members;
    // The bounds may lie outside the set and are clamped. The size is compared as a signed number,
    // so a negative limit yields nothing instead of turning into a huge one.
    for (int32_t r = std::max(first, 1); r <= std::min(last, Size()) && std::ssize(members) < most; ++r) {
      if (bits[r - 1]) {
        members.push_back(r);
      }
    }
    return members;
  }
  // The bitmap bytes, most significant bit first.
  Bytes Bitmap() const {
    // Nine records need (9 - 1) / 8 + 1 = 2 bytes. The empty set is handled apart because size() -
    // 1 would wrap around.
    Bytes bytes(bits.empty() ? 0 : (bits.size() - 1) / 8 + 1, 0);
    for (size_t i = 0; i < bits.size(); ++i) {
      if (bits[i]) {
        // Record 1 is bit 0x80 of the first byte, and record 10 (i = 9) is 0x40 of the second.
        // Bits behind the last record stay 0, and the set has to keep that rule too.
        bytes[i / 8] |= static_cast<unsigned char>(0x80 >> (i % 8));
      }
    }
    return bytes;
  }
};

// The run-length form of a bitmap, written out from the rule: 0x00 and 0xFF bytes as (byte, run of at most 255).
Bytes RunLength(const Bytes& bitmap) {
  // Any other byte value stands for itself with no count after it. A run stops at 255 because its
  // length is stored in one byte: 256 zero bytes become 00 FF 00 01.
  Bytes runs;
  for (size_t at = 0; at < bitmap.size();) {
    const unsigned char value = bitmap[at];
    size_t count = 1;
    if (value == 0x00 || value == 0xFF) {
      while (at + count < bitmap.size() && count < 255 && bitmap[at + count] == value) {
        ++count;
      }
      runs.push_back(value);
      runs.push_back(static_cast<unsigned char>(count));
    } else {
      runs.push_back(value);
    }
    at += count;
  }
  return runs;
}

// Writes four bytes, least significant first. The cast to unsigned comes before the shift, so -1
// gives four 0xFF bytes.
void AppendInt(Bytes& bytes, int32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<unsigned char>(static_cast<uint32_t>(value) >> (8 * i)));
  }
}

// The stream form: header (tag 11, version 400 = 0x0190), record count, byte count, member count, runs.
Bytes StreamForm(int32_t records, int32_t bytes, int32_t members, const Bytes& runs) {
  // Four bytes of tag and two of version, followed by three integers of four bytes each: 18 bytes
  // in front of the runs, the number RandomStep adds to the expected length.
  Bytes form = {0x0B, 0x00, 0x00, 0x00, 0x90, 0x01};
  AppendInt(form, records);
  AppendInt(form, bytes);
  AppendInt(form, members);
  form.insert(form.end(), runs.begin(), runs.end());
  return form;
}

// Takes the bytes through a const stream, so looking at them does not consume them.
Bytes Held(const QmMemoryStream& stream) {
  QmResizableChunk chunk;
  stream.RetrieveBufferData(chunk);
  const unsigned char* data = reinterpret_cast<const unsigned char*>(chunk.GetData());
  return Bytes(data, data + chunk.GetSize());
}

// The set is not const because writing leaves it compressed. Callers that need the bitmap form
// afterwards have to expand it again.
Bytes Written(QmSet& set) {
  QmMemoryStream stream;
  set.Write(stream);
  return Held(stream);
}

// An empty vector may have a null data pointer, so in that case the stream is simply left empty.
void Load(QmMemoryStream& stream, const Bytes& bytes) {
  if (!bytes.empty()) {
    stream.LoadBytesToBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
}

// Selects the records one at a time from a clear set, so the result rests on SelectRecord alone
// and starts out independent of the operation under test.
QmSet FromModel(const Model& model) {
  QmSet set(model.Size(), false);
  for (int32_t r = 1; r <= model.Size(); ++r) {
    if (model.bits[r - 1]) {
      set.SelectRecord(r, true);
    }
  }
  return set;
}

Model RandomModel(std::mt19937& random, int32_t size) {
  const double density = std::uniform_real_distribution<double>(0.0, 1.0)(random);
  // Pushes low densities to 2% and high ones to 98%. About two models in five therefore have long
  // stretches of equal bits, which produce the 0x00 and 0xFF runs of the compressed form.
  std::bernoulli_distribution pick(density < 0.2 ? 0.02 : density > 0.8 ? 0.98 : density);
  Model model;
  for (int32_t i = 0; i < size; ++i) {
    model.bits.push_back(pick(random));
  }
  return model;
}

// Checks every query of the set against the model; the set is compressed or expanded as the test left it.
void ExpectMatches(QmSet& set, const Model& model, std::mt19937& random) {
  const int32_t size = model.Size();
  ASSERT_EQ(set.GetNumRecords(), size);
  ASSERT_EQ(set.GetNumBytes(), size == 0 ? 0 : (size - 1) / 8 + 1);
  // Asked before GetNumInSet, so it may have to answer while the member count is still unknown.
  ASSERT_EQ(set.GetAllRecordsClear(), model.Count() == 0);
  ASSERT_EQ(set.GetNumInSet(), model.Count());
  for (int32_t r = 1; r <= size; ++r) {
    ASSERT_EQ(set.GetIsInSet(r), model.bits[r - 1]) << "record " << r;
  }
  // Reaches from -1 to two past the end, so the probes include starts outside the set on both
  // sides.
  std::uniform_int_distribution<int32_t> anyRecord(-1, size + 2);
  for (int probe = 0; probe < 8; ++probe) {
    const int32_t r = anyRecord(random);
    ASSERT_EQ(set.GetNextInSet(r), model.Next(r, true)) << "from " << r;
    ASSERT_EQ(set.GetNextNotInSet(r), model.Next(r, false)) << "from " << r;
    const int32_t last = std::uniform_int_distribution<int32_t>(-1, size + 2)(random);
    const int32_t bounded = model.Next(r, false);
    // The bounded search gives 0 when the nearest unselected record lies behind last. If there is
    // none at all, bounded is already 0 and both branches agree.
    ASSERT_EQ(set.GetNextNotInSet(r, last), bounded <= last ? bounded : 0) << "from " << r << " to " << last;
    ASSERT_EQ(set.GetPreviousInSet(r), model.Previous(r, true)) << "from " << r;
    ASSERT_EQ(set.GetPreviousNotInSet(r), model.Previous(r, false)) << "from " << r;
    const int32_t count = model.Count();
    const int32_t n = std::uniform_int_distribution<int32_t>(-1, count + 2)(random);
    // A record together with its ordinal is a starting point the caller already knows, and 0, 0
    // stands for none. The answer must be the same with and without it. For an empty set Nth(0) is
    // 0, so the pair becomes 0, 0 by itself.
    const int32_t knownOrdinal = count == 0 ? 0 : std::uniform_int_distribution<int32_t>(1, count)(random);
    const int32_t knownRecord = model.Nth(knownOrdinal);
    const int32_t expectedNth = n >= 1 ? model.Nth(n) : 0;
    ASSERT_EQ(set.GetNthInSet(n, 0, 0), expectedNth) << "n " << n;
    ASSERT_EQ(set.GetNthInSet(n, knownRecord, knownOrdinal), expectedNth) << "n " << n << " from " << knownRecord;
    ASSERT_EQ(set.GetOrdinalInSet(r, 0, 0), model.Ordinal(r)) << "record " << r;
    ASSERT_EQ(set.GetOrdinalInSet(r, knownRecord, knownOrdinal), model.Ordinal(r)) << "record " << r;
    // Nothing is written past the records taken.
    const int32_t most = std::uniform_int_distribution<int32_t>(-1, count + 2)(random);
    const std::vector<int32_t> wanted = model.Members(r, last, most);
    // One slot longer than the limit and filled with -7, which is never a record number, so a
    // write past the end of the result shows.
    std::vector<int32_t> members(static_cast<size_t>(std::max(most, 0)) + 1, -7);
    ASSERT_EQ(set.GetMembers(r, last, most, members.data()), std::ssize(wanted))
        << "from " << r << " to " << last << ", " << most;
    // Keeps the result and the first slot behind it. That slot must still be -7, and it is removed
    // before the comparison.
    members.resize(wanted.size() + 1);
    ASSERT_EQ(members.back(), -7);
    members.pop_back();
    ASSERT_EQ(members, wanted) << "from " << r << " to " << last << ", " << most;
  }
}

// One random change applied to both the set and the model.
void RandomStep(QmSet& set, Model& model, std::mt19937& random) {
  // Gives 0 to limit - 1 and needs a limit of at least 1. This is why the cases that pick an
  // existing record first check that the size is above 0.
  auto below = [&random](int32_t limit) { return std::uniform_int_distribution<int32_t>(0, limit - 1)(random); };
  const int32_t size = model.Size();
  auto anyRecord = [&]() { return below(size) + 1; };
  // Compresses first in about a third of the steps, so the operations below meet both forms.
  if (below(3) == 0) {
    set.PrivateCompress();
  }
  // Operations that own two case numbers come up twice as often as the others.
  switch (below(16)) {
    case 0:
    case 1:
      if (size > 0) {
        const int32_t r = anyRecord();
        const bool selected = below(2) == 0;
        set.SelectRecord(r, selected);
        model.bits[r - 1] = selected;
      }
      break;
    case 2:
      set.NotSet();
      model.bits.flip();
      break;
    case 3:
    case 4: {
      // Uses the same size on purpose, since operations on two sets refuse sets of different
      // sizes.
      Model other = RandomModel(random, size);
      QmSet otherSet = FromModel(other);
      if (below(2) == 0) {
        otherSet.PrivateCompress();
      }
      const int kind = below(3);
      if (kind == 0) {
        set.AndSet(otherSet);
      } else if (kind == 1) {
        set.OrSet(otherSet);
      } else {
        set.RemoveSet(otherSet);
      }
      for (int32_t i = 0; i < size; ++i) {
        const bool mine = model.bits[i];
        const bool theirs = other.bits[i];
        model.bits[i] = kind == 0 ? mine && theirs : kind == 1 ? mine || theirs : mine && !theirs;
      }
      break;
    }
    case 5: {
      Model other = RandomModel(random, size);
      Model mask = RandomModel(random, size);
      QmSet otherSet = FromModel(other);
      QmSet maskSet = FromModel(mask);
      if (below(2) == 0) {
        maskSet.PrivateCompress();
      }
      // Adds the records of otherSet that maskSet selects as well; the records already in the set
      // stay.
      set.MaskedOrSet(otherSet, maskSet);
      for (int32_t i = 0; i < size; ++i) {
        model.bits[i] = model.bits[i] || (other.bits[i] && mask.bits[i]);
      }
      break;
    }
    case 6:
    case 7: {
      // Inserting is allowed at 1 to size + 1, the last of which appends. The records from r on
      // move up by one.
      const int32_t r = below(size + 1) + 1;
      const bool selected = below(2) == 0;
      set.AddToSet(r, selected);
      model.bits.insert(model.bits.begin() + (r - 1), selected);
      break;
    }
    case 8:
    case 9:
      if (size > 0) {
        const int32_t r = anyRecord();
        set.DeleteFromSet(r);
        model.bits.erase(model.bits.begin() + (r - 1));
      }
      break;
    case 10:
      if (size > 1) {
        // Distances from -3 to 70 reach the record-by-record loop and block moves over a word boundary.
        const int32_t distance = below(2) == 0 ? below(6) - 3 : below(70) + 1;
        const int32_t first = anyRecord();
        const int32_t last = std::min(size, first + below(size));
        const bool left = below(2) == 0;
        const int32_t offset = left ? -distance : distance;
        // Skips a move whose source or target would leave the set, because such a call raises.
        // Both ends are checked since a negative distance reverses the direction.
        if (std::min(first, first + offset) < 1 || std::max(last, last + offset) > size) {
          break;
        }
        if (left) {
          set.LeftShiftBlock(first, last, distance);
          // The ascending order is part of the expected result. With distance -3 and first = 1,
          // record 4 takes record 1, and record 7 then takes the new record 4, so the first three
          // records repeat through the block.
          for (int32_t r = first; r <= last; ++r) {
            model.bits[r - distance - 1] = model.bits[r - 1];
          }
        } else {
          set.RightShiftBlock(first, last, distance);
          // Mirrors the left shift by going down from the last record, so with a positive distance
          // each record is read before it is overwritten.
          for (int32_t r = last; r >= first; --r) {
            model.bits[r + distance - 1] = model.bits[r - 1];
          }
        }
      }
      break;
    case 11: {
      // Goes up to size + 2. A count at or above the size must leave the set as it is, so the
      // model is cut only below it.
      const int32_t count = below(size + 3);
      set.Truncate(count);
      if (count < size) {
        model.bits.resize(static_cast<size_t>(count));
      }
      break;
    }
    case 12:
      // Appending works on whole bytes, so it needs a size that is a multiple of 8. Other sizes
      // are cut down to one, which lets a later step append. The limit of 600 keeps the set from
      // growing without end.
      if (size % 8 == 0 && size < 600) {
        Model other = RandomModel(random, below(100));
        QmSet otherSet = FromModel(other);
        if (below(2) == 0) {
          otherSet.PrivateCompress();
        }
        if (below(2) == 0) {
          // Leaves the bits as they are but can make the member count unknown, so ByteAppend also
          // meets a set with an uncounted total.
          otherSet.AndSet(otherSet);
        }
        set.ByteAppend(otherSet);
        model.bits.insert(model.bits.end(), other.bits.begin(), other.bits.end());
      } else if (size > 0) {
        set.Truncate(size - size % 8);
        model.bits.resize(static_cast<size_t>(size - size % 8));
      }
      break;
    case 13: {
      // Write, then read into a set that held something else; the sentinel behind shows nothing more was read.
      QmMemoryStream stream;
      set.Write(stream);
      EXPECT_TRUE(set.GetIsCompressed());
      EXPECT_EQ(Held(stream).size(), 18 + RunLength(model.Bitmap()).size());
      // If Read took a byte too many or too few, this value would not come back intact.
      stream.WriteLong(0x5E7);
      QmSet read(below(40), true);
      read.Read(stream);
      EXPECT_EQ(stream.ReadLong(), 0x5E7);
      set = read;
      break;
    }
    case 14: {
      const int32_t count = below(300);
      const bool all = below(2) == 0;
      // Changes the size as well as the content, so later steps go on with a set of 0 to 299
      // records.
      set.Reset(count, all);
      model.bits.assign(static_cast<size_t>(count), all);
      break;
    }
    default:
      if (below(2) == 0) {
        set.AllRecords();
        model.bits.assign(model.bits.size(), true);
      } else {
        set.ClearAllRecords();
        model.bits.assign(model.bits.size(), false);
      }
      break;
  }
}

TEST(QmSet, RandomOperationsMatchAModel) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    std::mt19937 random(seed);
    // Seed 6 starts with 2100 records, which take 263 bytes. That is more than the 255 a single
    // run can cover, so a uniform stretch may have to be split. It runs fewer steps than the small
    // sets.
    const int32_t start = seed == 6 ? 2100 : static_cast<int32_t>(random() % 300);
    Model model = RandomModel(random, start);
    QmSet set = FromModel(model);
    const int steps = seed == 6 ? 60 : 400;
    for (int step = 0; step < steps; ++step) {
      RandomStep(set, model, random);
      if (random() % 3 == 0) {
        // Leave the member count uncounted or the set compressed for the next step now and then.
        continue;
      }
      // An ASSERT inside the helper only returns from the helper. The wrapper ends the test at the
      // first mismatch, before set and model drift further apart.
      ASSERT_NO_FATAL_FAILURE(ExpectMatches(set, model, random)) << "seed " << seed << " step " << step;
      // ExpectMatches has just asked for the member count, so the stream holds the real number.
      // Without that query the count could be written as -1.
      ASSERT_EQ(Written(set), StreamForm(model.Size(), set.GetNumBytes(), model.Count(), RunLength(model.Bitmap())));
      if (random() % 2 == 0) {
        // Writing left the set compressed; half of the time the next step starts from the bitmap
        // instead.
        set.PrivateExpand();
      }
    }
  }
}

// A set that Reset, AllRecords or ClearAllRecords left with all its records selected or none holds no bitmap until a
// change needs one: every query, every change and every operation that takes it as the other set give what its
// bitmap gives, its stream form is the bitmap's, and bits its byte store held before show nowhere.
TEST(QmSet, AWholeOrEmptySetActsAsItsBitmap) {
  std::mt19937 random(17);
  // The sizes lie on and next to the 8-bit and 64-bit boundaries. The last one, with 263 bytes,
  // exceeds the longest run.
  for (const int32_t size : {0, 1, 7, 8, 9, 63, 64, 65, 130, 2100}) {
    for (const bool all : {false, true}) {
      const Model whole{std::vector<bool>(static_cast<size_t>(size), all)};
      // Four ways to reach the same content: Reset from a bitmap (0), Reset from the compressed
      // form (1), AllRecords or ClearAllRecords (2), and the latter followed by a copy (3). The
      // first two start with 70 extra records, so old bits lie beyond the new end.
      for (int made = 0; made < 4; ++made) {
        // Other bits first, in the bitmap or its run-length form.
        QmSet set = FromModel(RandomModel(random, made < 2 ? size + 70 : size));
        if (made == 1) {
          set.PrivateCompress();
        }
        if (made < 2) {
          set.Reset(size, all);
        } else if (all) {
          set.AllRecords();
        } else {
          set.ClearAllRecords();
        }
        if (made == 3) {
          set = QmSet(set);
        }
        const std::string label =
            "size " + std::to_string(size) + (all ? ", all" : ", none") + ", made " + std::to_string(made);
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(set, whole, random)) << label;
        for (int step = 0; step < 24; ++step) {
          // Each change runs on a fresh copy, so all 24 start from the same whole or empty set.
          QmSet changed(set);
          Model model = whole;
          RandomStep(changed, model, random);
          ASSERT_NO_FATAL_FAILURE(ExpectMatches(changed, model, random)) << label << ", step " << step;
        }
        ASSERT_EQ(Written(set), StreamForm(size, set.GetNumBytes(), whole.Count(), RunLength(whole.Bitmap()))) << label;
      }
      const Model mine = RandomModel(random, size);
      for (int kind = 0; kind < 5; ++kind) {
        QmSet target = FromModel(mine);
        const QmSet other(size, all);
        Model expected = mine;
        if (kind == 0) {
          target.AndSet(other);
        } else if (kind == 1) {
          target.OrSet(other);
        } else if (kind == 2) {
          target.RemoveSet(other);
        } else if (kind == 3) {
          // With the same set as source and mask the result equals a plain OR, which is why kinds
          // 1 and 3 share one expectation.
          target.MaskedOrSet(other, other);
        } else if (size % 8 == 0) {
          target.ByteAppend(other);
          // Appended before the loop below, which covers just the original records and leaves
          // these alone. If the size is not a multiple of 8, kind 4 changes nothing and the target
          // must equal its start.
          expected.bits.insert(expected.bits.end(), whole.bits.begin(), whole.bits.end());
        }
        for (size_t i = 0; i < mine.bits.size(); ++i) {
          expected.bits[i] = kind == 0                ? mine.bits[i] && all
                             : kind == 1 || kind == 3 ? mine.bits[i] || all
                             : kind == 2              ? mine.bits[i] && !all
                                                      : mine.bits[i];
        }
        ASSERT_NO_FATAL_FAILURE(ExpectMatches(target, expected, random))
            << "size " << size << ", kind " << kind << (all ? " with all" : " with none");
      }
    }
  }
}

TEST(QmSet, StreamFormsOfTheTextbookCases) {
  struct Case {
    int32_t records;
    std::vector<int32_t> selected;
    Bytes runs;
  };
  // Nine records with only the last selected give one zero byte, then 0x80. 2048 clear records are
  // 256 zero bytes, split into runs of 255 and 1. In the last case record 16 is the lowest bit of
  // the second byte, so 0x01 stands there as a plain value and not as a count.
  const Case cases[] = {
      {0, {}, {}},
      {9, {9}, {0x00, 0x01, 0x80}},
      {2048, {}, {0x00, 0xFF, 0x00, 0x01}},
      {16, {1, 2, 3, 4, 5, 6, 7, 8, 16}, {0xFF, 0x01, 0x01}},
  };
  for (const Case& c : cases) {
    QmSet set(c.records, false);
    for (int32_t r : c.selected) {
      set.SelectRecord(r, true);
    }
    const Bytes form = StreamForm(c.records, c.records == 0 ? 0 : (c.records - 1) / 8 + 1,
                                  static_cast<int32_t>(c.selected.size()), c.runs);
    EXPECT_EQ(Written(set), form) << c.records;
    EXPECT_TRUE(set.GetIsCompressed());

    QmMemoryStream stream;
    Load(stream, form);
    QmSet read;
    read.Read(stream);
    EXPECT_TRUE(read.GetIsCompressed());
    EXPECT_EQ(read.GetNumInSet(), static_cast<int32_t>(c.selected.size()));
    EXPECT_EQ(read.GetNextInSet(0), c.selected.empty() ? 0 : c.selected.front());
    for (int32_t r : c.selected) {
      EXPECT_TRUE(read.GetIsInSet(r));
    }
    // The record queries above have turned the runs into a bitmap. The set without records has no
    // bits to expand and stays compressed.
    EXPECT_EQ(read.GetIsCompressed(), c.records == 0);
  }
  // An uncounted member count is written as -1.
  QmSet nine(9, true);
  // Combining two sets leaves the member count unknown until somebody asks for it. Record 9 is the
  // top bit of the second byte, and the seven spare bits stay 0, hence 0x80.
  nine.AndSet(QmSet(9, true));
  EXPECT_EQ(Written(nine), StreamForm(9, 2, -1, {0xFF, 0x01, 0x80}));
}

TEST(QmSet, ACompressedSetReadWithAnUncountedMemberCountAnswersFromItsBits) {
  for (const bool empty : {true, false}) {
    QmSet written(40, false);
    if (!empty) {
      written.SelectRecord(33, true);
    }
    // An OR with an empty set changes no bit but makes the count unknown, so the stream carries -1
    // and the reader cannot answer from the header.
    written.OrSet(QmSet(40, false));
    QmMemoryStream stream;
    written.Write(stream);
    QmSet read;
    read.Read(stream);
    ASSERT_TRUE(read.GetIsCompressed());
    EXPECT_EQ(read.GetAllRecordsClear(), empty);
    // Without a count the question could only be settled from the bits, so the set was expanded on
    // the way.
    EXPECT_FALSE(read.GetIsCompressed());
    EXPECT_EQ(read.GetNumInSet(), empty ? 0 : 1);
  }
}

TEST(QmSet, CopiesKeepTheCompressedForm) {
  QmSet set(20, false);
  set.SelectRecord(3, true);
  set.PrivateCompress();
  QmSet copy(set);
  const std::unique_ptr<QmSet> clone = set.Clone();
  QmSet assigned(5, true);
  assigned = set;
  for (QmSet* each : {&copy, clone.get(), &assigned}) {
    EXPECT_TRUE(each->GetIsCompressed());
    // Compares the stream forms, which hold the size, the count and the bits. The assigned set
    // began with five selected records, and none of them may remain.
    EXPECT_EQ(Written(*each), Written(set));
    EXPECT_EQ(each->GetNextInSet(0), 3);
  }
  QmSet initialised(5, true);
  // Init sets a new size and clears the records, whatever was selected before.
  initialised.Init(12);
  EXPECT_EQ(initialised.GetNumRecords(), 12);
  EXPECT_EQ(initialised.GetNumInSet(), 0);
  EXPECT_EQ(initialised.GetNextInSet(0), 0);
}

TEST(QmSet, EdgeCases) {
  QmSet ten(10, false);
  ten.SelectRecord(1, true);
  ten.SelectRecord(10, true);
  ASSERT_EQ(ten.GetNumInSet(), 2);
  // Ten records use two bytes, so six bits are spare. They must stay 0 when the set is inverted:
  // otherwise the count would be 14 instead of 8, and a record after 10 would be found.
  ten.NotSet();
  EXPECT_EQ(ten.GetNumInSet(), 8);
  EXPECT_EQ(ten.GetNextInSet(0), 2);
  EXPECT_EQ(ten.GetPreviousInSet(11), 9);
  EXPECT_EQ(ten.GetNextInSet(10), 0);
  EXPECT_EQ(ten.GetPreviousInSet(1), 0);
  // The spare bits are 0 in a full set as well, but they must not be reported as unselected
  // records.
  EXPECT_EQ(QmSet(10, true).GetNextNotInSet(0), 0);

  QmSet grow(3, true);
  grow.AddToSet(4, false);
  EXPECT_EQ(grow.GetNumRecords(), 4);
  EXPECT_FALSE(grow.GetIsInSet(4));
  // Inserting at the front moves records 1 to 3 to 2 to 4, so the first member is now 2 and the
  // count stays 3.
  grow.AddToSet(1, false);
  EXPECT_EQ(grow.GetNextInSet(0), 2);
  EXPECT_EQ(grow.GetNumInSet(), 3);

  QmSet shrink(8, false);
  shrink.SelectRecord(2, true);
  shrink.SelectRecord(5, true);
  ASSERT_EQ(shrink.GetNumInSet(), 2);
  // Removes a selected record, so the count drops to 1 and record 5 becomes 4. The next deletion
  // removes an unselected one: the count stays, and 4 becomes 3.
  shrink.DeleteFromSet(2);
  EXPECT_EQ(shrink.GetNumInSet(), 1);
  shrink.DeleteFromSet(1);
  EXPECT_EQ(shrink.GetNumInSet(), 1);
  EXPECT_EQ(shrink.GetNextInSet(0), 3);

  QmSet eight(8, true);
  QmSet five(5, false);
  five.SelectRecord(5, true);
  // The appended set begins on a byte boundary, so its record 5 becomes 13 and the count is 8 + 1.
  // Records 9 to 12 are clear.
  eight.ByteAppend(five);
  EXPECT_EQ(eight.GetNumRecords(), 13);
  EXPECT_EQ(eight.GetNumBytes(), 2);
  EXPECT_EQ(eight.GetNumInSet(), 9);
  EXPECT_EQ(eight.GetNextNotInSet(0), 9);
  EXPECT_EQ(eight.GetPreviousInSet(14), 13);

  QmSet truncated(30, true);
  // Truncate never enlarges a set, so a count above the size has no effect.
  truncated.Truncate(40);
  EXPECT_EQ(truncated.GetNumRecords(), 30);
  truncated.Truncate(0);
  EXPECT_EQ(truncated.GetNumRecords(), 0);
  EXPECT_EQ(truncated.GetNumBytes(), 0);
  EXPECT_EQ(truncated.GetNumInSet(), 0);
  EXPECT_EQ(truncated.GetNthInSet(1, 0, 0), 0);
}

TEST(QmSet, RefusedOperationsRaiseAndLeaveTheSetUnchanged) {
  struct Case {
    std::function<void(QmSet&)> action;
    const char* message;
    const char* trail;
  };
  // The texts name the first record found outside 1 to 12. For shifts that is a target: 2 - 2 = 0,
  // 10 + 3 = 13 and 11 + 2 = 13. AddToSet accepts 13, which would append, so its upper refusal is
  // tested with 14.
  const Case cases[] = {
      {[](QmSet& s) { s.AddToSet(0, true); }, "Set record value of 0 not valid for set with 12 records.",
       "AddToSet() of QmSet"},
      {[](QmSet& s) { s.AddToSet(14, true); }, "Set record value of 14 not valid for set with 12 records.",
       "AddToSet() of QmSet"},
      {[](QmSet& s) { s.DeleteFromSet(13); }, "Set record value of 13 not valid for set with 12 records.",
       "DeleteFromSet() of QmSet"},
      {[](QmSet& s) { s.SelectRecord(-1, true); }, "Set record value of -1 not valid for set with 12 records.",
       "SelectRecord() of QmSet"},
      {[](QmSet& s) { s.GetIsInSet(13); }, "Set record value of 13 not valid for set with 12 records.",
       "GetIsInSet() of QmSet"},
      {[](QmSet& s) { s.LeftShiftBlock(2, 5, 2); }, "Set record value of 0 not valid for set with 12 records.",
       "LeftShiftBlock() of QmSet"},
      {[](QmSet& s) { s.LeftShiftBlock(3, 10, -3); }, "Set record value of 13 not valid for set with 12 records.",
       "LeftShiftBlock() of QmSet"},
      {[](QmSet& s) { s.RightShiftBlock(5, 11, 2); }, "Set record value of 13 not valid for set with 12 records.",
       "RightShiftBlock() of QmSet"},
      {[](QmSet& s) { s.AndSet(QmSet(11, false)); },
       "The sets are not the same size; this set has 12 records and the other set has 11", "AndSet() of QmSet"},
      {[](QmSet& s) { s.MaskedOrSet(QmSet(12, true), QmSet(13, true)); },
       "The sets are not the same size; this set has 12 records and the other set has 13", "MaskedOrSet() of QmSet"},
      {[](QmSet& s) { s.ByteAppend(QmSet(5, true)); }, "12 is not a multiple of 8", "ByteAppend() of QmSet"},
      {[](QmSet& s) { s.Reset(-1, true); }, "Invalid (negative) set size requested.", "Reset() of QmSet"},
      {[](QmSet& s) { s.Init(-2); }, "Invalid (negative) set size requested.", "Init() of QmSet"},
      {[](QmSet& s) { s.Truncate(-1); }, "Invalid (negative) set size requested.", "Truncate() of QmSet"},
  };
  for (const Case& c : cases) {
    QmSet set(12, false);
    set.SelectRecord(3, true);
    set.SelectRecord(12, true);
    const Bytes before = Written(set);
    // The order matters. Written leaves the set compressed, so the first pass has to expand it,
    // and the second runs on the compressed form that the comparison at the end of the first pass
    // left behind.
    for (const bool compressed : {false, true}) {
      if (!compressed) {
        set.PrivateExpand();
      }
      const QmException raised = Raised([&] { c.action(set); });
      EXPECT_STREQ(raised.GetErrorMessage(), c.message);
      EXPECT_STREQ(raised.GetClassName(), "QmSet");
      EXPECT_STREQ(raised.GetCallpath(), c.trail);
      EXPECT_EQ(Written(set), before) << c.message;
    }
  }
  // Tested apart from the table because the constructor raises before there is a set to check for
  // changes.
  const QmException negative = Raised([] { QmSet set(-3, false); });
  EXPECT_STREQ(negative.GetErrorMessage(), "Invalid (negative) set size requested.");
  EXPECT_STREQ(negative.GetCallpath(), "constructor(long, bool) of QmSet");
}

TEST(QmSet, MalformedStreamsRaiseAndLeaveTheSetUnchanged) {
  const int32_t most = std::numeric_limits<int32_t>::max();
  struct Case {
    Bytes form;
    const char* message;
  };
  // Nine records need exactly 2 bytes, at most 9 members, and -1 is the only negative count
  // allowed. Runs of 1 and 9 bytes add up to 10, beyond the declared 2. In the second byte 0xC0
  // selects records 9 and 10, one too many. The entries without a text run out of data; the
  // largest declares 268435456 bytes and supplies runs for 510.
  const Case cases[] = {
      {{0x0B, 0, 0, 0, 0x91, 0x01, 9, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2}, "Invalid set header information"},
      {{0x0C, 0, 0, 0, 0x90, 0x01}, "Invalid header found"},
      {StreamForm(-9, 0, 0, {}), "Invalid set header information"},
      {StreamForm(9, 3, 0, {0, 3}), "Invalid set header information"},
      {StreamForm(9, 2, 10, {0, 2}), "Invalid set header information"},
      {StreamForm(9, 2, -2, {0, 2}), "Invalid set header information"},
      {StreamForm(9, 2, 0, {0, 3}), "Overrun! Wrote up to 3 bytes in a 2 byte chunk"},
      {StreamForm(9, 2, 0, {0, 1, 0xFF, 9}), "Overrun! Wrote up to 10 bytes in a 2 byte chunk"},
      {StreamForm(9, 2, 0, {0, 0, 0, 2}), "Invalid set data: a run of 0 bytes"},
      {StreamForm(9, 2, -1, {0, 1, 0xC0}), "Invalid set data: records beyond 9 are selected"},
      {StreamForm(9, 2, 2, {0, 1, 0x80}), "Invalid set data: the member count is 2 but 1 records are selected"},
      {StreamForm(9, 2, -1, {0}), nullptr},
      {StreamForm(9, 2, -1, {0x12}), nullptr},
      {StreamForm(most, (most - 1) / 8 + 1, -1, {0, 255, 0, 255}), nullptr},
      {Bytes{0x0B, 0, 0, 0, 0x90, 0x01, 9, 0}, nullptr},
  };
  for (const Case& c : cases) {
    QmSet set(5, false);
    set.SelectRecord(4, true);
    const Bytes before = Written(set);
    QmMemoryStream stream;
    Load(stream, c.form);
    const QmException raised = Raised([&] { set.Read(stream); });
    // A stream that ends too early must raise with some text, but the wording is not fixed here.
    if (c.message != nullptr) {
      EXPECT_STREQ(raised.GetErrorMessage(), c.message);
    } else {
      EXPECT_STRNE(raised.GetErrorMessage(), "");
    }
    // Searched for and not compared whole, so the call path may name other calls besides Read.
    EXPECT_NE(std::string(raised.GetCallpath()).find("Read() of QmSet"), std::string::npos) << raised.GetCallpath();
    // Read must not touch the target before the whole form has proved valid, so the set keeps its
    // five records with record 4 selected.
    EXPECT_EQ(Written(set), before);
  }
}

}  // namespace
