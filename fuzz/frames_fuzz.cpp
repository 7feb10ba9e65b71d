// The enciphered frames of the server channel. The input is the plaintext of the frames a peer sends (filled with
// zeros to whole blocks), enciphered under a fixed key by the test peer's own cipher. Read through reads of varying
// sizes, the channel delivers exactly the payload that the frames carry by their layout up to the first malformed
// or cut frame, and refuses only a read that the rest of that payload cannot fill. What it delivered, written by the
// channel's writer, deciphers into well-formed frames that carry it again, and nothing else.
#include <string>

#include "engine/crypto/qel_cryptor.h"
#include "fuzz/frame_layout.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/socket_feed.h"
#include "library/net/qm_encrypted_socket.h"
#include "tests/support/peer_crypto.h"

namespace {

using orbalux_fuzz::Check;

constexpr char kKey[] = "0123456789abcdef";
constexpr size_t kKeyLength = 16;

// The bytes the channel delivers, read by reads of 1 to 293 bytes in a fixed pattern, until it refuses one; the
// size of the refused read in refused.
std::string Delivered(int socket, uint32_t& refused) {
  const QelCryptor cryptor(kKey, kKeyLength);
  QmEncryptedSocket channel(cryptor, socket, false, -1, false);
  std::string delivered;
  char buffer[300];
  for (uint32_t count = 1;; count = count * 7 % 293 + 1) {
    if (!orbalux_fuzz::Accepts([&] { channel.Read(buffer, count, count % 2 == 0); })) {
      refused = count;
      return delivered;
    }
    delivered.append(buffer, count);
  }
}

// Writes the payload through the channel's writer and checks the frames it makes.
void CheckWritten(const std::string& payload) {
  const orbalux_fuzz::SocketFeed feed("");
  {
    const QelCryptor cryptor(kKey, kKeyLength);
    QmEncryptedSocket channel(cryptor, feed.Reader(), false, -1, false);
    channel.Write(payload.data(), static_cast<uint32_t>(payload.size()));
  }
  const std::string cipher = feed.Received();
  Check(cipher.size() % server_peer::kBlock == 0, "the channel wrote a part of a block");
  const std::string plain = server_peer::PeerCipher(std::string_view(kKey, kKeyLength)).Decipher(cipher);
  const orbalux_fuzz::FramedPayload frames = orbalux_fuzz::ReadFrames(plain);
  Check(frames.framedBytes == plain.size(), "the channel wrote a malformed frame");
  Check(frames.payload == payload, "the frames the channel wrote carry other bytes");
}

}  // namespace

ORBALUX_FUZZ_TARGET(frames) {
  std::string plain(input.substr(0, orbalux_fuzz::SocketFeed::kMaxBytes));
  plain.resize((plain.size() + server_peer::kBlock - 1) / server_peer::kBlock * server_peer::kBlock, '\0');
  const orbalux_fuzz::FramedPayload expected = orbalux_fuzz::ReadFrames(plain);
  const orbalux_fuzz::SocketFeed feed(server_peer::PeerCipher(std::string_view(kKey, kKeyLength)).Encipher(plain));
  uint32_t refused = 0;
  const std::string delivered = Delivered(feed.Reader(), refused);
  Check(expected.payload.compare(0, delivered.size(), delivered) == 0, "the channel delivered other bytes");
  Check(delivered.size() + refused > expected.payload.size(), "the channel refused a read that its frames fill");
  CheckWritten(delivered);
}
