// QmFileName: a path kept as drive (a drive letter with its colon, or \\server\share), folder, file name and
// extension, so that the companion files of a table are reached by swapping one part, mostly the extension.
// Both "\" and "/" separate folders. Windows-style paths (a drive letter, or \\server\share) are kept as written;
// any other path is made absolute against the current folder, with "\" turned into "/" and "." and ".." folded
// away without resolving links.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "library/core/qm_string.h"

class QmFileName {
 public:
  explicit QmFileName(const char* path = nullptr);
  QmFileName(const QmFileName& other);
  QmFileName& operator=(const QmFileName& other);
  virtual ~QmFileName() = default;

  // Drive, folder, file name and extension are equal byte for byte (case matters).
  bool operator==(const QmFileName& other) const noexcept;
  bool operator!=(const QmFileName& other) const noexcept { return !(*this == other); }

  const QmString& GetDrive() const noexcept { return drive_; }
  const QmString& GetDirectory() const noexcept { return directory_; }
  const QmString& GetFileName() const noexcept { return fileName_; }
  const QmString& GetExtension() const noexcept { return extension_; }

  // The joined texts live in one scratch string, valid until the next joining call on this object.
  const QmString& GetFullPath() const;
  const QmString& GetCompleteFileName() const;  // file name + extension
  const QmString& GetLocation() const;          // drive + folder

  // A non-empty drive that does not begin with two back-slashes gets a ":" unless it ends with one.
  void SetDrive(const char* text);
  // A non-empty folder gets a closing separator unless it ends with one.
  void SetDirectory(const char* text);
  void SetFileName(const char* text);
  // "qds" and ".qds" give ".qds"; an empty text gives no extension.
  void SetExtension(const char* text);

  // Makes the path absolute and splits it into the four parts.
  void Set(const char* path);
  // Drive and folder from a path (trimmed, not made absolute); file name and extension stay.
  void SetLocation(const char* path);
  void ConvertToAbsolutePath();

  // When no file has the full path, looks in its folder for a name that differs only in ASCII letter case
  // (databases copied from Windows mix case) and takes that spelling. Returns whether a file of the resulting
  // name exists.
  bool MatchExistingCase();
  // Whether a file of each name exists as MatchExistingCase finds it, each folder listed at most once.
  static std::vector<bool> ExistMatchingCase(std::span<const QmFileName> names);

  // The characters that cannot stand in a file name: " / : < > \ |
  static bool IsInvalidChar(char c) noexcept;

 private:
  void Copy(const QmFileName& other);
  // Splits a trimmed text into the four parts (the steps of Set after the path was made absolute).
  void Parse(QmString text);
  // Removes the drive from the front of text (a UNC server and share, or a letter and colon) and sets it.
  void TakeDrive(QmString& text);
  // MatchExistingCase with the names of a folder from names(folder).
  bool MatchExistingCaseIn(const std::function<const std::vector<std::string>&(const std::string&)>& names);

  QmString drive_;
  QmString directory_;
  QmString fileName_;
  QmString extension_;
  mutable QmString scratch_;
};
