// List files: singly linked lists of variable-length objects in one file, with the file's own allocator of space
// (a free list in ascending order, first fit, merging neighbours on free) and 8-byte byte-range locks on the
// links, so that several processes can walk and change the same lists at once. The transaction log keeps its
// transactions and their record actions in one.
//
// Layout (integers little-endian; an address is an unsigned 64-bit offset from the start of the file, 0 is none):
//   0  "ListFile" (no terminating zero)    8  version 540 (16 bits)    10  six zero bytes
//   16 head of the free list               24 + 8 i  head of list i
// Behind the header every block is a whole number of 16-byte units:
//   node          payload address (8), next node of the same list (8)
//   object block  block size (32 bits), the object's bytes, filler; the size is the smallest multiple of 16 that
//                 exceeds the object's length + 3
//   free block    its size (8), next free block (8); the free list ascends and no two free blocks touch
// A link is an 8-byte field that holds a node's address: a list head, the free-list head or a node's next field.
// Every walk starts at a head position H and treats the link at H + 8 as the next field of a node pretended to
// stand at H; the free list's head position is 8, list i's is 16 + 8 i.
//
// Locks: a walker (void_iterator) holds the 8 bytes of the link that leads to its node and the first 8 bytes of
// the node, and takes the next ones before it gives up the current ones (hand over hand). The allocator walks the
// free list in the same way, with write locks.
//
// Damage: every address read from the file is checked before it is followed or written through: it must name
// whole blocks behind the header and inside the file; a walk that passes more nodes than the file can hold has met
// a loop; a free list that does not ascend, and a block freed over free space, are refused. Each raises a
// QmFileException "List file \"<path>\" is damaged: ..." before anything is written, and from then on the list
// (and every list that shares its damage state) refuses to write.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <memory>

#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

class QmMemoryStream;

class QmIOListBase {
 public:
  static constexpr uint16_t kVersion = 540;
  // Every block is a multiple of this many bytes.
  static constexpr uint32_t kBlockUnit = 16;
  // The free list's head position (its head link is at 16).
  static constexpr nativeint kFreeListHeadPosition = 8;

  class accessor_lock;

  // Stands on one node of the list file (its position; 0 is the end) and reads and writes its two fields.
  class accessor_base {
   public:
    accessor_base(QmIOListBase& list, nativeint position) noexcept : list_(&list), position_(position) {}
    accessor_base(const accessor_base&) = default;
    accessor_base& operator=(const accessor_base&) = default;
    virtual ~accessor_base() = default;

    nativeint GetPosition() const noexcept { return position_; }
    void SetPosition(nativeint position) noexcept { position_ = position; }
    QmIOListBase& GetList() const noexcept { return *list_; }

    // The 8-byte field at the node's position + delta: 0 the payload, 8 the next field.
    uint64_t ReadField(nativeint delta);
    void WriteField(nativeint delta, uint64_t value);
    // Copies the node's two fields to newOffset and stands there; nothing else changes.
    void MoveTo(nativeint newOffset);
    // Links this node in at the link that link holds: node.next = the link's address, then the link = this node.
    void GraftAfter(accessor_lock& link);

   private:
    QmIOListBase* list_;
    nativeint position_;
  };

  // An 8-byte range of the list file held locked with a kind (256 READ, 512 WRITE); position 0 holds nothing.
  class accessor_lock {
   public:
    explicit accessor_lock(QmIOListBase& list) noexcept : list_(&list) {}
    accessor_lock(const accessor_lock&) = delete;
    accessor_lock& operator=(const accessor_lock&) = delete;
    // Releases the range; errors are dropped.
    ~accessor_lock();

    // Holds the 8 bytes at the accessor's position + delta with kind; nothing at the end (position 0), nothing
    // new when that range is already held with that kind.
    void Acquire(int32_t kind, nativeint delta, const accessor_base& at);
    void Release();
    // Holds the range that other holds as well (the file counts the second hold of a range).
    void Share(const accessor_lock& other);
    void Swap(accessor_lock& other) noexcept;
    // The start of the range held, 0 when none.
    nativeint GetOffset() const noexcept { return offset_; }

   private:
    QmIOListBase* list_;
    int32_t kind_ = 0;
    nativeint offset_ = 0;
  };

  // A walker over one list. While it stands on node N it holds the link that holds N and N's payload field; at the
  // end (position 0) it holds only the last link.
  class void_iterator : public accessor_base {
   public:
    // Stands at the head position, holding nothing: operator++ moves to the first node.
    void_iterator(QmIOListBase& list, nativeint headPosition, int32_t kind = QM_WRITE_LOCK) noexcept;
    // Stands where other stands and holds the same ranges.
    void_iterator(const void_iterator& other);
    void_iterator& operator=(const void_iterator&) = delete;
    ~void_iterator() override = default;

    bool AtEnd() const noexcept { return GetPosition() == 0; }
    // Moves to the next node, taking its link and its payload before the old ones are released.
    void_iterator& operator++();
    // Links node in front of the node this iterator stands on (at the end: as the last node); the iterator stays
    // on its node, now reached through node's next field.
    void Insert(accessor_base& node);
    // Unlinks the node the iterator stands on and moves to the node after it; the node's space is not freed.
    void Drop();
    // Gives up both ranges.
    void ReleaseLocks();

    accessor_lock& GetLinkLock() noexcept { return linkLock_; }
    int32_t GetKind() const noexcept { return kind_; }

