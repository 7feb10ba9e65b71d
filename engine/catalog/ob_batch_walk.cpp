#include "engine/catalog/ob_batch_walk.h"

#include <algorithm>

#include "library/core/qm_exception.h"
#include "library/drivers/cbf_file.h"

namespace {

constexpr const char* kClassName = "TObCalcDatabase";
// The related rows a forward search passes one by one before it halves the rest of the block.
constexpr int32_t kForwardScanRows = 8;
// The records the join by key takes at a time where it can.
constexpr int32_t kRunLength = 16;

std::atomic<int64_t> theWalks{0};

}  // namespace

TObBatchWalk::TObBatchWalk(TObCalcDatabase& source, int32_t first, int32_t last) try
    : source_(source),
      reader_(*source.file_, *source.selection_, first, last),
      number_(++theWalks),
      linkCount_(source.linkCount_),
      keyed_(source.relatedKeyed_),
      firstDecoded_(keyed_ ? static_cast<size_t>(source.linkCount_) : 0),
      key_(static_cast<size_t>(source.linkCount_)),
      foundKey_(static_cast<size_t>(source.linkCount_)) {
  const int32_t capacity = reader_.GetCapacity();
  TObCalcDatabase::PrepareColumns(source_.data_, columns_, capacity);
  if (linkCount_ != 0) {
    TObCalcDatabase::PrepareColumns(source_.related_, related_, capacity);
    if (source_.relatedStrictlyAscending_) {
      TObCalcDatabase::PrepareColumns(source_.related_, blockColumns_, source_.relatedBlockRows_);
      blockBytes_.resize(static_cast<size_t>(source_.relatedBlockRows_) *
                         static_cast<size_t>(source_.relatedFile_->GetRecordLength()));
    }
    if (keyed_) {
      const CBFColumnDecoder& decoder = source_.related_.decoder;
      fields_.resize(related_.columns.size());
      read_.assign(related_.columns.size(), 0);
      for (size_t c = firstDecoded_; c < fields_.size(); ++c) {
        read_[c] = decoder.GetIntegerField(static_cast<int32_t>(c), fields_[c]) ? 1 : 0;
      }
    }
  }
}
QM_TRAIL_STD("TObBatchWalk()", kClassName)

TObBatchWalk::~TObBatchWalk() = default;

int32_t TObBatchWalk::Read() try {
  count_ = reader_.Next();
  decoded_.assign(columns_.columns.size(), 0);
  allDecoded_ = false;
  if (count_ > 0 && linkCount_ != 0) {
    for (const size_t c : source_.linkDataSlots_) {
      DecodeColumn(c);
    }
    if (keyed_) {
      JoinByKey();
    } else {
      Join();
    }
  }
  return count_;
}
QM_TRAIL("ReadSelectedRecords()", kClassName)

void TObBatchWalk::DecodeColumn(size_t c) {
  if (decoded_[c] == 0) {
    source_.data_.decoder.DecodeColumn(static_cast<int32_t>(c), reader_.GetRecords(), count_, columns_.outputs[c]);
    decoded_[c] = 1;
  }
}

void TObBatchWalk::Deliver(int32_t row) try {
  if (!allDecoded_) {
    for (size_t c = 0; c < decoded_.size(); ++c) {
      DecodeColumn(c);
    }
    allDecoded_ = true;
  }
  TObCalcDatabase::Deliver(columns_, row);
  if (linkCount_ != 0) {
    TObCalcDatabase::Deliver(related_, row);
  }
}
QM_TRAIL("DeliverBatchRecord()", kClassName)

const int32_t* TObBatchWalk::GetColumn(const void* target) {
  const int32_t c = TObCalcDatabase::FindSlot(source_.data_, columns_, target);
  if (c >= 0) {
    if (static_cast<size_t>(c) < decoded_.size()) {
      DecodeColumn(static_cast<size_t>(c));
    }
    return columns_.columns[static_cast<size_t>(c)].int32Values.data();
  }
  const int32_t r = linkCount_ != 0 ? TObCalcDatabase::FindSlot(source_.related_, related_, target) : -1;
  return r >= 0 ? related_.columns[static_cast<size_t>(r)].int32Values.data() : nullptr;
}

