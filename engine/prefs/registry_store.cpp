#include "engine/prefs/registry_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>

#include "engine/prefs/user_folders.h"
#include "library/core/qm_exception.h"
#include "library/core/qm_string.h"
#include "library/io/qm_file_error.h"
#include "library/io/qm_ini_file.h"
#include "library/io/qm_io.h"

namespace {

constexpr const char* kClass = "TRegistryStore";
constexpr const char* kIntegerKind = "dword:";
constexpr const char* kTextKind = "sz:";
constexpr const char* kBytesKind = "hex:";
constexpr const char* kHexDigits = "0123456789abcdef";

bool IsBlank(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 1 && byte <= 32;
}

bool HasLineBreak(const char* text) noexcept {
  return std::strpbrk(text, "\r\n") != nullptr;
}

// The section that holds the key's values; a key is a non-empty text on one line.
std::string SectionName(const char* key) {
  if (key == nullptr || *key == '\0' || HasLineBreak(key)) {
    QmException::ThrowFormatted("\"%s\" is not a key of the preference store.", kClass, key != nullptr ? key : "");
  }
  return std::string("[") + key + "]";
}

// A value name must come back from the ini text as it went in.
void CheckValueName(const char* name) {
  const size_t length = name != nullptr ? std::strlen(name) : 0;
  if (length == 0 || IsBlank(name[0]) || IsBlank(name[length - 1]) || name[0] == '[' || name[0] == ';' ||
      std::strchr(name, '=') != nullptr || HasLineBreak(name)) {
    QmException::ThrowFormatted(
        "\"%s\" is not a value name of the preference store: a name must not be empty, begin with \"[\" or \";\", "
        "hold \"=\" or a line break, or begin or end with a blank.",
        kClass, name != nullptr ? name : "");
  }
}

// The text after the kind's prefix, or nothing when the stored value is of another kind.
std::optional<std::string> Unprefixed(const std::optional<std::string>& stored, const char* kind) {
  const size_t length = std::strlen(kind);
  if (!stored || stored->compare(0, length, kind) != 0) {
    return std::nullopt;
  }
  return stored->substr(length);
}

int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// A line of a value and the section that holds it.
struct ValueLine {
  QmIniSection* section = nullptr;
  QmIniLine* line = nullptr;
};

// The first line of the name in the sections of the key, in the order of the file, or nothing.
std::optional<ValueLine> FindValue(QmIniFile& document, const std::string& section, const char* name) {
  for (int32_t index = document.GetSectionIndex(section.c_str(), 0, false); index >= 0;
       index = document.GetSectionIndex(section.c_str(), index + 1, false)) {
    QmIniSection& values = *document.GetSection(index);
    const int32_t line = values.FindKey(name);
    if (line >= 0) {
      return ValueLine{&values, &values.GetLine(line)};
    }
  }
  return std::nullopt;
}

// Refuses to write a document whose file holds a line that the write would drop.
void CheckKeptWhole(QmIniFile& document) {
  const std::optional<QmIniFile::OutsideLine> outside = document.FindLineOutsideSections();
  if (outside) {
    QmException::ThrowFormatted(
        "line %lld \"%s\" belongs to no key, and a change would lose it: mend the line or remove it.", kClass,
        static_cast<long long>(outside->number), outside->text.c_str());
  }
}

std::string HexOf(const unsigned char* bytes, size_t count) {
  std::string hex;
  hex.reserve(2 * count);
  for (size_t i = 0; i < count; ++i) {
    hex += kHexDigits[bytes[i] >> 4];
    hex += kHexDigits[bytes[i] & 0x0F];
  }
  return hex;
}

// Creates the file with mode 0600 when it is missing; raises when the name is taken by anything but a regular file
// (a FIFO would block every later open). A link to a regular file is followed, as the atomic replace follows it.
void CreatePrivateFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd == -1) {
    QmThrowFileSystemError(kClass, name.c_str(), "Cannot create \"%s\" -- ", name.c_str());
  }
  struct stat status {};
  const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  ::close(fd);
  if (!regular) {
    QmThrowFileError(kClass, name.c_str(), "\"%s\" is not a regular file.", name.c_str());
  }
}

// Runs action; a failure leaves with the store's file named in front of its message and the method's trail line.
template <class Action>
auto NamingFile(const std::string& fileName, const char* method, Action&& action) -> decltype(action()) {
  const std::string prefix = "Preference store \"" + fileName + "\": ";
  try {
    return action();
  } catch (QmException& error) {
    error.AddErrorMessage(prefix.c_str(), true);
    error.AddCallpath(method, kClass);
    throw;
  } catch (const std::exception& cause) {
    QmException error(cause, method, kClass);
    error.AddErrorMessage(prefix.c_str(), true);
    throw error;
  }
}

}  // namespace

TRegistryStore::TRegistryStore() try {
  const std::string config = UserConfigFolder();
  if (config.empty()) {
    QmException::Throw("The folder of the preferences is not known: neither XDG_CONFIG_HOME nor HOME names one.",
                       kClass);
  }
  folder_ = config + "/orbalux";
  fileName_ = folder_ + "/registry.ini";
}
QM_TRAIL("Constructor", kClass)

