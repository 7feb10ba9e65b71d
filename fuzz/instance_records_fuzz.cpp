// The records a second start of the program sends its running instance, read from a connection the sender then
// closes. The records read are the input's well-formed records in order, and each is exactly the bytes the record
// encoder writes for its kind and text; reading stops at the first record the layout refuses (another kind, a
// length other than 0 for BEGIN and END, a name of 0 or more than 4096 bytes or holding a zero byte, a record cut
// short).
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"
#include "fuzz/socket_feed.h"
#include "platform/sys/instance_records.h"

namespace {

using orbalux_fuzz::Check;
namespace records = instance_records;

// The length of the well-formed record the bytes begin with; 0 when they begin with none.
size_t WellFormedRecord(std::string_view bytes) {
  if (bytes.size() < 5) {
    return 0;
  }
  const char kind = bytes[0];
  const uint32_t length = orbalux_fuzz::LittleEndianAt(bytes, 1);
  if (kind == records::kBegin || kind == records::kEnd) {
    return length == 0 ? 5 : 0;
  }
  if (kind != records::kFile || length == 0 || length > records::kMaxNameLength || bytes.size() - 5 < length) {
    return 0;
  }
  return std::memchr(bytes.data() + 5, '\0', length) == nullptr ? 5 + length : 0;
}

}  // namespace

ORBALUX_FUZZ_TARGET(instance_records) {
  const std::string_view sent = input.substr(0, orbalux_fuzz::SocketFeed::kMaxBytes);
  const orbalux_fuzz::SocketFeed feed(sent);
  std::string_view rest = sent;
  records::TRecord record;
  while (records::ReadRecord(feed.Reader(), -1, 1000, record)) {
    const size_t length = WellFormedRecord(rest);
    Check(length > 0, "a record the layout refuses was read");
    Check(records::EncodeRecord(record.kind, record.text) == rest.substr(0, length),
          "a record read is not the bytes that were sent");
    rest.remove_prefix(length);
  }
  Check(WellFormedRecord(rest) == 0, "a well-formed record was refused");
}
