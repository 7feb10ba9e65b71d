/*
 * Walks and changes singly linked lists stored in one file, and hands out and takes back the
 * file's space. A void_iterator steps along a list while its accessor_locks hold the byte ranges
 * around it, and every address it follows passes CheckLink first. The free list is walked by the
 * same iterator, so Allocate and Free rest on its Insert, Drop and Relocate. The object methods
 * store length-prefixed blocks on top of the allocator and leave it to the caller to link the
 * returned address into a list. Damage found on the way sets a shared flag that CheckWritable
 * tests before writes.
 */
#include "library/files/qm_io_list.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "library/core/qm_memory_stream.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_io_proxy.h"

namespace {

constexpr const char* kClass = "QmIOListBase";
constexpr const char* kAccessorClass = "QmIOListBase::accessor_base";
constexpr const char* kLockClass = "QmIOListBase::accessor_lock";
constexpr const char* kIteratorClass = "QmIOListBase::void_iterator";
constexpr const char* kListClass = "QmIOList<void>";
// Spelled out as single characters so that sizeof gives 8, without a terminating zero; the reads,
// the comparison and the start of the lock in CheckBlockOwners use that size.
constexpr char kSignature[] = {'L', 'i', 's', 't', 'F', 'i', 'l', 'e'};
constexpr nativeint kFieldSize = 8;
// Equal to kBlockUnit, so even the smallest free block has room for its size and its link, and has
// the same two-field shape as a node.
constexpr nativeint kNodeSize = 16;
// The longest object a block can hold (its block size must fit the 32-bit size field).
constexpr uint32_t kLongestObject = 0x7FFFFFF0u;

long long AsLong(nativeint value) noexcept {
  return static_cast<long long>(value);
}

// The 24 bytes are the first 16 of the file and the free-list head. With one list the header takes
// 32 bytes: the list's head link is at 24 and the first block at 32.
nativeint HeaderSize(int32_t numberOfLists) noexcept {
  return 24 + kFieldSize * numberOfLists;
}

}  // namespace

// ---- accessor_base ----

uint64_t QmIOListBase::accessor_base::ReadField(nativeint delta) try { return list_->ReadAddress(position_ + delta); }
QM_TRAIL("ReadField()", kAccessorClass)

void QmIOListBase::accessor_base::WriteField(nativeint delta, uint64_t value) try {
  list_->WriteAddress(position_ + delta, value);
}
QM_TRAIL("WriteField()", kAccessorClass)

void QmIOListBase::accessor_base::MoveTo(nativeint newOffset) try {
  unsigned char fields[kNodeSize];
  // Both fields are read before anything is written, and the old copy stays as it was; Relocate
  // then turns the link to the new one.
  list_->GetStream().ReadFrom(position_, fields, sizeof fields, true);
  list_->CheckWritable();
  list_->GetStream().WriteTo(newOffset, fields, sizeof fields);
  position_ = newOffset;
}
QM_TRAIL("MoveTo()", kAccessorClass)

void QmIOListBase::accessor_base::GraftAfter(accessor_lock& link) try {
  if (link.GetOffset() == 0) {
    QmException::Throw("No link is held to graft the node after", kAccessorClass);
  }
  // The node's next field is filled before the link is turned to the node. A failure between the
  // two writes leaves the list as it was, only without the new node.
  WriteField(kFieldSize, list_->ReadAddress(link.GetOffset()));
  list_->WriteAddress(link.GetOffset(), static_cast<uint64_t>(position_));
}
QM_TRAIL("GraftAfter()", kAccessorClass)

// ---- accessor_lock ----

QmIOListBase::accessor_lock::~accessor_lock() {
  try {
    Release();
  } catch (...) {
    // Closing the file releases the range in any case.
  }
}

void QmIOListBase::accessor_lock::Acquire(int32_t kind, nativeint delta, const accessor_base& at) try {
  // At position 0 this returns without giving up a range already held. Otherwise the old range is
  // released before the new one is locked, so a caller that needs hand over hand must first swap
  // the old range into another lock, as operator++ does.
  if (at.GetPosition() == 0) {
    return;
  }
  const nativeint offset = at.GetPosition() + delta;
  if (offset == offset_ && kind == kind_) {
    return;
  }
  Release();
  list_->GetStream().Lock(kind, offset, kFieldSize);
  kind_ = kind;
  offset_ = offset;
}
QM_TRAIL("Acquire()", kLockClass)

