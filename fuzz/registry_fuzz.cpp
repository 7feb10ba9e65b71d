// The preference store over a hand-edited or damaged registry.ini. Every key and value name the file holds is asked
// for as an integer, a text and bytes; a change must lose nothing: writing a value back as it was read leaves every
// value reading as before, a new value reads back as written beside the others, and a deleted value reads as missing
// while the others stay. A change is refused only where the file holds a line outside every key, which the write
// would lose, and a refused change leaves the file as it was.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/prefs/registry_store.h"
#include "fuzz/fuzz_target.h"
#include "library/io/qm_ini_file.h"
#include "tests/support/scoped_environment.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;

// The values asked for; more would only repeat the same checks on a larger file.
constexpr size_t kMaxAddresses = 16;
constexpr const char* kAddedName = "FuzzAdded";

struct Address {
  std::string key;
  std::string name;
};

struct Values {
  std::optional<int32_t> integer;
  std::optional<std::string> text;
  std::optional<std::string> bytes;

  bool operator==(const Values& other) const {
    return std::tie(integer, text, bytes) == std::tie(other.integer, other.text, other.bytes);
  }
  bool Missing() const { return !integer && !text && !bytes; }
};

std::string Folded(const std::string& text) {
  std::string folded(text);
  std::transform(folded.begin(), folded.end(), folded.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return folded;
}

// Keys and names compare without regard to ASCII case.
bool SameValue(const Address& a, const Address& b) {
  return Folded(a.key) == Folded(b.key) && Folded(a.name) == Folded(b.name);
}

// The key and value names of the file, as its ini document reads; none when the document is refused.
std::vector<Address> Addresses(const std::string& fileName) {
  std::unique_ptr<QmIniFile> document;
  if (!Accepts([&] { document = std::make_unique<QmIniFile>(fileName.c_str(), true, false, QM_IO_READ); })) {
    return {};
  }
  std::vector<Address> addresses;
  for (int32_t s = 0; s < document->GetNumSections() && addresses.size() < kMaxAddresses; ++s) {
    QmIniSection& section = *document->GetSection(s);
    std::string key(section.GetName() != nullptr ? section.GetName() : "");
    key = key.substr(std::min<size_t>(1, key.size()));
    if (!key.empty() && key.back() == ']') {
      key.pop_back();
    }
    for (int32_t l = 0; l < section.GetNumLines() && addresses.size() < kMaxAddresses; ++l) {
      addresses.push_back({key, section.GetLine(l).GetKey()});
    }
  }
  return addresses;
}

// The values at the addresses the store can address.
std::map<size_t, Values> ReadAll(const TRegistryStore& store, const std::vector<Address>& addresses) {
  std::map<size_t, Values> all;
  for (size_t i = 0; i < addresses.size(); ++i) {
    const char* key = addresses[i].key.c_str();
    const char* name = addresses[i].name.c_str();
    Values values;
    if (Accepts([&] {
          values.integer = store.GetInteger(key, name);
          values.text = store.GetText(key, name);
          values.bytes = store.GetBytes(key, name);
        })) {
      all[i] = values;
    }
  }
  return all;
}

// Makes a change of the store; returns whether it was made.
template <class Change>
bool Changes(const TRegistryStore& store, Change&& change) {
  const std::string before = orbalux_fuzz::ReadFile(store.GetFileName());
  if (Accepts(change)) {
    return true;
  }
  Check(orbalux_fuzz::ReadFile(store.GetFileName()) == before, "a refused change changed the file");
  QmIniFile document(store.GetFileName().c_str(), false, false, QM_IO_READ);
  Check(document.FindLineOutsideSections().has_value(), "a change was refused though the file keeps every line");
  return false;
}

// Writes the value back in the kind it reads as.
void WriteBack(const TRegistryStore& store, const Address& address, const Values& values) {
  if (values.integer) {
    store.SetInteger(address.key.c_str(), address.name.c_str(), *values.integer);
  } else if (values.text) {
    store.SetText(address.key.c_str(), address.name.c_str(), values.text->c_str());
  } else {
    store.SetBytes(address.key.c_str(), address.name.c_str(), values.bytes->data(), values.bytes->size());
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(registry) {
  const std::filesystem::path config = orbalux_fuzz::ScratchFolder() / "config";
  std::filesystem::create_directories(config / "orbalux");
  orbalux_fuzz::WriteFile(config / "orbalux" / "registry.ini", input);
  const test_support::ScopedEnvironment environment("XDG_CONFIG_HOME", config.c_str());
  const TRegistryStore store;
  std::vector<Address> addresses = Addresses(store.GetFileName());
  const std::map<size_t, Values> before = ReadAll(store, addresses);
  if (before.empty()) {
    return;
  }

  for (const auto& entry : before) {
    const Address& address = addresses[entry.first];
    const Values& values = entry.second;
    if (!values.Missing()) {
      Changes(store, [&] { WriteBack(store, address, values); });
      Check(ReadAll(store, addresses) == before, "a value written back as it was read changed what the store holds");
      break;
    }
  }

  const Address added{addresses[before.begin()->first].key, kAddedName};
  const bool fresh = std::none_of(addresses.begin(), addresses.end(),
                                  [&](const Address& address) { return SameValue(address, added); });
  if (fresh && Changes(store, [&] { store.SetText(added.key.c_str(), added.name.c_str(), "added"); })) {
    Check(store.GetText(added.key.c_str(), added.name.c_str()) == "added", "a new value does not read back");
    Check(ReadAll(store, addresses) == before, "a new value changed the others");
  }

  const Address deleted = addresses[before.begin()->first];
  const bool gone = Changes(store, [&] { store.DeleteValue(deleted.key.c_str(), deleted.name.c_str()); });
  std::map<size_t, Values> expected = before;
  for (auto& [index, values] : expected) {
    if (gone && SameValue(addresses[index], deleted)) {
      values.integer.reset();
      values.text.reset();
      values.bytes.reset();
    }
  }
  Check(ReadAll(store, addresses) == expected, "deleting a value changed the others or left it");
}
