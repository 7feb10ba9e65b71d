// What a server answers a client socket on a plain connection: the input is sent by a server that then closes the
// connection, and the client reads a status, an integer and a string, again and again. Every value it reads is the one
// the answer's layout gives (integers 4 bytes little-endian; a string its byte count and bytes, cut at a zero byte,
// none for a count of 0 or below; a status 0, or its code and the server's text as a string). It stops exactly where
// the layout says: at a status other than 0, which it raises with that code and text (an empty text with the client's
// sentence that the server gave no message); at a value cut short; at a string over its limit.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "client/server/pc_sock.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/loopback_server.h"
#include "fuzz/reply_layout.h"
#include "library/core/qm_orbalux_exception.h"

namespace {

using orbalux_fuzz::Check;

// The values read, one line each, and how the reading ended: "code <code>: <message>", where a message "*" stands
// for any (the client's own words for a value cut short or too long).
using Reading = std::vector<std::string>;

bool Matches(const Reading& read, const Reading& expected) {
  if (read.size() != expected.size() || read.empty()) {
    return false;
  }
  const std::string& last = expected.back();
  const bool anyMessage = last.size() >= 3 && last.compare(last.size() - 3, 3, ": *") == 0;
  return std::equal(read.begin(), read.end() - 1, expected.begin()) &&
         (anyMessage ? read.back().compare(0, last.size() - 1, last, 0, last.size() - 1) == 0 : read.back() == last);
}

// The answer's values from its layout.
class Layout {
 public:
  explicit Layout(std::string_view bytes) : reply_(bytes) {}

  Reading Read() {
    Reading values;
    for (;;) {
      int32_t status = 0;
      if (!Int(status, values)) {
        return values;
      }
      if (status != 0) {
        std::string text;
        if (String(text, values)) {
          values.push_back("code " + std::to_string(status) + ": " +
                           orbalux_fuzz::ReplyLayout::StatusMessage(status, text));
        }
        return values;
      }
      int32_t value = 0;
      std::string text;
      if (!Int(value, values) || !String(text, values)) {
        return values;
      }
      values.push_back("int " + std::to_string(value) + " string " + text);
    }
  }

 private:
  bool Int(int32_t& value, Reading& values) { return Read(reply_.Int(value), values); }
  bool String(std::string& text, Reading& values) { return Read(reply_.String(text), values); }

  // Whether the value read; the refusal ends the values when it did not.
  static bool Read(int32_t refusal, Reading& values) {
    if (refusal != 0) {
      values.push_back("code " + std::to_string(refusal) + ": *");
    }
    return refusal == 0;
  }

  orbalux_fuzz::ReplyLayout reply_;
};

// The values a client reads from a server that sends bytes and closes the connection.
Reading ClientReading(const std::string& bytes) {
  Reading values;
  orbalux_fuzz::ExchangeWithServer(bytes, [&values](PCSock& socket) {
    try {
      for (;;) {
        socket.ReadStatus();
        const int32_t value = socket.ReadInt();
        QmString text;
        socket.ReadString(text);
        values.push_back("int " + std::to_string(value) + " string " + text.GetCString());
      }
    } catch (const QmOrbaluxException& refusal) {
      values.push_back("code " + std::to_string(refusal.GetCode()) + ": " + refusal.GetErrorMessage());
    }
  });
  return values;
}

}  // namespace

ORBALUX_FUZZ_TARGET(replies) {
  constexpr size_t kMaxBytes = 64 * 1024;
  const std::string bytes(input.substr(0, kMaxBytes));
  const Reading read = ClientReading(bytes);
  const Reading expected = Layout(bytes).Read();
  if (!Matches(read, expected)) {
    std::string both = "the client read other values than the answer holds:";
    for (const Reading* reading : {&read, &expected}) {
      both += "\n";
      for (const std::string& line : *reading) {
        both += line + "; ";
      }
    }
    orbalux_fuzz::Fail(both);
  }
}
