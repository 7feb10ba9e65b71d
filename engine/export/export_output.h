// The data file of an export while it is written: either plain bytes through a 64,000-byte buffer, or a gzip stream
// (zlib's deflate at its default level, the gzip header and trailer around it), compressed block by block on a
// thread of its own while the next block is formed. Either way the bytes go to a stream that the caller owns (the
// new file beside the export's target, export_frame.h) and that nothing else touches until Close, so every end of
// line reaches the file unchanged.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

class QmIOInterface;

class TExportOutput {
 public:
  static constexpr size_t kBufferSize = 64000;

  TExportOutput(QmIOInterface& stream, bool gzip);
  TExportOutput(const TExportOutput&) = delete;
  TExportOutput& operator=(const TExportOutput&) = delete;
  ~TExportOutput();

  bool IsGZip() const noexcept { return deflater_ != nullptr; }
  void Write(std::string_view text) {
    if (text.size() <= buffer_.size() - used_) {
      text.copy(buffer_.data() + used_, text.size());
      used_ += text.size();
    } else {
      WriteLong(text);
    }
  }
  // Writes what is still buffered and, for gzip, the rest of the compressed stream and its trailer. Nothing may be
  // written afterwards.
  void Close();

 private:
  class Deflater;

  void WriteLong(std::string_view text);
  // Passes the buffered bytes on to the stream (compressed for gzip) and empties the buffer.
  void Drain();

  QmIOInterface& stream_;
  std::unique_ptr<Deflater> deflater_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

// Writes the text's bytes (without a terminator) to the data file. A compressed write that fails raises "Error
// writing to GZip File".
inline void WriteString(TExportOutput& output, std::string_view text) {
  output.Write(text);
}
