// The key negotiation of the server channel, client side, as a client without a ticket meets it: the input is what
// the server answers (a new ticket, its day number and milliseconds, and the server's public key as a counted
// hexadecimal text). The client, whose private exponent is fixed here, accepts exactly the answers whose ticket time
// is a time and whose key the test peer's own arithmetic agrees a channel key with. It then sends 0 and its public
// key, and its channel enciphers under that agreed key; asked again, it presents the ticket and time it was given
// (a ticket 0 is none) and, once the server takes the ticket, enciphers under the same key.
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/crypto/qel_client_negotiator.h"
#include "fuzz/frame_layout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/socket_feed.h"
#include "library/core/qm_timestamp.h"
#include "library/net/qm_socket.h"
#include "tests/support/peer_bytes.h"
#include "tests/support/peer_crypto.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using orbalux_fuzz::LittleEndianAt;

constexpr const char* kExponent = "1F2E3D4C5B6A79880123456789ABCDEF";
constexpr uint32_t kMaxKeyText = 1024 * 1024;
constexpr char kProbe[] = "probe";

// The server's answer read from its layout.
struct Answer {
  std::string ticketAndTime;
  uint32_t dayNumber = 0;
  uint32_t milliseconds = 0;
  std::string keyText;
};

// Nothing when the answer is cut short or its key text is longer than a client takes.
std::optional<Answer> ReadAnswer(std::string_view bytes) {
  if (bytes.size() < 16) {
    return std::nullopt;
  }
  Answer answer;
  answer.ticketAndTime = bytes.substr(0, 12);
  answer.dayNumber = LittleEndianAt(bytes, 4);
  answer.milliseconds = LittleEndianAt(bytes, 8);
  const uint32_t length = LittleEndianAt(bytes, 12);
  if (length > kMaxKeyText || length > bytes.size() - 16) {
    return std::nullopt;
  }
  const std::string text(bytes.substr(16, length));
  answer.keyText = text.substr(0, std::strlen(text.c_str()));
  return answer;
}

bool IsTime(const Answer& answer) {
  QmTimestamp time;
  return Accepts([&] { time.SetJulianDayFromCalendarStart(answer.dayNumber); }) &&
         Accepts([&] { time.SetTimeInMilliseconds(answer.milliseconds); });
}

std::optional<std::string> AgreedKey(const Answer& answer) {
  try {
    return server_peer::AgreedKey(server_peer::kModulusHex, kExponent, answer.keyText);
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

// Sends the probe through the channel and checks that the client sent the negotiation's bytes and then frames that
// carry the probe under key.
void CheckChannel(QmSocket& channel, const orbalux_fuzz::SocketFeed& feed, const std::string& negotiated,
                  const std::string& key) {
  channel.Write(kProbe, sizeof kProbe);
  const std::string sent = feed.Received();
  Check(sent.compare(0, negotiated.size(), negotiated) == 0, "the client sent other bytes in the negotiation");
  const std::string plain =
      server_peer::PeerCipher(key).Decipher(sent.substr(std::min(negotiated.size(), sent.size())));
  const orbalux_fuzz::FramedPayload frames = orbalux_fuzz::ReadFrames(plain);
  Check(frames.framedBytes == plain.size() && frames.payload == std::string(kProbe, sizeof kProbe),
        "the channel does not encipher under the agreed key");
}

}  // namespace

ORBALUX_FUZZ_TARGET(negotiation) {
  QelClientNegotiator negotiator(server_peer::kModulusHex, [] { return std::string(kExponent); });
  const std::optional<Answer> answer = ReadAnswer(input.substr(0, orbalux_fuzz::SocketFeed::kMaxBytes));
  const std::optional<std::string> key = answer && IsTime(*answer) ? AgreedKey(*answer) : std::nullopt;
  const orbalux_fuzz::SocketFeed feed(input);
  std::unique_ptr<QmSocket> channel;
  const bool accepted = Accepts([&] { channel = negotiator.GetNewSocket(feed.Reader(), false); });
  Check(accepted == key.has_value(), accepted ? "the client took a bad answer" : "the client refused a good answer");
  if (!accepted) {
    return;
  }
  const std::string publicKey = server_peer::PublicKeyText(server_peer::kModulusHex, kExponent);
  const std::string agreement = server_peer::LittleEndian(0) +
                                server_peer::LittleEndian(static_cast<uint32_t>(publicKey.size() + 1)) + publicKey +
                                std::string(1, '\0');
  CheckChannel(*channel, feed, agreement, *key);

  // The next connection presents the ticket, and the server takes it; ticket 0 is none, and the key is agreed
  // again.
  const bool ticket = answer->ticketAndTime.compare(0, 4, server_peer::LittleEndian(0)) != 0;
  const orbalux_fuzz::SocketFeed again(ticket ? server_peer::LittleEndian(0) : std::string(input));
  const std::unique_ptr<QmSocket> reused = negotiator.GetNewSocket(again.Reader(), false);
  CheckChannel(*reused, again, ticket ? answer->ticketAndTime : agreement, *key);
}
