#include "fuzz/fuzz_target.h"

#include <stdlib.h>

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "library/startup/qm_library.h"

namespace orbalux_fuzz {

namespace {

// A broken promise; it is never a QmException, so that Accepts cannot take it for a refusal.
class Fault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::map<std::string, Entry>& Registry() {
  static std::map<std::string, Entry> registry;
  return registry;
}

std::map<std::string, Mutator>& Mutators() {
  static std::map<std::string, Mutator> mutators;
  return mutators;
}

// The process's own folder under $TMPDIR (or /tmp), removed with everything in it when the process ends.
class ProcessFolder {
 public:
  ProcessFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orbalux-fuzz-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    root_ = buffer.data();
    scratch_ = root_ / "scratch";
    fixed_ = root_ / "fixed";
    std::filesystem::create_directory(scratch_);
    std::filesystem::create_directory(fixed_);
  }
  ProcessFolder(const ProcessFolder&) = delete;
  ProcessFolder& operator=(const ProcessFolder&) = delete;
  ~ProcessFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  const std::filesystem::path& Scratch() const { return scratch_; }
  const std::filesystem::path& Fixed() const { return fixed_; }

 private:
  std::filesystem::path root_;
  std::filesystem::path scratch_;
  std::filesystem::path fixed_;
};

const ProcessFolder& Folders() {
  static const ProcessFolder folders;
  return folders;
}

std::string Describe(const QmException& error) {
  return std::string(error.GetErrorMessage()) + " (" + error.GetClassName() + ")\n" + error.GetCallpath();
}

}  // namespace

const std::map<std::string, Entry>& Targets() {
  return Registry();
}

Registration::Registration(const char* name, Entry entry) {
  Registry().emplace(name, entry);
}

Mutator MutatorOf(const std::string& name) {
  const auto found = Mutators().find(name);
  return found != Mutators().end() ? found->second : nullptr;
}

MutatorRegistration::MutatorRegistration(const char* name, Mutator mutator) {
  Mutators().emplace(name, mutator);
}

void Initialize() {
  static const bool started = [] {
    QmInitializeLibrary();
    Folders();
    return true;
  }();
  static_cast<void>(started);
}

std::string RunInput(Entry entry, std::string_view input) {
  for (const auto& item : std::filesystem::directory_iterator(ScratchFolder())) {
    std::filesystem::remove_all(item.path());
  }
  try {
    entry(input);
    return "";
  } catch (const Fault& fault) {
    return fault.what();
  } catch (const QmException& error) {
    return "a library exception after the input was accepted: " + Describe(error);
  } catch (const std::exception& error) {
    return std::string("an exception that is not the library's: ") + error.what();
  } catch (...) {
    return "an exception of an unknown type";
  }
}

const std::filesystem::path& ScratchFolder() {
  return Folders().Scratch();
}

const std::filesystem::path& FixedFolder() {
  return Folders().Fixed();
}

void Fail(const std::string& what) {
  throw Fault(what);
}

uint32_t LittleEndianAt(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) {
    value |= uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return value;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail("cannot read " + path.string());
  }
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    Fail("cannot write " + path.string());
  }
}

std::string ReadFixture(const char* relativePath) {
  return ReadFile(std::filesystem::path(ORBALUX_FIXTURES) / relativePath);
}

}  // namespace orbalux_fuzz
