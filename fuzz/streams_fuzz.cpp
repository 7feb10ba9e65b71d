// The typed streams and the stream forms of record-number sets, strings and filters. The first byte of an input
// picks the reader, the rest is the stream. A value read is written, read back and written again: the two writes
// are the same bytes and the values agree. A filter is also taken through its ini form, which must give the same
// stream form. The last reader compares the typed reads of a memory stream with those of a bufferer over it.
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "library/core/qm_progress.h"
#include "library/core/qm_set.h"
#include "library/core/qm_stream_bufferer.h"
#include "library/core/qm_string.h"
#include "library/formats/qm_filter.h"
#include "library/io/qm_ini_section.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using orbalux_fuzz::ReadWhole;
using record_test::StreamOf;
using record_test::Written;

// Sets of more records than this are compared by their counts and stream forms only.
constexpr int32_t kLargestWalkedSet = 1 << 20;

std::vector<int32_t> Members(QmSet& set) {
  std::vector<int32_t> members;
  for (int32_t record = set.GetNextInSet(0); record != 0; record = set.GetNextInSet(record)) {
    members.push_back(record);
  }
  return members;
}

// Reads a value of T (its Read and Write being the stream form); when the reader accepts it, writes it, reads that
// back into a second value and writes the second: both writes are the same bytes, and compare(first, second)
// checks the values.
template <class T, class Compare>
void CheckRoundTrip(QmMemoryStream& stream, const std::string& what, Compare compare) {
  T value;
  if (!Accepts([&] { value.Read(stream); })) {
    return;
  }
  const std::string written = Written([&](QmMemoryStream& out) { value.Write(out); });
  T reread;
  ReadWhole(written, [&](QmMemoryStream& in) { reread.Read(in); });
  Check(Written([&](QmMemoryStream& out) { reread.Write(out); }) == written,
        (what + "'s stream form written twice differs").c_str());
  compare(value, reread);
}

void CompareSets(QmSet& set, QmSet& reread) {
  Check(reread.GetNumRecords() == set.GetNumRecords(), "a set read back has another record count");
  Check(reread.GetNumInSet() == set.GetNumInSet(), "a set read back has another member count");
  if (set.GetNumRecords() <= kLargestWalkedSet) {
    const std::vector<int32_t> members = Members(set);
    Check(static_cast<int32_t>(members.size()) == set.GetNumInSet(), "a set's member count differs from its members");
    Check(Members(reread) == members, "a set read back has other members");
  }
}

void ReadFilter(QmMemoryStream& stream, bool current) {
  std::unique_ptr<QmFilter> filter;
  const auto read = [current](QmInputStreamInterface& in) {
    return current ? QmFilter::ReadRegisteredFilterVCur(in, true, QmDefaultProgress)
                   : QmFilter::ReadRegisteredFilter(in, true, QmDefaultProgress);
  };
  if (!Accepts([&] { filter = read(stream); }) || filter == nullptr) {
    return;
  }
  const auto form = [](const QmFilter& f) {
    return Written([&](QmMemoryStream& out) { QmFilter::WriteRegisteredFilter(out, f, QmDefaultProgress); });
  };
  // The registered form begins with its header, which ReadRegisteredFilter reads (and ReadRegisteredFilterVCur,
  // the reader of what follows it, does not).
  const std::string written = form(*filter);
  std::unique_ptr<QmFilter> reread;
  ReadWhole(written, [&](QmMemoryStream& in) { reread = QmFilter::ReadRegisteredFilter(in, true, QmDefaultProgress); });
  Check(reread != nullptr && form(*reread) == written, "a filter's stream form written twice differs");
  Check(reread->GetFilterType() == filter->GetFilterType(), "a filter read back from its stream form changes type");

  QmIniSection section("[Field1]");
  QmFilter::WriteRegisteredFilterToIniSection(section, *filter, QmDefaultProgress);
  const std::unique_ptr<QmFilter> fromIni =
      QmFilter::ReadRegisteredFilterFromIniSection(section, true, QmDefaultProgress);
  Check(fromIni != nullptr && form(*fromIni) == written && fromIni->GetFilterType() == filter->GetFilterType(),
        "a filter taken through its ini form changes");
}

// A memory stream over the bytes, and a bufferer over another one.
struct StreamPair {
  explicit StreamPair(const std::string& bytes) : direct(StreamOf(bytes)), source(StreamOf(bytes)), bufferer(*source) {}
  std::unique_ptr<QmMemoryStream> direct;
  std::unique_ptr<QmMemoryStream> source;
  QmInputStreamBufferer bufferer;
};

// Counted texts, and then from the start again lines, read from the stream and through a bufferer that steps back
// now and then: both give the same values and refuse at the same place.
void ReadThroughBufferer(const std::string& bytes) {
  StreamPair texts(bytes);
  for (int step = 0;; ++step) {
    char* plain = nullptr;
    char* buffered = nullptr;
    const bool plainRead = Accepts([&] { texts.direct->ReadCString(plain); });
    const bool bufferedRead = Accepts([&] { texts.bufferer.ReadCString(buffered); });
    const bool same = plainRead == bufferedRead && (!plainRead || std::string(plain) == std::string(buffered));
    QmFree(plain);
    QmFree(buffered);
    Check(same, "a counted text read through a bufferer differs");
    if (!plainRead) {
      break;
    }
    if (step % 2 == 1 && texts.bufferer.GetBufferSize() - texts.bufferer.GetReserveCount() >= 4) {
      texts.bufferer.Unread(4);
      texts.direct->SetReadOffset(texts.direct->GetReadOffset() - 4);
    }
  }
  StreamPair lines(bytes);
  for (;;) {
    QmString plain;
    QmString buffered;
    uint32_t plainTaken = 0;
    uint32_t bufferedTaken = 0;
    const bool plainRead = Accepts([&] { plainTaken = lines.direct->ReadLine(plain); });
    const bool bufferedRead = Accepts([&] { bufferedTaken = lines.bufferer.ReadLine(buffered); });
    Check(plainRead == bufferedRead && plainTaken == bufferedTaken && plain == buffered,
          "a line read through a bufferer differs");
    if (!plainRead || plainTaken == 0) {
      break;
    }
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(streams) {
  if (input.empty()) {
    return;
  }
  const std::string rest(input.substr(1));
  const std::unique_ptr<QmMemoryStream> stream = StreamOf(rest);
  switch (static_cast<unsigned char>(input[0]) % 5) {
    case 0:
      CheckRoundTrip<QmSet>(*stream, "a set", CompareSets);
      break;
    case 1:
      CheckRoundTrip<QmString>(*stream, "a string", [](const QmString& text, const QmString& reread) {
        Check(reread == text, "a string read back differs");
      });
      break;
    case 2:
      ReadFilter(*stream, false);
      break;
    case 3:
      ReadFilter(*stream, true);
      break;
    default:
      ReadThroughBufferer(rest);
      break;
  }
}