bool TObBatchWalk::GetField(const void* target, CBFIntegerField& field) const noexcept {
  const int32_t c = TObCalcDatabase::FindSlot(source_.data_, columns_, target);
  const CBFColumnDecoder& decoder = source_.data_.decoder;
  return c >= 0 && source_.data_.compiled && c < decoder.GetNumColumns() && decoder.GetIntegerField(c, field);
}

// The related row of every record of the batch in record order: a record whose key is that of the row found last
// takes it again, any other key is looked up (with one link variable the next few rows of the block are tried
// first). Each record's row is noted, and the related values are gathered a column at a time for the records that
// found their rows in the same block. The lookups are counted at the record source.
void TObBatchWalk::Join() {
  struct Counted {
    TObBatchWalk& walk;
    ~Counted() {
      walk.source_.relatedLookups_ += walk.lookups_;
      walk.lookups_ = 0;
    }
  } counted{*this};
  const bool blocks = source_.relatedStrictlyAscending_;
  const auto links = static_cast<size_t>(linkCount_);
  rows_.resize(static_cast<size_t>(count_));
  gathered_ = 0;
  const int32_t* firstKeys = columns_.columns[source_.linkDataSlots_[0]].int32Values.data();
  for (joined_ = 0; joined_ < count_; ++joined_) {
    const int32_t first = firstKeys[joined_];
    bool same = foundRow_ >= 0 && first == foundKey_[0];
    key_[0] = first;
    for (size_t k = 1; k < links; ++k) {
      key_[k] = columns_.columns[source_.linkDataSlots_[k]].int32Values[static_cast<size_t>(joined_)];
      same = same && key_[k] == foundKey_[k];
    }
    if (!same) {
      ++lookups_;
      int32_t row = -1;
      const int32_t next = foundRow_ - blockFirst_ + 1;
      if (blocks && links == 1 && block_ >= 0 && foundRow_ >= 0 && first > foundKey_[0] &&
          next + kForwardScanRows <= blockRows_) {
        // The keys ascend: those of the next rows below the key are counted without a branch.
        int32_t below = 0;
        for (int32_t j = 0; j < kForwardScanRows; ++j) {
          below += blockKeys_[next + j] < first ? 1 : 0;
        }
        if (below < kForwardScanRows && blockKeys_[next + below] == first) {
          row = blockFirst_ + next + below;
        }
      }
      foundRow_ = row >= 0 ? row : FindRelatedRow(key_.data());
      foundKey_ = key_;
    }
    rows_[static_cast<size_t>(joined_)] = blocks ? foundRow_ - blockFirst_ : foundRow_;
  }
  GatherRows(count_);
}