void QmIOListBase::accessor_lock::Release() try {
  if (offset_ != 0) {
    const nativeint offset = offset_;
    // Cleared before the unlock, so that if UnLock raises, the destructor does not try to release
    // the same range again.
    offset_ = 0;
    list_->GetStream().UnLock(kind_, offset, kFieldSize);
  }
}
QM_TRAIL("Release()", kLockClass)

void QmIOListBase::accessor_lock::Share(const accessor_lock& other) try {
  Release();
  if (other.offset_ != 0) {
    list_->GetStream().Lock(other.kind_, other.offset_, kFieldSize);
    // Recorded only after Lock has succeeded; if it raises, this lock counts as holding nothing.
    kind_ = other.kind_;
    offset_ = other.offset_;
  }
}
QM_TRAIL("Share()", kLockClass)

void QmIOListBase::accessor_lock::Swap(accessor_lock& other) noexcept {
  std::swap(list_, other.list_);
  std::swap(kind_, other.kind_);
  std::swap(offset_, other.offset_);
}

// ---- void_iterator ----

QmIOListBase::void_iterator::void_iterator(QmIOListBase& list, nativeint headPosition, int32_t kind) noexcept
    : accessor_base(list, headPosition), linkLock_(list), nodeLock_(list), kind_(kind) {}

QmIOListBase::void_iterator::void_iterator(const void_iterator& other)
    : accessor_base(other),
      linkLock_(other.GetList()),
      nodeLock_(other.GetList()),
      kind_(other.kind_),
      steps_(other.steps_) {
  linkLock_.Share(other.linkLock_);
  nodeLock_.Share(other.nodeLock_);
}

QmIOListBase::void_iterator& QmIOListBase::void_iterator::operator++() try {
  if (AtEnd()) {
    QmException::Throw("Cannot advance the end() iterator", kIteratorClass);
  }
  QmIOListBase& list = GetList();
  accessor_lock old(list);
  old.Swap(linkLock_);
  // The old link has been swapped into the local lock, so it is still held while the next one is
  // taken. Only then is the next field read, so the address cannot be changed by another locker
  // between reading and following it.
  linkLock_.Acquire(kind_, kFieldSize, *this);
  old.Release();
  const nativeint next = list.CheckLink(ReadField(kFieldSize));
  if (next != 0) {
    ++steps_;
    // Every node takes at least 16 bytes behind the header, which bounds the length of a sound
    // list. With a header of 32 bytes and a file of 80 there is room for 3 nodes; a fourth step
    // needs 32 + 4 x 16 = 96 bytes and is refused as a loop.
    const nativeint needed = list.GetDataStart() + steps_ * kNodeSize;
    if (list.KnownSize(needed) < needed) {
      list.ThrowDamaged("a list passes more nodes than the file can hold at %lld (it loops)", AsLong(next));
    }
  }
  SetPosition(next);
  old.Swap(nodeLock_);
  // Past the last node the position is 0 and this takes nothing, so only the last link stays held;
  // that is what lets Insert append there.
  nodeLock_.Acquire(kind_, 0, *this);
  old.Release();
  return *this;
}
QM_TRAIL("operator++", kIteratorClass)

void QmIOListBase::void_iterator::Insert(accessor_base& node) try {
  accessor_lock link(GetList());
  // The link in front moves to a local lock and the iterator takes the new node's next field
  // instead, which is the link that leads to its own node afterwards. An iterator still at its
  // head position holds no link, and GraftAfter raises; it must be advanced at least once before
  // Insert.
  link.Swap(linkLock_);
  linkLock_.Acquire(kind_, kFieldSize, node);
  node.GraftAfter(link);
  link.Release();
}
QM_TRAIL("Insert()", kIteratorClass)

void QmIOListBase::void_iterator::Drop() try {
  if (AtEnd()) {
    QmException::Throw("Cannot drop the end() iterator", kIteratorClass);
  }
  QmIOListBase& list = GetList();
  accessor_lock next(list);
  next.Acquire(kind_, kFieldSize, *this);
  // The successor's address is checked before anything is written, so a damaged next field leaves
  // the list unchanged.
  SetPosition(list.CheckLink(ReadField(kFieldSize)));
  accessor_lock old(list);
  old.Swap(nodeLock_);
  nodeLock_.Acquire(kind_, 0, *this);
  old.Release();
  next.Release();
  // Written last, under the link lock that was held throughout. The iterator keeps that same link,
  // which now leads to the successor, or holds 0 when the last node was dropped.
  list.WriteAddress(linkLock_.GetOffset(), static_cast<uint64_t>(GetPosition()));
}
QM_TRAIL("Drop()", kIteratorClass)

