// TRegistryStore: the user's store of the program's settings, in place of the registry of the current user. Keys
// are paths such as "Software\Qel, Inc.\Orbalux"; a key holds named values of three kinds: a 32-bit integer, a
// text and a byte string. Key paths and value names compare without regard to ASCII letter case, and a value
// keeps the spelling of its name from its first write.
//
// The store is one ini document, $XDG_CONFIG_HOME/orbalux/registry.ini (XDG_CONFIG_HOME defaults to ~/.config),
// with one section per key and one line per value, the value's kind written in front of it:
//   [Software\Qel, Inc.\Orbalux]
//   Priority=dword:00000001        an integer: eight hexadecimal digits of its two's complement
//   DataUser=sz:/home/ann/         a text, kept whole and exactly as written (blanks at its end put it in quotes)
//   Rate=hex:9a9999999999a93f      a byte string: two hexadecimal digits a byte (a real: its IEEE bytes, low first)
// Nothing is cached: every read parses the file afresh, and every change is a read-modify-write under an exclusive
// byte-range lock on the sibling file registry.ini.lock, written whole through an atomic replace. A change made by
// one process is therefore seen by the next read in any process, and changes made at once lose nothing. The folder
// is made with mode 0700, the files with mode 0600. A value of another kind than asked for, or one that does not
// parse, reads as missing. Any failure raises a QmException whose message names the store's file. Nothing secret
// belongs in the store.
//
// A hand-edited file is read as it stands and changed without losing what it holds. A key written in more than one
// section is one key: a value is the first line of its name in those sections, in the order of the file. A line
// that belongs to no key (one before the first section, or a section line without its closing "]" and the lines up
// to the next section), which the write would drop, makes every change refuse with a message that names the line;
// comments there, and those of a key that holds no value, are dropped as the ini document drops them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QmIniFile;

class TRegistryStore {
 public:
  // The store of the current user; raises when no configuration folder can be told (neither XDG_CONFIG_HOME nor
  // a home folder).
  TRegistryStore();

  const std::string& GetFileName() const noexcept { return fileName_; }
  // The folder of the store, where the program's other per-user files may live too.
  const std::string& GetFolder() const noexcept { return folder_; }
  // Creates the store's folder (and missing folders above it) with mode 0700; raises when it cannot.
  void MakeFolder() const;

  // The value, or nothing when the key or the value is missing or the value is of another kind or unreadable.
  std::optional<int32_t> GetInteger(const char* key, const char* name) const;
  std::optional<std::string> GetText(const char* key, const char* name) const;
  std::optional<std::string> GetBytes(const char* key, const char* name) const;

  // Writes the value, creating the key when it is missing; a value of that name is replaced whatever its kind. A
  // value name must be a non-empty text without "=", line breaks or blanks at either end that does not begin with
  // "[" or ";"; a text must hold no line break.
  void SetInteger(const char* key, const char* name, int32_t value) const;
  void SetText(const char* key, const char* name, const char* text) const;
  void SetBytes(const char* key, const char* name, const void* bytes, size_t count) const;
  // A missing value or key is no error.
  void DeleteValue(const char* key, const char* name) const;
  // Deletes the key with all its values.
  void DeleteKey(const char* key) const;

  // The write probe of start-up: whether the store's folder exists or can be made and a file can be created in
  // it, so that changes can be stored.
  bool CanWrite() const noexcept;

 private:
  // The stored text of the value (its kind in front), or nothing.
  std::optional<std::string> ReadValue(const char* method, const char* key, const char* name) const;
  // One read-modify-write under the store's lock: edit changes the document and says whether it changed anything;
  // only a changed document is written.
  void Change(const char* method, const std::function<bool(QmIniFile& document)>& edit) const;
  void StoreValue(const char* method, const char* key, const char* name, const std::string& value) const;

  std::string folder_;
  std::string fileName_;
};
