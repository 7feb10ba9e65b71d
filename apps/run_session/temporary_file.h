// A file name whose file is removed when the object goes, whatever happened to the file meanwhile.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace run_session {

class TemporaryFile {
 public:
  // A unique name in the temporary folder ($TMPDIR, else /tmp), its file not yet made.
  TemporaryFile();
  // The given name.
  explicit TemporaryFile(std::string name) : name_(std::move(name)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    std::error_code ignored;
    std::filesystem::remove(name_, ignored);
  }

  const std::string& Name() const noexcept { return name_; }

 private:
  std::string name_;
};

}  // namespace run_session