void QmIOListBase::void_iterator::ReleaseLocks() try {
  nodeLock_.Release();
  linkLock_.Release();
}
QM_TRAIL("ReleaseLocks()", kIteratorClass)

// ---- QmIOListBase ----

QmIOListBase::QmIOListBase(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists)
    : stream_(&stream),
      headOffset_(headOffset),
      dataStart_(HeaderSize(numberOfLists)),
      damaged_(std::make_shared<bool>(false)) {}

void QmIOListBase::PrepareFile(QmIOInterface& stream, int32_t numberOfLists) try {
  if (numberOfLists <= 0) {
    QmException::Throw("List files require at least one list", "QmIOSimpleList<void>");
  }
  stream.Truncate64(0);
  // Three fields plus one per list make up the header; for one list that is 4 x 8 = 32 bytes. All
  // start at zero, so every list and the free list are empty, and the signature and version then
  // overwrite the first 10 bytes.
  for (int32_t field = 0; field < 3 + numberOfLists; ++field) {
    stream.WriteUnsignedNative(0);
  }
  stream.Seek64Absolute(0);
  stream.Write(kSignature, sizeof kSignature);
  stream.WriteUnsignedShort(kVersion);
}
QM_TRAIL("PrepareFile()", kClass)

uint32_t QmIOListBase::GetObjectBlockSize(uint32_t length) try {
  // Tested before the rounding below, where length + 3 could otherwise wrap round in 32 bits.
  if (length > kLongestObject) {
    QmException::ThrowFormatted("An object of %u bytes is too long for a list file", kClass, length);
  }
  // The division drops the remainder. A length of 12 gives 15 / 16 + 1 = 1 unit, filled exactly
  // with the 4 size bytes; a length of 13 gives 16 / 16 + 1 = 2 units, 32 bytes.
  return kBlockUnit * ((length + 3) / kBlockUnit + 1);
}
QM_TRAIL("GetObjectBlockSize()", kClass)

uint64_t QmIOListBase::ReadAddress(nativeint offset) {
  // The value is returned unchecked; it must pass CheckLink or CheckBlock before it is used as an
  // address.
  QmIOProxy proxy(*stream_, offset);
  return proxy.ReadUnsignedNative();
}

void QmIOListBase::WriteAddress(nativeint offset, uint64_t value) {
  CheckWritable();
  QmIOProxy proxy(*stream_, offset);
  proxy.WriteUnsignedNative(value);
}

nativeint QmIOListBase::KnownSize(nativeint atLeast) {
  // The size is asked of the file only when the remembered one is too small. The result can still
  // be below atLeast, so callers compare it again.
  if (atLeast > knownSize_) {
    knownSize_ = stream_->GetFileSize64();
  }
  return knownSize_;
}

void QmIOListBase::CheckWritable() {
  if (*damaged_) {
    ThrowDamaged("it was found damaged before and is not written");
  }
}

void QmIOListBase::ThrowDamaged(const char* format, ...) {
  *damaged_ = true;
  // A longer message is cut to fit by vsnprintf.
  char detail[512];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(detail, sizeof detail, format, arguments);
  va_end(arguments);
  const char* name = stream_->GetFileName();
  QmThrowFileError(kClass, name, "List file \"%s\" is damaged: %s", name != nullptr ? name : "", detail);
}

