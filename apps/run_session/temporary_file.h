// A file name whose file is removed when the object goes, whatever happened to the file meanwhile.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace run_session {

class TemporaryFile {
 public:
  // A new, empty file under a unique name in the process's private temporary folder (temporary_files.h), which
  // only its user may enter, so that the files a calculation derives from the name are safe as well.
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