// Each record's row is found from its key alone; a key without a row is not found. The block of the row is read
// when it is not the one held (the data records follow the related file's order, so the blocks come one after
// another). A lookup is counted for each record whose key differs from the key of the record before it, as Join
// counts them, and the link values are copied from the records' own.
void TObBatchWalk::JoinByKey() {
  const int32_t* keys = columns_.columns[source_.linkDataSlots_[0]].int32Values.data();
  const TObCalcDatabase::KeyRows index = source_.relatedKeyRows_;
  const int32_t count = count_;
  const auto lookupsBefore = [this, keys](int32_t end) {
    int64_t lookups = foundRow_ >= 0 && keys[0] == foundKey_[0] ? 0 : 1;
    int32_t i = 1;
    // Runs of a fixed length compile to vector compares.
    for (; i + kRunLength <= end; i += kRunLength) {
      int32_t changes = 0;
      for (int32_t j = 0; j < kRunLength; ++j) {
        changes += keys[i + j] != keys[i + j - 1] ? 1 : 0;
      }
      lookups += changes;
    }
    for (; i < end; ++i) {
      lookups += keys[i] != keys[i - 1] ? 1 : 0;
    }
    return lookups;
  };
  rows_.resize(static_cast<size_t>(count));
  int32_t* rows = rows_.data();
  gathered_ = 0;
  for (int32_t i = 0;;) {
    // The records from i on whose rows lie in the block held (none before the first block is read).
    const int64_t blockFirst = blockFirst_;
    const auto held = static_cast<uint64_t>(blockRows_);
    if (index.bits == nullptr) {
      // Consecutive keys: a run of records whose rows all lie in the block is taken in one go.
      const auto blockKey = static_cast<uint32_t>(index.firstKey + blockFirst);
      for (; i + kRunLength <= count; i += kRunLength) {
        bool outside = false;
        for (int32_t j = 0; j < kRunLength; ++j) {
          const uint32_t row = static_cast<uint32_t>(keys[i + j]) - blockKey;
          outside |= row >= held;
          rows[i + j] = static_cast<int32_t>(row);
        }
        if (outside) {
          break;
        }
      }
    }
    for (; i < count; ++i) {
      const auto row = static_cast<uint64_t>(index.RowOf(keys[i]) - blockFirst);
      if (row >= held) {
        break;
      }
      rows[i] = static_cast<int32_t>(row);
    }
    if (i == count) {
      break;
    }
    const int64_t row = index.RowOf(keys[i]);
    if (row < 0) {
      source_.relatedLookups_ += lookupsBefore(i + 1);
      source_.ThrowRelatedNotFound(keys + i);
    }
    joined_ = i;
    LoadBlock(static_cast<int32_t>(row / source_.relatedBlockRows_));
  }
  joined_ = count;
  source_.relatedLookups_ += lookupsBefore(count);
  foundRow_ = blockFirst_ + rows[count - 1];
  foundKey_[0] = keys[count - 1];
  GatherRows(count);
  std::copy(keys, keys + count, related_.columns[0].int32Values.begin());
}

int32_t TObBatchWalk::FindRelatedRow(const int32_t* key) {
  return source_.relatedStrictlyAscending_ ? SeekRelatedRow(key) : source_.SearchRelatedRow(key);
}

// From the row found last onward when the key lies after it in the block held: a few rows one by one, then in
// doubling steps, and the first row not below the key found by halving the last step. A key behind that row, or
// beyond the block, is looked for in the block whose first key is the last not above it.
int32_t TObBatchWalk::SeekRelatedRow(const int32_t* key) {
  const auto firstAtLeast = [this, key](int32_t low, int32_t high) {
    const int32_t near = std::min(high, low + kForwardScanRows);
    while (low < near && CompareBlockRow(low, key) < 0) {
      ++low;
    }
    if (low == near) {
      // Every row before low is below the key; the first not below it lies in low to bound.
      int32_t bound = low;
      for (int64_t step = 1; bound < high && CompareBlockRow(bound, key) < 0; step *= 2) {
        low = bound + 1;
        bound = static_cast<int32_t>(std::min<int64_t>(low + step, high));
      }
      high = bound;
    }
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (CompareBlockRow(middle, key) < 0) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return low;
  };
  int32_t row = blockRows_;
  if (block_ >= 0 && foundRow_ >= 0 && CompareBlockRow(foundRow_ - blockFirst_, key) < 0) {
    row = firstAtLeast(foundRow_ - blockFirst_ + 1, blockRows_);
  }
  if (row == blockRows_) {
    const std::vector<int32_t>& fences = source_.relatedFences_;
    const auto links = static_cast<size_t>(linkCount_);
    const auto blocks = static_cast<int32_t>(fences.size() / std::max<size_t>(links, 1));
    // The first block whose first key is above the key.
    int32_t low = 0;
    int32_t high = blocks;
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      const int32_t* fence = fences.data() + static_cast<size_t>(middle) * links;
      if (std::lexicographical_compare(key, key + links, fence, fence + links)) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (low == 0) {
      source_.ThrowRelatedNotFound(key);
    }
    if (low - 1 != block_) {
      LoadBlock(low - 1);
    }
    row = firstAtLeast(0, blockRows_);
  }
  if (row == blockRows_ || CompareBlockRow(row, key) != 0) {
    source_.ThrowRelatedNotFound(key);
  }
  return blockFirst_ + row;
}

