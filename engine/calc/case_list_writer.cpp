/*
 * Builds the new file in one forward pass: signature and version, session, structure, then the
 * records, read through a second stream on the listing's path from its record offset. An exception
 * on the way, cancelling included, skips Prepare, and Commit stays a separate call.
 */
#include "engine/calc/case_list_writer.h"

#include <vector>

#include "engine/calc/case_list_header.h"
#include "engine/session/session.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_progress.h"
#include "library/drivers/cbf_file.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClassName = "TCaseListWriter";

void CopyRecords(CBFFile& listing, QmIOInterface& target, QmProgressInterface& progress) {
  const QmString& path = listing.GetFullPath();
  const double size = QmIOInterface::GetFileSizeByName(path.GetCString());
  QmIO source(path.GetCString(), QM_IO_READ);
  source.Seek64Absolute(listing.GetOffset());
  std::vector<char> piece(TCaseListWriter::kCopyPiece);
  double total = 0;
  for (uint32_t got; (got = source.Read(piece.data(), TCaseListWriter::kCopyPiece, false)) > 0;) {
    target.Write(piece.data(), got);
    total += got;
    if (!progress.SetPercentComplete(static_cast<int16_t>(total / size * 100))) {
      throw QmOperationCanceled("Operation Canceled", kClassName);
    }
  }
  // The loop counts only bytes from the offset on, so it can end short of 100: a file of 100000
  // bytes with records from 4000, read in full pieces, reports 32, 65 and 96.
  progress.SetPercentComplete(100);
}

}  // namespace

TCaseListWriter::TCaseListWriter(const char* target) : replacement_(target) {}

void TCaseListWriter::Write(CBFFile& listing, const TSession& session, QmProgressInterface& progress) try {
  QmIO& target = replacement_.GetStream();
  target.Write(kCaseListSignature, sizeof kCaseListSignature);
  target.WriteShort(kCaseListVersion);
  session.Write(target);
  QmIniFile descriptor;
  // The descriptor must be filled before WriteBinary sends it to the target.
  listing.WriteStructure(&descriptor, nullptr);
  descriptor.WriteBinary(target);
  CopyRecords(listing, target, progress);
  replacement_.Prepare();
}
QM_TRAIL("Write()", kClassName)

void TCaseListWriter::Commit() try { replacement_.Commit(); }
QM_TRAIL("Commit()", kClassName)
