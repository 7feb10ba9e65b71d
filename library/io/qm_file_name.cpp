#include "library/io/qm_file_name.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/core/qm_ascii_case.h"

namespace {

constexpr const char* kClass = "QmFileName";

bool IsSeparator(char c) noexcept {
  return c == '\\' || c == '/';
}

// A drive letter with its colon, or a network path \\server\share: such paths come from Windows and are kept as
// written, since this system cannot resolve them.
bool IsWindowsStyle(const std::string& path) noexcept {
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    return true;
  }
  const char first = AsciiLower(path.empty() ? '\0' : path[0]);
  return path.size() >= 2 && first >= 'a' && first <= 'z' && path[1] == ':';
}

// The names of the entries of a folder ("" the current one); none when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(folder.empty() ? "." : folder.c_str()), &closedir);
  while (listing != nullptr) {
    const dirent* entry = readdir(listing.get());
    if (entry == nullptr) {
      break;
    }
    names.emplace_back(entry->d_name);
  }
  return names;
}

// The current folder; false (with errno set) when the system cannot tell it.
bool CurrentFolder(std::string& folder) {
  std::vector<char> buffer(1024);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      return false;
    }
    buffer.resize(buffer.size() * 2);
  }
  folder = buffer.data();
  return true;
}

// Folds "." and ".." and repeated separators of an absolute path written with "/", without looking at the disk.
std::string FoldDots(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string part = path.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) {
        parts.pop_back();
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string folded;
  for (const std::string& part : parts) {
    folded += '/';
    folded += part;
  }
  if (folded.empty() || path.back() == '/') {
    folded += '/';
  }
  return folded;
}

// The absolute form of a path; false (with errno set) when the current folder cannot be found.
bool MakeAbsolute(const std::string& path, std::string& absolute) {
  if (path.empty() || IsWindowsStyle(path)) {
    absolute = path;
    return true;
  }
  std::string posix = path;
  std::replace(posix.begin(), posix.end(), '\\', '/');
  if (posix[0] != '/') {
    std::string folder;
    if (!CurrentFolder(folder)) {
      return false;
    }
    posix = folder + "/" + posix;
  }
  absolute = FoldDots(posix);
  return true;
}

// The position of the last folder separator of either kind, or -1.
int32_t LastSeparator(const QmString& text) {
  return std::max(text.FindChar('\\', 0, true), text.FindChar('/', 0, true));
}

}  // namespace

QmFileName::QmFileName(const char* path) try {
  if (path != nullptr) {
    Set(path);
  }
}
QM_TRAIL("Constructor", kClass)

QmFileName::QmFileName(const QmFileName& other) try { Copy(other); }
QM_TRAIL("Copy Constructor", kClass)

QmFileName& QmFileName::operator=(const QmFileName& other) try {
  if (&other != this) {
    Copy(other);
  }
  return *this;
}
QM_TRAIL("Assignment operator", kClass)

void QmFileName::Copy(const QmFileName& other) try {
  SetDrive(other.drive_);
  SetDirectory(other.directory_);
  SetFileName(other.fileName_);
  SetExtension(other.extension_);
}
QM_TRAIL("Copy", "QmFilename")

bool QmFileName::operator==(const QmFileName& other) const noexcept {
  return drive_ == other.drive_ && directory_ == other.directory_ && fileName_ == other.fileName_ &&
         extension_ == other.extension_;
}

const QmString& QmFileName::GetFullPath() const {
  scratch_ = drive_;
  scratch_ << directory_ << fileName_ << extension_;
  return scratch_;
}

const QmString& QmFileName::GetCompleteFileName() const {
  scratch_ = fileName_;
  scratch_ << extension_;
  return scratch_;
}

const QmString& QmFileName::GetLocation() const {
  scratch_ = drive_;
  scratch_ << directory_;
  return scratch_;
}

void QmFileName::SetDrive(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("Null parameter", kClass);
  }
  drive_ = text;
  if (!drive_.IsEmpty() && !drive_.BeginsWith("\\\\") && !drive_.EndsWithChar(':')) {
    drive_.AppendChar(':');
  }
}
QM_TRAIL("SetDrive()", kClass)

void QmFileName::SetDirectory(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("Null parameter", kClass);
  }
  directory_ = text;
  if (directory_.IsEmpty() || IsSeparator(directory_.GetCharAt(directory_.GetLength() - 1))) {
    return;
  }
  // The separator the folder already uses; a bare folder name follows its drive's convention.
  const int32_t last = LastSeparator(directory_);
  const char separator = last >= 0 ? directory_.GetCharAt(last) : (drive_.IsEmpty() ? '/' : '\\');
  directory_.AppendChar(separator);
}
QM_TRAIL("SetDirectory()", kClass)

void QmFileName::SetFileName(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("Null parameter", kClass);
  }
  fileName_ = text;
}
QM_TRAIL("SetFileName()", kClass)

void QmFileName::SetExtension(const char* text) try {
  if (text == nullptr) {
    QmException::Throw("Null parameter", kClass);
  }
  extension_ = text;
  if (!extension_.IsEmpty() && !extension_.BeginsWith(".")) {
    extension_.Insert(".", 0);
  }
}
QM_TRAIL("SetExtension()", kClass)