void TObBatchWalk::LoadBlock(int32_t block) {
  // The records joined to rows of the block held take their values before it goes.
  GatherRows(joined_);
  CBFFile& related = *source_.relatedFile_;
  const int32_t first = block * source_.relatedBlockRows_;
  const int32_t rows = std::min(source_.relatedBlockRows_, related.GetNumRecords() - first);
  related.ReadRecords(first + 1, rows, blockBytes_.data());
  const CBFColumnDecoder& decoder = source_.related_.decoder;
  for (size_t c = firstDecoded_; c < blockColumns_.columns.size(); ++c) {
    if (read_.empty() || read_[c] == 0) {
      decoder.DecodeColumn(static_cast<int32_t>(c), blockBytes_.data(), rows, blockColumns_.outputs[c]);
    }
  }
  blockKeys_ = blockColumns_.columns[0].int32Values.data();
  block_ = block;
  blockFirst_ = first;
  blockRows_ = rows;
}

int32_t TObBatchWalk::CompareBlockRow(int32_t row, const int32_t* key) const noexcept {
  const int32_t first = blockKeys_[row];
  if (first != key[0]) {
    return first > key[0] ? 1 : -1;
  }
  for (int32_t k = 1; k < linkCount_; ++k) {
    const int32_t related = blockColumns_.columns[static_cast<size_t>(k)].int32Values[static_cast<size_t>(row)];
    if (related != key[k]) {
      return related > key[k] ? 1 : -1;
    }
  }
  return 0;
}

void TObBatchWalk::GatherRows(int32_t end) {
  const Columns& from = source_.relatedStrictlyAscending_ ? blockColumns_ : source_.relatedRows_;
  const int32_t* rows = rows_.data();
  const auto gather = [this, rows, end](const auto& source, auto& target) {
    for (int32_t row = gathered_; row < end; ++row) {
      target[static_cast<size_t>(row)] = source[static_cast<size_t>(rows[row])];
    }
  };
  const auto recordLength = static_cast<size_t>(keyed_ ? source_.relatedFile_->GetRecordLength() : 0);
  for (size_t c = firstDecoded_; c < from.columns.size() && gathered_ < end; ++c) {
    const TObCalcDatabase::Column& column = from.columns[c];
    TObCalcDatabase::Column& to = related_.columns[c];
    if (!read_.empty() && read_[c] != 0) {
      // Read straight from the block's records, only those of the rows joined. Each case sets the kind it has, so that
      // its loop is compiled for that kind alone.
      const auto readRows = [this, rows, end, &to, recordLength](CBFIntegerField field) {
        const uint8_t* records = blockBytes_.data();
        int32_t* target = to.int32Values.data();
        for (int32_t row = gathered_; row < end; ++row) {
          target[row] = field.Read(records + static_cast<size_t>(rows[row]) * recordLength);
        }
      };
      CBFIntegerField field = fields_[c];
      switch (field.kind) {
        case CBFIntegerField::Kind::kWord:
          field.kind = CBFIntegerField::Kind::kWord;
          readRows(field);
          break;
        case CBFIntegerField::Kind::kSignedMagnitude:
          field.kind = CBFIntegerField::Kind::kSignedMagnitude;
          readRows(field);
          break;
        case CBFIntegerField::Kind::kBits:
          field.kind = CBFIntegerField::Kind::kBits;
          readRows(field);
          break;
      }
      continue;
    }
    switch (column.type) {
      case CBFColumnType::kInt32:
        gather(column.int32Values, to.int32Values);
        break;
      case CBFColumnType::kInt16:
        gather(column.int16Values, to.int16Values);
        break;
      case CBFColumnType::kDouble:
        gather(column.doubleValues, to.doubleValues);
        break;
    }
  }
  gathered_ = std::max(gathered_, end);
}