nativeint QmIOListBase::CheckBlock(uint64_t offset, uint64_t size, const char* what) try {
  if (size < kBlockUnit || size % kBlockUnit != 0 || size > static_cast<uint64_t>(kLongestObject) + kBlockUnit) {
    ThrowDamaged("the %s at %llu has the size %llu, not a whole number of blocks", what,
                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(size));
  }
  // Addresses are aligned relative to the end of the header, not to the start of the file. With
  // two lists the header takes 40 bytes, so blocks can stand at 40, 56 and 72, while 48 is
  // refused.
  if (offset < static_cast<uint64_t>(dataStart_) || (offset - static_cast<uint64_t>(dataStart_)) % kBlockUnit != 0 ||
      offset > static_cast<uint64_t>(std::numeric_limits<nativeint>::max() - kLongestObject)) {
    ThrowDamaged("the %s address %llu is not the address of a block behind the header", what,
                 static_cast<unsigned long long>(offset));
  }
  const nativeint end = static_cast<nativeint>(offset + size);
  if (KnownSize(end) < end) {
    ThrowDamaged("the %s at %llu reaches beyond the end of the file (%lld bytes)", what,
                 static_cast<unsigned long long>(offset), AsLong(knownSize_));
  }
  return static_cast<nativeint>(offset);
}
QM_TRAIL("CheckBlock()", kClass)

nativeint QmIOListBase::CheckLink(uint64_t value) try { return value == 0 ? 0 : CheckBlock(value, kNodeSize, "node"); }
QM_TRAIL("CheckLink()", kClass)

void QmIOListBase::CheckHeader() try {
  QmIOProxy proxy(*stream_, 0);
  char signature[sizeof kSignature];
  // The count is compared as well, so a file too short for a signature gets the same message as
  // one with a wrong signature. Neither this check nor the version check sets the damage flag.
  if (proxy.Read(signature, sizeof signature, false) != sizeof signature ||
      std::memcmp(signature, kSignature, sizeof signature) != 0) {
    QmThrowFileError(kListClass, stream_->GetFileName(), "Bound-to file is not a list file");
  }
  unsigned char version[2];
  // The version is put together low byte first: the bytes 28 and 2 give 28 + 2 x 256 = 540.
  if (proxy.Read(version, sizeof version, false) != sizeof version || (version[0] | version[1] << 8) != kVersion) {
    QmThrowFileError(kListClass, stream_->GetFileName(), "List file is of an unsupported version");
  }
}
QM_TRAIL("CheckHeader()", kClass)

void QmIOListBase::CheckLayout() try {
  // Read afresh rather than through KnownSize; CheckBlockOwners sizes its map of units from this
  // value.
  knownSize_ = stream_->GetFileSize64();
  if (knownSize_ < dataStart_ || (knownSize_ - dataStart_) % kBlockUnit != 0) {
    ThrowDamaged("it is %lld bytes long, not its header of %lld bytes and whole blocks", AsLong(knownSize_),
                 AsLong(dataStart_));
  }
}
QM_TRAIL("CheckLayout()", kClass)

namespace {

// The units of a list file's blocks, each claimed by at most one owner.
class BlockOwners {
 public:
  // One flag for each 16-byte unit behind the header. With a header of 32 bytes, a block of 32
  // bytes at 64 covers units 2 and 3.
  BlockOwners(QmIOListBase& list, nativeint size)
      : list_(list), owned_(static_cast<size_t>((size - list.GetDataStart()) / QmIOListBase::kBlockUnit)) {}

  // Checks the block and claims its units; a unit claimed before is damage.
  void Claim(uint64_t offset, uint64_t size, const char* what) {
    list_.CheckBlock(offset, size, what);
    const size_t first = static_cast<size_t>((offset - list_.GetDataStart()) / QmIOListBase::kBlockUnit);
    for (size_t unit = first; unit < first + size / QmIOListBase::kBlockUnit; ++unit) {
      // This also ends the walk of a looping list, since its second visit to a node meets units
      // already claimed.
      if (owned_[unit]) {
        list_.ThrowDamaged("the %s at %llu lies in space that another part of the file holds", what,
                           static_cast<unsigned long long>(offset));
      }
      owned_[unit] = true;
    }
  }

  // The object block at offset, its size read from its first 4 bytes.
  void ClaimObject(uint64_t offset) {
    // The size lies inside the block itself, so one unit is checked before it is read; Claim then
    // checks the block at its full size.
    list_.CheckBlock(offset, QmIOListBase::kBlockUnit, "object block");
    QmIOProxy proxy(list_.GetStream(), static_cast<nativeint>(offset));
    Claim(offset, proxy.ReadUnsignedLong(), "object block");
  }

