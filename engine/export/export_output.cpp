#include "engine/export/export_output.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "library/core/qm_exception.h"
#include "library/io/qm_io_interface.h"

namespace {

constexpr const char* kClassName = "TExportOutput";
constexpr const char* kGZipError = "Error writing to GZip File";
// Window bits 15 with 16 added: deflate writes the gzip header and trailer (as gzopen's "wb" does).
constexpr int kGZipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;

}  // namespace

// One deflate stream at zlib's default level, run on a thread of its own so that the next block's fields are
// formed while the last block is compressed: the writer hands full blocks over one at a time (waiting while the
// thread is still busy with the one before), and the thread passes each through deflate and writes the compressed
// bytes to the stream, which nothing else touches meanwhile. A failure of the thread reaches the writer at its next
// hand-over or at the end. Three blocks go round: the writer's, the one handed over, and the one being compressed.
class TExportOutput::Deflater {
 public:
  explicit Deflater(QmIOInterface& stream)
      : pending_(TExportOutput::kBufferSize), packed_(TExportOutput::kBufferSize), stream_(stream) {
    if (deflateInit2(&zip_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGZipWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
      QmException::Throw(kGZipError, kClassName);
    }
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      deflateEnd(&zip_);
      throw;
    }
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Stops the thread, dropping a block not yet compressed.
  ~Deflater() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
      thread_.join();
    }
    deflateEnd(&zip_);
  }

  // Takes the first `used` bytes of the block; the caller gets an empty block of the same size back.
  void Hand(std::vector<char>& block, size_t used, bool finish) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !handed_ || failure_ != nullptr; });
    if (failure_ != nullptr) {
      std::rethrow_exception(failure_);
    }
    block.swap(pending_);
    pendingSize_ = used;
    finishing_ = finish;
    handed_ = true;
    lock.unlock();
    changed_.notify_all();
  }

  // Hands over the last bytes, ends the stream and waits until it is written.
  void Finish(std::vector<char>& block, size_t used) {
    Hand(block, used, true);
    thread_.join();
    if (failure_ != nullptr) {
      std::rethrow_exception(failure_);
    }
  }

 private:
  void Run() {
    std::vector<char> work(TExportOutput::kBufferSize);
    for (;;) {
      size_t size = 0;
      bool finish = false;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return handed_ || stopping_; });
        if (!handed_) {
          return;
        }
        work.swap(pending_);
        size = pendingSize_;
        finish = finishing_;
        handed_ = false;
      }
      changed_.notify_all();
      try {
        Pass(work.data(), size, finish);
      } catch (...) {
        {
          const std::lock_guard<std::mutex> lock(mutex_);
          failure_ = std::current_exception();
        }
        changed_.notify_all();
        return;
      }
      if (finish) {
        return;
      }
    }
  }

  // Compresses the bytes; with finish, also ends the stream.
  void Pass(const char* bytes, size_t count, bool finish) {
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
        stream_.Write(packed_.data(), static_cast<uint32_t>(made));
      }
    } while (zip_.avail_out == 0 || (finish && result != Z_STREAM_END));
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // The block handed over and not yet taken by the thread.
  std::vector<char> pending_;
  size_t pendingSize_ = 0;
  bool handed_ = false;
  bool finishing_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
  z_stream zip_{};
  std::vector<char> packed_;
  QmIOInterface& stream_;
  std::thread thread_;
};

TExportOutput::TExportOutput(QmIOInterface& stream, bool gzip) try
    : stream_(stream), deflater_(gzip ? std::make_unique<Deflater>(stream) : nullptr), buffer_(kBufferSize) {}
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
    deflater_->Hand(buffer_, used_, false);
  } else if (used_ > 0) {
    stream_.Write(buffer_.data(), static_cast<uint32_t>(used_));
  }
  used_ = 0;
}

void TExportOutput::Close() try {
  if (deflater_ != nullptr) {
    deflater_->Finish(buffer_, used_);
    used_ = 0;
  } else {
    Drain();
  }
  buffer_.clear();
  buffer_.shrink_to_fit();
}
QM_TRAIL("Close()", kClassName)