   private:
    accessor_lock linkLock_;
    accessor_lock nodeLock_;
    int32_t kind_;
    // Nodes passed since the head: more than the file can hold means the list loops.
    nativeint steps_ = 0;
  };

  // Bound to the list walked from headOffset (its head position); numberOfLists fixes where the blocks begin:
  // behind the header of 24 + 8 x numberOfLists bytes.
  QmIOListBase(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists);
  QmIOListBase(const QmIOListBase&) = delete;
  QmIOListBase& operator=(const QmIOListBase&) = delete;
  virtual ~QmIOListBase() = default;

  // Formats an empty list file with numberOfLists empty lists (24 + 8 x numberOfLists bytes).
  static void PrepareFile(QmIOInterface& stream, int32_t numberOfLists);
  // The block size that an object of length bytes takes: 16 x (floor((length + 3) / 16) + 1).
  static uint32_t GetObjectBlockSize(uint32_t length);

  // A block of size bytes (a multiple of 16): the first free block large enough, split from its front, else a
  // new block at the end of the file.
  nativeint Allocate(uint32_t size);
  // A new block of size bytes at the end of the file.
  nativeint AllocateFromEnd(uint32_t size);
  // Returns the block to the free list, merging it with free neighbours.
  void Free(nativeint offset, uint32_t size);
  // Stores the object in a new object block and returns the block's address.
  nativeint AppendSerializedObject(const void* bytes, uint32_t length);
  // Replaces the object in the block at offset: in place when the block size stays (a smaller block frees its
  // tail), else in a new block after the old one is freed. Returns the block's address, new or not.
  nativeint RewriteSerializedObject(nativeint offset, const void* bytes, uint32_t length);
  // Loads the bytes behind the block size of the object block at offset (filler included) into stream, so that
  // a reader of the object cannot run past its block.
  void ReadSerializedObject(nativeint offset, QmMemoryStream& stream);
  // Moves the node that it stands on to newOffset and points the link that it holds there.
  void Relocate(void_iterator& it, nativeint newOffset);

  // Raises unless the file begins with "ListFile" and the version 540: "Bound-to file is not a list file", "List
  // file is of an unsupported version" (class "QmIOList<void>").
  void CheckHeader();
  // Raises unless the file holds its whole header and whole blocks behind it.
  void CheckLayout();
  // Walks the free list and every list of the file (with listsOfLists, each node's head block, the object it points
  // at and the list it heads as well), claiming each block for one owner: a block that two of them claim (a node in
  // free space, two lists through one node, a list that loops) raises as damage, before a writer could hand out
  // space that is still in use. Holds a READ lock on the file behind its signature meanwhile, so that no writer
  // changes the lists while they are walked.
  void CheckBlockOwners(bool listsOfLists);
  // Raises unless [offset, offset + size) is a whole number of blocks behind the header and inside the file;
  // returns offset. what names the block in the message ("node", "free block", ...).
  nativeint CheckBlock(uint64_t offset, uint64_t size, const char* what);
  // A link's value: 0, or the address of a node (a block of 16 bytes) checked as above.
  nativeint CheckLink(uint64_t value);
  // Raises "List file \"<path>\" is damaged: <detail>" (class "QmIOListBase") and refuses every later write.
  [[noreturn]] void ThrowDamaged(const char* format, ...) QM_PRINTF_FORMAT(2, 3);
  // From now on this list and other know of each other's damage (lists bound inside one file).
  void ShareDamageState(const QmIOListBase& other) noexcept { damaged_ = other.damaged_; }

  // The 8-byte address at offset, and its writing.
  uint64_t ReadAddress(nativeint offset);
  void WriteAddress(nativeint offset, uint64_t value);

  QmIOInterface& GetStream() const noexcept { return *stream_; }
  nativeint GetDataStart() const noexcept { return dataStart_; }
  nativeint GetHeadOffset() const noexcept { return headOffset_; }
  void SetHeadOffset(nativeint headOffset) noexcept { headOffset_ = headOffset; }

 private:
  // The file's size, read again when it is below atLeast (other processes make the file grow).
  nativeint KnownSize(nativeint atLeast);
  // Walks the free list until the end or the first free block for which stop(block, size) is true; checks each
  // free block and that the list ascends without touching. Returns the found block's size, 0 at the end.
  template <class Stop>
  uint64_t WalkFreeList(void_iterator& it, Stop stop);
  // Raises when a damage of the file was found: nothing is written to it any more.
  void CheckWritable();
  // The checked block size of the object block at offset.
  uint32_t ReadObjectBlockSize(nativeint offset);
  // The block size and the object's bytes, in one write.
  void WriteObject(nativeint offset, uint32_t blockSize, const void* bytes, uint32_t length);

  QmIOInterface* stream_;
  nativeint headOffset_;
  nativeint dataStart_;
  nativeint knownSize_ = 0;
  std::shared_ptr<bool> damaged_;
};

template <class T>
class QmIOList;

// One list of a list file, bound to its head position.
template <>
class QmIOList<void> : public QmIOListBase {
 public:
  // An open stream is checked to be a list file of version 540.
  QmIOList(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists = 1);
};

template <class T, class SubList>
class QmIOListOfLists;

// A list whose nodes lead to lists of their own.
template <>
class QmIOListOfLists<void, void> : public QmIOListBase {
 public:
  // An open stream is checked to be a list file of version 540.
  QmIOListOfLists(QmIOInterface& stream, nativeint headOffset, int32_t numberOfLists = 1);
};
