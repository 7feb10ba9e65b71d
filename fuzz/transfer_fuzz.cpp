// A file a server sends on an open request, received as the layout says (transfer_layout.h), with 1 GiB of free disk
// space. A refused transfer leaves no file behind.
#include <cstdint>
#include <filesystem>
#include <string>

#include "client/server/pc_sock.h"
#include "client/server/server_comm.h"
#include "fuzz/catalog_profile.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/loopback_server.h"
#include "fuzz/transfer_layout.h"

namespace {

using orbalux_fuzz::Check;

}  // namespace

ORBALUX_FUZZ_TARGET(transfer) {
  const orbalux_fuzz::CatalogProfile profile;
  orbalux_fuzz::SetClientFreeSpace(orbalux_fuzz::kTransferFreeSpace);

  const std::string bytes(input.substr(0, 64 * 1024));
  orbalux_fuzz::TransferOutcome outcome;
  QmString name("unchanged");
  outcome.answer = orbalux_fuzz::ExchangeWithServer(bytes, [&](PCSock& client) {
    ServCommNullProgress progress;
    ServerComm server;
    outcome.accepted = orbalux_fuzz::Accepts([&] { server.ReceiveFile(client, name, progress, true); });
  });
  const orbalux_fuzz::TransferOutcome expected =
      orbalux_fuzz::ExpectedTransfer(bytes, orbalux_fuzz::kTransferFreeSpace, orbalux_fuzz::ScratchFolder());
  Check(outcome.accepted == expected.accepted, "the transfer is accepted other than its layout says");
  Check(outcome.answer == expected.answer, "the client answers other than its layout says");
  if (expected.file) {
    Check(orbalux_fuzz::ReadFile(name.GetCString()) == *expected.file, "the received file holds other bytes");
    std::filesystem::remove(name.GetCString());
  } else {
    Check(name == "unchanged", "a transfer without a file changes the name");
  }
  Check(std::filesystem::is_empty(profile.Temp()), "a transfer leaves a file behind");
}
