// The binary session record ("ZSess", versions 113 to 124). A record the session refuses leaves it as it was. An
// accepted record can be written (version 124), and what is written reads back into a session that writes the same
// bytes (a write-read-write fixed point), the nested referent-rate session included. Besides the changes of its
// bytes, the fuzz program sets variables' MaxValue to large and odd values and puts broken selection statements into
// the session's subsets (session_mutations.h).
#include <memory>
#include <string>

#include "engine/session/session.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/session_mutations.h"

namespace {

using orbalux_fuzz::Check;
using record_test::Written;

// Whether the session reads the record; its own refusals (a wrong signature or version) are refusals too.
bool Reads(TSession& session, const std::string& bytes) {
  const std::unique_ptr<QmMemoryStream> stream = record_test::StreamOf(bytes);
  try {
    session.Read(*stream);
    return true;
  } catch (const TSession::xInvalidFile&) {
  } catch (const TSession::xWrongVersion&) {
  } catch (const QmException&) {
  }
  return false;
}

std::string Record(const TSession& session) {
  return Written([&](QmMemoryStream& stream) { session.Write(stream); });
}

}  // namespace

ORBALUX_FUZZ_TARGET(session) {
  static const std::string fresh = Record(TSession());
  TSession session;
  if (!Reads(session, std::string(input))) {
    Check(Record(session) == fresh, "a refused record changed the session");
    return;
  }
  const std::string written = Record(session);
  TSession reread;
  orbalux_fuzz::ReadWhole(written, [&](QmMemoryStream& stream) { reread.Read(stream); });
  Check(Record(reread) == written, "a session record written, read and written again differs");
}

ORBALUX_FUZZ_MUTATOR(session) {
  return orbalux_fuzz::ChangedSessionRecord(input, pick);
}