  // The nodes of the list whose head position is head, with their payloads.
  void ClaimList(nativeint head, bool headBlocks) {
    for (uint64_t node = list_.ReadAddress(head + kFieldSize); node != 0;
         node = list_.ReadAddress(static_cast<nativeint>(node) + kFieldSize)) {
      // Claimed before its payload and next field are read, so nothing is followed from an address
      // that has not been checked.
      Claim(node, kNodeSize, "node");
      const uint64_t payload = list_.ReadAddress(static_cast<nativeint>(node));
      if (headBlocks) {
        Claim(payload, kNodeSize, "head block");
        ClaimObject(list_.ReadAddress(static_cast<nativeint>(payload)));
        // A head block holds an object's address in its first field and the first node of a
        // sublist in its second. Its address therefore serves as a head position, because the loop
        // starts at head + 8. The recursion passes false and goes no deeper.
        ClaimList(static_cast<nativeint>(payload), false);
      } else {
        ClaimObject(payload);
      }
    }
  }

 private:
  QmIOListBase& list_;
  std::vector<bool> owned_;
};

}  // namespace

void QmIOListBase::CheckBlockOwners(bool listsOfLists) try {
  class ReadLock {
   public:
    explicit ReadLock(QmIOInterface& stream) : stream_(stream) { stream_.Lock(QM_READ_LOCK, sizeof kSignature, 0); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
    // A destructor does the unlocking so that the range is also given up when a check below
    // raises.
    ~ReadLock() {
      try {
        stream_.UnLock(QM_READ_LOCK, sizeof kSignature, 0);
      } catch (...) {
        // Closing the file releases the range in any case.
      }
    }

   private:
    QmIOInterface& stream_;
  };
  const ReadLock walking(*stream_);
  CheckLayout();
  BlockOwners owners(*this, knownSize_);
  for (uint64_t block = ReadAddress(kFreeListHeadPosition + kFieldSize); block != 0;
       block = ReadAddress(static_cast<nativeint>(block) + kFieldSize)) {
    CheckBlock(block, kBlockUnit, "free block");
    owners.Claim(block, ReadAddress(static_cast<nativeint>(block)), "free block");
  }
  // The head positions run from 16 in steps of 8. With two lists the blocks begin at 40, so 16 and
  // 24 are walked, and 32 ends the loop because its link would lie at 40.
  for (nativeint head = kFreeListHeadPosition + kFieldSize; head + kFieldSize < dataStart_; head += kFieldSize) {
    owners.ClaimList(head, listsOfLists);
  }
}
QM_TRAIL("CheckBlockOwners()", kClass)

template <class Stop>
uint64_t QmIOListBase::WalkFreeList(void_iterator& it, Stop stop) {
  nativeint previousEnd = 0;
  while (!it.AtEnd()) {
    const nativeint block = it.GetPosition();
    // Equality is refused too, because Free merges neighbours that touch. After a free block of 32
    // bytes at 32, which ends at 64, the next may start at 80 but not at 64.
    if (block <= previousEnd) {
      ThrowDamaged("the free list does not ascend at %lld", AsLong(block));
    }
    const uint64_t size = it.ReadField(0);
    CheckBlock(static_cast<uint64_t>(block), size, "free block");
    if (stop(block, size)) {
      // The block's link is about to be copied or moved: it must lead on, to a block behind this one.
      const nativeint next = CheckLink(it.ReadField(kFieldSize));
      if (next != 0 && next <= block + static_cast<nativeint>(size)) {
        ThrowDamaged("the free list does not ascend at %lld", AsLong(next));
      }
      return size;
    }
    previousEnd = block + static_cast<nativeint>(size);
    ++it;
  }
  // Cannot be taken for a block's size, since CheckBlock refuses sizes below 16.
  return 0;
}

nativeint QmIOListBase::Allocate(uint32_t size) try {
  if (size == 0 || size % kBlockUnit != 0) {
    QmException::ThrowFormatted("Must allocate a multiple of %d bytes from list", kClass, static_cast<int>(kBlockUnit));
  }
  void_iterator it(*this, kFreeListHeadPosition);
  // The iterator starts at the head position, which is no free block; WalkFreeList needs it on the
  // first block or at the end.
  ++it;
  const uint64_t found = WalkFreeList(it, [size](nativeint, uint64_t blockSize) { return blockSize >= size; });
  nativeint result = 0;
  if (it.AtEnd()) {
    // Taken while the walk holds the free list's last link, so that two growers of the file take turns.
    result = AllocateFromEnd(size);
  } else {
    result = it.GetPosition();
    if (found > size) {
      // The remaining size is written first because Relocate copies both fields to the new place.
      // Allocating 32 bytes from a free block of 96 at 64 writes 64 as its size, moves the header
      // to 96 and returns 64. Both sizes are multiples of 16, so the remainder always has room for
      // a header.
      it.WriteField(0, found - size);
      Relocate(it, result + size);
    } else {
      it.Drop();
    }
  }
  // Released here and not left to the destructors, which would drop an error from the unlock.
  it.ReleaseLocks();
  return result;
}
QM_TRAIL("Allocate()", kClass)

nativeint QmIOListBase::AllocateFromEnd(uint32_t size) try {
  if (size == 0 || size % kBlockUnit != 0) {
    QmException::ThrowFormatted("Must allocate a multiple of %d bytes from list", kClass, static_cast<int>(kBlockUnit));
  }
  // This takes no lock itself; the turns between growers come from the free-list link that
  // Allocate holds during the call.
  const nativeint end = stream_->GetFileSize64();
  if (end < dataStart_ || (end - dataStart_) % kBlockUnit != 0) {
    ThrowDamaged("it is %lld bytes long, not its header of %lld bytes and whole blocks", AsLong(end),
                 AsLong(dataStart_));
  }
  const char zero = 0;
  CheckWritable();
  // Writing the last byte makes the file grow by the whole block: at a size of 96, a block of 32
  // writes byte 127 and the file becomes 128 bytes long. The caller fills in the contents.
  stream_->WriteTo(end + size - 1, &zero, 1);
  knownSize_ = end + size;
  return end;
}
QM_TRAIL("AllocateFromEnd()", kClass)

void QmIOListBase::Free(nativeint offset, uint32_t size) try {
  if (size == 0 || size % kBlockUnit != 0) {
    QmException::ThrowFormatted("Cannot free blocks unless they are a multiple of %d bytes", kClass,
                                static_cast<int>(kBlockUnit));
  }
  CheckBlock(static_cast<uint64_t>(offset), size, "freed block");
  const nativeint end = offset + size;
  void_iterator it(*this, kFreeListHeadPosition);
  ++it;
  // Stops at the first free block that ends at or behind the freed one's start. Free blocks passed
  // before it end too early to touch, so only this one and its successor matter for merging and
  // for overlap.
  const uint64_t found = WalkFreeList(it, [offset](nativeint block, uint64_t blockSize) {
    return block + static_cast<nativeint>(blockSize) >= offset;
  });
  const nativeint block = it.GetPosition();
  const nativeint blockEnd = block + static_cast<nativeint>(found);
  if (!it.AtEnd() && blockEnd == offset) {
    // The freed block follows the free block, and may reach the next one.
    void_iterator next(it);
    // The copy holds the same ranges for itself, so it can step on to the neighbour while the
    // original stays locked on the block that is to grow.
    ++next;
    uint64_t merged = found + size;
    const bool reachesNext = !next.AtEnd() && next.GetPosition() <= end;
    if (reachesNext) {
      const uint64_t nextSize = next.ReadField(0);
      CheckBlock(static_cast<uint64_t>(next.GetPosition()), nextSize, "free block");
      if (next.GetPosition() < end) {
        ThrowDamaged("the freed block of %u bytes at %lld overlaps the free block at %lld", size, AsLong(offset),
                     AsLong(next.GetPosition()));
      }
      merged += nextSize;
    }
    // With free blocks of 32 bytes at 64 and 48 at 128, freeing 32 bytes at 96 writes 112 at 64.
    // The Drop below then writes the third block's successor into the next field at 72, which is
    // the link the copy holds.
    it.WriteField(0, merged);
    if (reachesNext) {
      next.Drop();
    }
    next.ReleaseLocks();
  } else if (!it.AtEnd() && block < end) {
    ThrowDamaged("the freed block of %u bytes at %lld overlaps the free block at %lld", size, AsLong(offset),
                 AsLong(block));
  } else if (!it.AtEnd() && block == end) {
    // The freed block precedes the free block: the free block's header moves to the freed block.
    Relocate(it, offset);
    // The iterator now stands on the freed block's address, where the move has copied the old
    // size; it is replaced by the sum of both.
    it.WriteField(0, size + found);
  } else {
    // No free neighbour touches the block, so it gets an entry of its own: its size goes in the
    // first field and Insert fills the second. Linking it in front of the block found, or last at
    // the end, keeps the addresses ascending.
    WriteAddress(offset, size);
    accessor_base node(*this, offset);
    it.Insert(node);
  }
  it.ReleaseLocks();
}
QM_TRAIL("Free()", kClass)

uint32_t QmIOListBase::ReadObjectBlockSize(nativeint offset) {
  QmIOProxy proxy(*stream_, offset);
  const uint32_t size = proxy.ReadUnsignedLong();
  // The size must pass this check before callers use it to free space or to size a buffer.
  CheckBlock(static_cast<uint64_t>(offset), size, "object block");
  return size;
}

void QmIOListBase::WriteObject(nativeint offset, uint32_t blockSize, const void* bytes, uint32_t length) {
  CheckWritable();
  std::vector<unsigned char> block(4 + static_cast<size_t>(length));
  for (size_t i = 0; i < 4; ++i) {
    // Lowest byte first: a block size of 32 is stored as 32, 0, 0, 0.
    block[i] = static_cast<unsigned char>(blockSize >> (8 * i));
  }
  // An empty object may come with a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (length > 0) {
    std::memcpy(block.data() + 4, bytes, length);
  }
  // Only the size and the object are written; the filler behind them keeps whatever the space held
  // before.
  stream_->WriteTo(offset, block.data(), static_cast<uint32_t>(block.size()));
}

