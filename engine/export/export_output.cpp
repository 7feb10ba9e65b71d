#include "engine/export/export_output.h"

#include <zlib.h>

#include <algorithm>

#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClassName = "TExportOutput";
constexpr const char* kGZipError = "Error writing to GZip File";
// Window bits 15 with 16 added: deflate writes the gzip header and trailer (as gzopen's "wb" does).
constexpr int kGZipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

// One deflate stream at zlib's default level; its compressed bytes go to the stream in blocks.
class TExportOutput::Deflater {
 public:
  Deflater() : packed_(TExportOutput::kBufferSize) {
    if (deflateInit2(&zip_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGZipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      QmException::Throw(kGZipError, kClassName);
    }
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() { deflateEnd(&zip_); }

  // Compresses the bytes; with finish, also ends the stream.
  void Pass(const char* bytes, size_t count, bool finish, QmIOInterface& stream) {
    zip_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    zip_.avail_in = static_cast<uInt>(count);
    const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      zip_.next_out = reinterpret_cast<Bytef*>(packed_.data());
      zip_.avail_out = static_cast<uInt>(packed_.size());
      result = deflate(&zip_, flush);
      if (result == Z_STREAM_ERROR) {
        QmException::Throw(kGZipError, kClassName);
      }
      const size_t made = packed_.size() - zip_.avail_out;
      if (made > 0) {
        stream.Write(packed_.data(), static_cast<uint32_t>(made));
      }
    } while (zip_.avail_out == 0 || (finish && result != Z_STREAM_END));
  }

 private:
  z_stream zip_{};
  std::vector<char> packed_;
};

TExportOutput::TExportOutput(QmIOInterface& stream, bool gzip) try
    : stream_(stream), deflater_(gzip ? std::make_unique<Deflater>() : nullptr), buffer_(kBufferSize) {}
QM_TRAIL("Constructor", kClassName)

TExportOutput::~TExportOutput() = default;

void TExportOutput::WriteLong(std::string_view text) try {
  if (buffer_.empty()) {
    QmException::Throw("The data file is already closed", kClassName);
  }
  while (!text.empty()) {
    if (used_ == buffer_.size()) {
      Drain();
    }
    const size_t count = std::min(text.size(), buffer_.size() - used_);
    text.copy(buffer_.data() + used_, count);
    used_ += count;
    text.remove_prefix(count);
  }
}
QM_TRAIL("WriteString()", kClassName)

void TExportOutput::Drain() {
  if (deflater_ != nullptr) {
    deflater_->Pass(buffer_.data(), used_, false, stream_);
  } else if (used_ > 0) {
    stream_.Write(buffer_.data(), static_cast<uint32_t>(used_));
  }
  used_ = 0;
}

void TExportOutput::Close() try {
  if (deflater_ != nullptr) {
    deflater_->Pass(buffer_.data(), used_, true, stream_);
    used_ = 0;
  } else {
    Drain();
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
}
QM_TRAIL("Close()", kClassName)