std::optional<std::string> TRegistryStore::ReadValue(const char* method, const char* key, const char* name) const {
  return NamingFile(fileName_, method, [&]() -> std::optional<std::string> {
    const std::string section = SectionName(key);
    CheckValueName(name);
    struct stat status {};
    if (::stat(fileName_.c_str(), &status) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        return std::nullopt;
      }
      QmThrowFileSystemError(kClass, fileName_.c_str(), "Cannot read \"%s\" -- ", fileName_.c_str());
    }
    if (!S_ISREG(status.st_mode)) {
      QmThrowFileError(kClass, fileName_.c_str(), "\"%s\" is not a regular file.", fileName_.c_str());
    }
    QmIniFile document(fileName_.c_str(), true, false, QM_IO_READ);
    const std::optional<ValueLine> found = FindValue(document, section, name);
    return found ? std::optional<std::string>(found->line->GetValue()) : std::nullopt;
  });
}

std::optional<int32_t> TRegistryStore::GetInteger(const char* key, const char* name) const {
  const std::optional<std::string> hex = Unprefixed(ReadValue("GetInteger()", key, name), kIntegerKind);
  if (!hex || hex->empty() || hex->size() > 8) {
    return std::nullopt;
  }
  uint32_t value = 0;
  const char* end = hex->data() + hex->size();
  const std::from_chars_result parsed = std::from_chars(hex->data(), end, value, 16);
  if (parsed.ec != std::errc() || parsed.ptr != end) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::optional<std::string> TRegistryStore::GetText(const char* key, const char* name) const {
  return Unprefixed(ReadValue("GetText()", key, name), kTextKind);
}

std::optional<std::string> TRegistryStore::GetBytes(const char* key, const char* name) const {
  const std::optional<std::string> hex = Unprefixed(ReadValue("GetBytes()", key, name), kBytesKind);
  if (!hex || hex->size() % 2 != 0) {
    return std::nullopt;
  }
  std::string bytes(hex->size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    const int high = HexDigitValue((*hex)[2 * i]);
    const int low = HexDigitValue((*hex)[2 * i + 1]);
    if (high < 0 || low < 0) {
      return std::nullopt;
    }
    bytes[i] = static_cast<char>(high * 16 + low);
  }
  return bytes;
}

void TRegistryStore::MakeFolder() const {
  for (size_t slash = folder_.find('/', 1);; slash = folder_.find('/', slash + 1)) {
    const std::string folder = folder_.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      QmThrowFileSystemError(kClass, folder.c_str(), "Cannot create the folder \"%s\" -- ", folder.c_str());
    }
    if (slash == std::string::npos) {
      return;
    }
  }
}

void TRegistryStore::Change(const char* method, const std::function<bool(QmIniFile& document)>& edit) const {
  NamingFile(fileName_, method, [&]() {
    MakeFolder();
    const std::string lockName = fileName_ + ".lock";
    CreatePrivateFile(lockName);
    QmIO lock(lockName.c_str(), QM_IO_READ | QM_IO_WRITE);
    lock.Lock(QM_WRITE_LOCK, 0, 0);
    CreatePrivateFile(fileName_);
    QmIniFile document(fileName_.c_str(), true, false, QM_IO_READ);
    if (edit(document)) {
      CheckKeptWhole(document);
      document.Write(false, QM_IO_READ);
    }
  });
}

void TRegistryStore::StoreValue(const char* method, const char* key, const char* name, const std::string& value) const {
  Change(method, [&](QmIniFile& document) {
    const std::string section = SectionName(key);
    CheckValueName(name);
    const std::optional<ValueLine> found = FindValue(document, section, name);
    if (found && value == found->line->GetValue()) {
      return false;
    }
    // A new value goes into the key's first section.
    QmIniSection& values = found ? *found->section : *document.GetSection(section.c_str());
    values.SetString(name, value.c_str());
    return true;
  });
}

void TRegistryStore::SetInteger(const char* key, const char* name, int32_t value) const {
  const auto bits = static_cast<uint32_t>(value);
  std::string hex(8, '0');
  for (int i = 7, shift = 0; i >= 0; --i, shift += 4) {
    hex[i] = kHexDigits[(bits >> shift) & 0x0F];
  }
  StoreValue("SetInteger()", key, name, kIntegerKind + hex);
}

void TRegistryStore::SetText(const char* key, const char* name, const char* text) const {
  StoreValue("SetText()", key, name, std::string(kTextKind) + (text != nullptr ? text : ""));
}

void TRegistryStore::SetBytes(const char* key, const char* name, const void* bytes, size_t count) const {
  StoreValue("SetBytes()", key, name, kBytesKind + HexOf(static_cast<const unsigned char*>(bytes), count));
}

void TRegistryStore::DeleteValue(const char* key, const char* name) const {
  Change("DeleteValue()", [&](QmIniFile& document) {
    const std::string section = SectionName(key);
    CheckValueName(name);
    bool changed = false;
    // A hand-edited file may hold a name twice; the value is gone only when every line of it is.
    while (const std::optional<ValueLine> found = FindValue(document, section, name)) {
      found->section->SetString(name, "");
      changed = true;
    }
    return changed;
  });
}

void TRegistryStore::DeleteKey(const char* key) const {
  Change("DeleteKey()", [&](QmIniFile& document) {
    const std::string section = SectionName(key);
    bool changed = false;
    while (document.GetSectionIndex(section.c_str(), 0, false) >= 0) {
      document.DeleteSection(section.c_str());
      changed = true;
    }
    return changed;
  });
}

bool TRegistryStore::CanWrite() const noexcept {
  try {
    MakeFolder();
    CreatePrivateFile(fileName_ + ".lock");
    QmString probe;
    QmIOInterface::GetTempFileName(probe, folder_.c_str(), "registry.ini.");
    QmIOInterface::Delete(probe);
    return true;
  } catch (...) {
    return false;
  }
}
