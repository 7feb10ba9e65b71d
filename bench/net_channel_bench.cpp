// The server channel on loopback. Throughput: 256 MB through QmEncryptedSocket (Blowfish frames) beside the same
// bytes through a plain QmSocket, and beside the cipher alone over 256 MB in memory. Set-up: a connection negotiated
// by key agreement beside one that reuses the held ticket, both against the in-process test server peer and each
// ending with one round trip through the channel. A job's result: a gzip file that expands to 100 MB, received from
// the peer on a request and expanded into the job's output file (ServerComm::ReceiveFile and UncompressFile),
// beside the same compressed bytes through QmEncryptedSocket followed by zlib's inflate of them in memory.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_size.h"
#include "bench/scratch_folder.h"
#include "client/server/pc_sock.h"
#include "client/server/server_comm.h"
#include "engine/crypto/qel_client_negotiator.h"
#include "engine/crypto/qel_cryptor.h"
#include "library/core/qm_memory.h"
#include "library/net/qm_encrypted_socket.h"
#include "library/net/qm_socket.h"
#include "tests/support/peer_gzip.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/test_server_peer.h"

namespace {

const int64_t kVolume = int64_t{bench_size::Scaled(256, 1)} << 20;
constexpr uint32_t kPiece = 64 * 1024;
constexpr char kKey[] = "0123456789abcdef";

int ConnectTo(uint16_t port) {
  const int handle = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  if (handle == -1 || connect(handle, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::abort();
  }
  // As PCSock connects.
  const int noDelay = 1;
  setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
  return handle;
}

// A connected loopback pair: first the sending end, then the receiving end.
std::pair<int, int> LoopbackPair() {
  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("listen");
    std::abort();
  }
  const int sender = ConnectTo(ntohs(address.sin_port));
  const int receiver = accept(listener, nullptr, nullptr);
  close(listener);
  return {sender, receiver};
}

// Moves kVolume bytes from one stream to the other, the sender on a thread of its own.
template <class Stream, class... Arguments>
void Transfer(benchmark::State& state, Arguments&&... arguments) {
  const auto [sender, receiver] = LoopbackPair();
  {
    Stream out(arguments..., sender, false, -1, false);
    Stream in(arguments..., receiver, false, -1, false);
    std::vector<char> source(kPiece, 'x');
    std::vector<char> target(kPiece);
    for (auto _ : state) {
      std::thread sending([&] {
        for (int64_t done = 0; done < kVolume; done += kPiece) {
          out.Write(source.data(), kPiece);
        }
      });
      for (int64_t done = 0; done < kVolume; done += kPiece) {
        in.Read(target.data(), kPiece, true);
      }
      sending.join();
      benchmark::DoNotOptimize(target.data());
    }
  }
  close(sender);
  close(receiver);
  state.SetBytesProcessed(state.iterations() * kVolume);
}

void BM_PlainSocket(benchmark::State& state) {
  Transfer<QmSocket>(state);
}
BENCHMARK(BM_PlainSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncryptedSocket(benchmark::State& state) {
  const QelCryptor cryptor(kKey, 16);
  Transfer<QmEncryptedSocket>(state, cryptor);
}
BENCHMARK(BM_EncryptedSocket)->Unit(benchmark::kMillisecond)->UseRealTime();

// The cipher alone: 256 MB enciphered in memory, as one side of the encrypted transfer does on its thread.
void BM_CipherOnly(benchmark::State& state) {
  QelCryptor cryptor(kKey, 16);
  QmResizableChunk plain(kPiece, 'x');
  QmResizableChunk cipher(kPiece);
  for (auto _ : state) {
    for (int64_t done = 0; done < kVolume; done += kPiece) {
      cryptor.EncryptBlocks(plain, cipher, kPiece / 8, 0, 0);
    }
    benchmark::DoNotOptimize(cipher.GetData());
  }
  state.SetBytesProcessed(state.iterations() * kVolume);
}
BENCHMARK(BM_CipherOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connection, negotiation and one round trip; fresh: a new negotiator each time, so every set-up agrees a key.
void SetUp(benchmark::State& state, bool fresh) {
  server_peer::TestServerPeer peer;
  QelClientNegotiator held;
  for (auto _ : state) {
    peer.Expect([](server_peer::PeerConnection& connection) {
      connection.Negotiate();
      connection.WriteInt(connection.ReadInt());
    });
    const std::unique_ptr<QmSocketNegotiator> negotiator = fresh ? held.Clone() : nullptr;
    const int handle = ConnectTo(peer.Port());
    {
      std::unique_ptr<QmSocket> stream = (fresh ? *negotiator : held).GetNewSocket(handle, false);
      stream->WriteLong(1);
      benchmark::DoNotOptimize(stream->ReadLong());
    }
    close(handle);
  }
}

void BM_SetUpByKeyAgreement(benchmark::State& state) {
  SetUp(state, true);
}
BENCHMARK(BM_SetUpByKeyAgreement)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Iterations(bench_size::Iterations(300));

void BM_SetUpByTicket(benchmark::State& state) {
  SetUp(state, false);
}
BENCHMARK(BM_SetUpByTicket)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(bench_size::Iterations(300));

// The job's result: 100 MB of a matrix's cells (doubles of rates with two decimals, and counts), compressed once.
const size_t kResultVolume = static_cast<size_t>(bench_size::Scaled(100, 1)) << 20;

const std::string& CompressedResult() {
  static const std::string compressed = [] {
    std::mt19937_64 random(20250101);
    std::uniform_int_distribution<int> rate(0, 99999);
    std::uniform_int_distribution<int> count(0, 5000);
    std::string cells(kResultVolume, '\0');
    for (size_t at = 0; at + 16 <= cells.size(); at += 16) {
      const double values[2] = {rate(random) / 100.0, static_cast<double>(count(random))};
      std::memcpy(cells.data() + at, values, sizeof values);
    }
    return server_peer::GzipOf(cells);
  }();
  return compressed;
}

void BM_ReceiveAndExpandResult(benchmark::State& state) {
  // The received files lie in a folder of the run's own, and no preference of the user's is read.
  const std::string folder = bench_scratch::MakeFolder("result");
  const test_support::ScopedEnvironment temporary("TMPDIR", folder.c_str());
  const test_support::ScopedEnvironment config("XDG_CONFIG_HOME", folder.c_str());
  const std::string& compressed = CompressedResult();
  server_peer::TestServerPeer peer;
  ServerComm server(("obp://127.0.0.1:" + std::to_string(peer.Port())).c_str());
  server.SetUserName("ann");
  server.SetPassword("pw");
  ServCommNullProgress progress;
  for (auto _ : state) {
    peer.Expect([&compressed](server_peer::PeerConnection& connection) {
      connection.AcceptRequest();
      connection.WriteStatus(0);
      connection.SendFile(compressed, static_cast<int32_t>(kResultVolume));
    });
    PCSock socket;
    server.OpenRequest(socket, 14);
    socket.ReadStatus();
    QmString output;
    server.ReceiveFile(socket, output, progress, true);
    state.PauseTiming();
    if (std::filesystem::file_size(output.GetCString()) != kResultVolume) {
      std::abort();
    }
    std::filesystem::remove(output.GetCString());
    state.ResumeTiming();
  }
  peer.Stop();
  std::filesystem::remove_all(folder);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kResultVolume));
  state.counters["compressed_MB"] = static_cast<double>(compressed.size()) / (1 << 20);
}
BENCHMARK(BM_ReceiveAndExpandResult)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline: the compressed bytes through the enciphered stream, then inflated in memory.
void BM_EncryptedTransferAndInflate(benchmark::State& state) {
  const std::string& compressed = CompressedResult();
  const QelCryptor cryptor(kKey, 16);
  const auto [sender, receiver] = LoopbackPair();
  {
    QmEncryptedSocket out(cryptor, sender, false, -1, false);
    QmEncryptedSocket in(cryptor, receiver, false, -1, false);
    std::string received(compressed.size(), '\0');
    std::string expanded(kResultVolume, '\0');
    for (auto _ : state) {
      std::thread sending([&] {
        for (size_t done = 0; done < compressed.size(); done += kPiece) {
          out.Write(compressed.data() + done,
                    static_cast<uint32_t>(std::min<size_t>(kPiece, compressed.size() - done)));
        }
      });
      for (size_t done = 0; done < received.size(); done += kPiece) {
        in.Read(received.data() + done, static_cast<int32_t>(std::min<size_t>(kPiece, received.size() - done)), true);
      }
      sending.join();
      z_stream stream{};
      inflateInit2(&stream, 15 + 16);
      stream.next_in = reinterpret_cast<Bytef*>(received.data());
      stream.avail_in = static_cast<uInt>(received.size());
      stream.next_out = reinterpret_cast<Bytef*>(expanded.data());
      stream.avail_out = static_cast<uInt>(expanded.size());
      if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != kResultVolume) {
        std::abort();
      }
      inflateEnd(&stream);
      benchmark::DoNotOptimize(expanded.data());
    }
  }
  close(sender);
  close(receiver);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kResultVolume));
}
BENCHMARK(BM_EncryptedTransferAndInflate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
