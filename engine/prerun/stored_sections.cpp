/*
 * Remembers the addresses of a session's variables and subsets at construction and later
 * translates section names of the changed session back to the positions they had then. Until
 * Freeze, each lookup compares the session's present objects with the remembered ones; afterwards
 * it reads a fixed table and no longer touches the session.
 */
#include "engine/prerun/stored_sections.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "engine/session/session.h"
#include "engine/session/session_text_keys.h"
#include "engine/session/session_var.h"
#include "engine/session/subset.h"

namespace {

constexpr size_t kVariables = 0;

}  // namespace

TStoredSections::TStoredSections(const TSession& session) : session_(session) {
  const session_text::SectionNames& names = session_text::SectionsOf(false);
  kinds_ = {{names.variable, {}, {}}, {names.subset, {}, {}}};
  for (Kind& kind : kinds_) {
    kind.given = Current(kind);
  }
}

std::vector<const void*> TStoredSections::Current(const Kind& kind) const {
  std::vector<const void*> objects;
  // The kind is told by its address, so the argument must be an element of kinds_ and not a copy
  // of one.
  if (&kind == &kinds_[kVariables]) {
    for (const auto& variable : session_.GetVariables()) {
      objects.push_back(variable.get());
    }
    return objects;
  }
  for (int32_t i = 0; i < session_.GetNumSubsets(TSubset::kAny); ++i) {
    objects.push_back(session_.GetSubset(TSubset::kAny, i));
  }
  return objects;
}

void TStoredSections::Freeze() {
  for (Kind& kind : kinds_) {
    const std::vector<const void*> current = Current(kind);
    kind.copy.clear();
    for (size_t i = 0; i < current.size(); ++i) {
      kind.copy.push_back(GivenPosition(kind, i));
    }
  }
  // Set last, because GivenPosition reads kind.copy once this is true, and the loop still has to
  // search the session.
  frozen_ = true;
}

std::optional<size_t> TStoredSections::GivenPosition(const Kind& kind, size_t position) const {
  if (frozen_) {
    return position < kind.copy.size() ? kind.copy[position] : std::nullopt;
  }
  const std::vector<const void*> current = Current(kind);
  if (position >= current.size()) {
    return std::nullopt;
  }
  const auto given = std::find(kind.given.begin(), kind.given.end(), current[position]);
  // The remembered pointers are compared and not dereferenced, since the session may have dropped
  // their objects.
  return given == kind.given.end() ? std::nullopt : std::optional<size_t>(given - kind.given.begin());
}

std::optional<std::string> TStoredSections::Given(const std::string& section) const {
  for (const Kind& kind : kinds_) {
    const std::string open = std::string("[") + kind.prefix;
    // The size test rejects a name without digits, so digits.front() below has a character to
    // read.
    if (!section.starts_with(open) || !section.ends_with("]") || section.size() <= open.size() + 1) {
      continue;
    }
    const std::string digits = section.substr(open.size(), section.size() - open.size() - 1);
    if (digits.find_first_not_of("0123456789") != std::string::npos || digits.front() == '0') {
      continue;
    }
    // Section numbers start at 1 and positions at 0, so "[Var3]" looks up position 2. The refusal
    // of a leading 0 keeps the subtraction from wrapping.
    const std::optional<size_t> given = GivenPosition(kind, std::strtoul(digits.c_str(), nullptr, 10) - 1);
    if (!given) {
      return std::nullopt;
    }
    return session_text::NumberedSection(kind.prefix, *given);
  }
  return section;
}

std::string TStoredSections::InGivenTerms(const std::string& message) const {
  std::string text;
  size_t from = 0;
  for (size_t open = message.find('['); open != std::string::npos; open = message.find('[', from)) {
    const size_t close = message.find(']', open);
    if (close == std::string::npos) {
      break;
    }
    const std::string section = message.substr(open, close + 1 - open);
    // The text before the bracket is copied unchanged, and a section without a given counterpart
    // keeps its present name.
    text += message.substr(from, open - from) + Given(section).value_or(section);
    from = close + 1;
  }
  return text + message.substr(from);
}