nativeint QmIOListBase::AppendSerializedObject(const void* bytes, uint32_t length) try {
  const uint32_t blockSize = GetObjectBlockSize(length);
  const nativeint offset = Allocate(blockSize);
  WriteObject(offset, blockSize, bytes, length);
  return offset;
}
QM_TRAIL("AppendSerializedObject()", kClass)

nativeint QmIOListBase::RewriteSerializedObject(nativeint offset, const void* bytes, uint32_t length) try {
  const uint32_t newSize = GetObjectBlockSize(length);
  const uint32_t oldSize = ReadObjectBlockSize(offset);
  if (newSize < oldSize) {
    // Both sizes are multiples of 16, so the tail is a whole block that Free accepts: shrinking
    // from 48 to 16 bytes at 64 frees 32 bytes at 80.
    Free(offset + newSize, oldSize - newSize);
  } else if (newSize > oldSize) {
    // Freed before the new block is sought, so that the old space, merged with free neighbours,
    // can serve again. The object may move, so the caller must store the returned address wherever
    // the old one was kept.
    Free(offset, oldSize);
    offset = Allocate(newSize);
  }
  WriteObject(offset, newSize, bytes, length);
  return offset;
}
QM_TRAIL("RewriteSerializedObject()", kClass)

void QmIOListBase::ReadSerializedObject(nativeint offset, QmMemoryStream& stream) try {
  // The object's own length is not stored, only its block size. An object of 5 bytes lies in a
  // block of 16 and comes back as 12 bytes, so its reader must know where it ends.
  const uint32_t size = ReadObjectBlockSize(offset) - 4;
  std::vector<unsigned char> bytes(size);
  stream_->ReadFrom(offset + 4, bytes.data(), size, true);
  stream.LoadBytesToBuffer(bytes.data(), static_cast<int32_t>(size));
}
QM_TRAIL("ReadSerializedObject()", kClass)

void QmIOListBase::Relocate(void_iterator& it, nativeint newOffset) try {
  // The copy is complete before the link leads to it. The iterator's node lock stays on the old
  // position; the new one is guarded by the link lock, which must be held on entry because its
  // offset says where to write.
  it.MoveTo(newOffset);
  WriteAddress(it.GetLinkLock().GetOffset(), static_cast<uint64_t>(newOffset));
}
QM_TRAIL("Relocate()", kClass)

// ---- the untyped lists ----

QmIOList<void>::QmIOList(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists) try
    : QmIOListBase(stream, headOffset, numberOfLists) {
  // A stream that is not open is bound unchecked; CheckHeader is public, so the check can be made
  // once it is open.
  if (stream.IsOpen()) {
    CheckHeader();
  }
}
QM_TRAIL("QmIOList()", kListClass)

QmIOListOfLists<void, void>::QmIOListOfLists(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists) try
    : QmIOListBase(stream, headOffset, numberOfLists) {
  if (stream.IsOpen()) {
    CheckHeader();
  }
}
QM_TRAIL("QmIOListOfLists()", "QmIOListOfLists<void,void>")