void QmFileName::Set(const char* path) try {
  if (path == nullptr) {
    QmException::Throw("Null pointer", kClass);
  }
  QmString trimmed(path);
  trimmed.Deblank();
  std::string absolute;
  if (!MakeAbsolute(trimmed.GetCString(), absolute)) {
    QmException::ThrowWithSystemError("Could not get full path name -- ", false, kClass);
  }
  Parse(QmString(absolute.c_str()));
}
QM_TRAIL("Set()", kClass)

void QmFileName::Parse(QmString text) {
  // The extension: from the last dot on, unless a character there shows that the dot belongs to a folder.
  extension_.Clear();
  const int32_t dot = text.FindChar('.', 0, true);
  if (dot >= 0) {
    bool inFolderName = false;
    for (int32_t i = dot; i < text.GetLength(); ++i) {
      inFolderName = inFolderName || IsInvalidChar(text.GetCharAt(i));
    }
    if (!inFolderName) {
      extension_ = text.GetSubstring(dot, -1);
      text.Truncate(dot);
    }
  }
  // The file name: after the last separator, or after the last colon.
  int32_t cut = LastSeparator(text);
  if (cut < 0) {
    cut = text.FindChar(':', 0, true);
  }
  if (cut < 0) {
    fileName_ = text;
    text.Clear();
  } else {
    fileName_ = text.GetSubstring(cut + 1, -1);
    text.Truncate(cut + 1);
  }
  TakeDrive(text);
  SetDirectory(text);
}

void QmFileName::TakeDrive(QmString& text) {
  drive_.Clear();
  if (text.BeginsWith("\\\\")) {
    // \\server\share: the share's back-slash is looked for from the third character after the server's on.
    const int32_t server = text.FindChar('\\', 2);
    if (server <= 0 || server + 3 > text.GetLength()) {
      QmException::Throw("Invalid UNC name", kClass);
    }
    const int32_t share = text.FindChar('\\', server + 3);
    if (share <= 0) {
      QmException::Throw("Invalid UNC name", kClass);
    }
    drive_ = text.GetSubstring(0, share);
    text.Remove(0, share);
  } else if (text.FindChar(':') == 1) {
    drive_ = text.GetSubstring(0, 2);
    text.Remove(0, 2);
  }
}

void QmFileName::SetLocation(const char* path) try {
  if (path == nullptr) {
    QmException::Throw("Null pointer", kClass);
  }
  QmString text(path);
  text.Deblank();
  TakeDrive(text);
  SetDirectory(text);
}
QM_TRAIL("SetLocation()", kClass)

void QmFileName::ConvertToAbsolutePath() try {
  const std::string full(GetFullPath().GetCString());
  std::string absolute;
  if (!MakeAbsolute(full, absolute)) {
    QmException::ThrowFormattedWithSystemError("Could not convert \"%s\" into an absolute name -- ", false, kClass,
                                               full.c_str());
  }
  Set(absolute.c_str());
}
QM_TRAIL("ConvertToAbsolutePath()", kClass)

bool QmFileName::MatchExistingCase() try {
  std::vector<std::string> listed;
  return MatchExistingCaseIn([&listed](const std::string& folder) -> const std::vector<std::string>& {
    listed = FolderNames(folder);
    return listed;
  });
}
QM_TRAIL("MatchExistingCase()", kClass)

std::vector<bool> QmFileName::ExistMatchingCase(std::span<const QmFileName> names) try {
  std::map<std::string, std::vector<std::string>> listed;
  const auto list = [&listed](const std::string& folder) -> const std::vector<std::string>& {
    const auto [at, added] = listed.try_emplace(folder);
    if (added) {
      at->second = FolderNames(folder);
    }
    return at->second;
  };
  std::vector<bool> exist;
  for (QmFileName name : names) {
    exist.push_back(name.MatchExistingCaseIn(list));
  }
  return exist;
}
QM_TRAIL_STD("ExistMatchingCase()", kClass)

bool QmFileName::MatchExistingCaseIn(const std::function<const std::vector<std::string>&(const std::string&)>& names) {
  const std::string full(GetFullPath().GetCString());
  struct stat status {};
  if (full.empty() || stat(full.c_str(), &status) == 0) {
    return !full.empty();
  }
  const std::string wanted(GetCompleteFileName().GetCString());
  const std::string folder(GetLocation().GetCString());
  if (wanted.empty() || IsWindowsStyle(folder)) {
    return false;
  }
  // Several spellings may exist side by side; the first in byte order is taken, so the choice is repeatable.
  std::string found;
  for (const std::string& name : names(folder)) {
    if (EqualsNoCase(name, wanted) && (found.empty() || name < found)) {
      found = name;
    }
  }
  if (found.empty()) {
    return false;
  }
  Set((folder + found).c_str());
  return true;
}

bool QmFileName::IsInvalidChar(char c) noexcept {
  return c == '"' || c == '/' || c == ':' || c == '<' || c == '>' || c == '\\' || c == '|';
}
