// The fuzz targets of the library's readers of outside input. Each target is one entry point that takes the bytes
// of one input, gives them to a reader and, when the reader accepts them, checks what the reader and its writer
// promise (a write-read-write fixed point, a round trip, the bytes of the records against the file). The library's
// own exceptions are the expected refusals of a reader; once an input is accepted, anything that goes wrong is a
// fault: an exception of any kind or a broken promise.
//
// A target is defined in its own source file with ORBALUX_FUZZ_TARGET(name) { ... } (and its own change of inputs,
// when it has one, with ORBALUX_FUZZ_MUTATOR(name) { ... }) and built with
// orbalux_fuzz_target (cmake/orbalux_targets.cmake): once as a libFuzzer program (scripts/fuzz), once into the
// replay test of the ordinary test run, which feeds it every input kept under tests/fixtures/fuzz/<name>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/core/qm_exception.h"
#include "library/core/qm_memory_stream.h"
#include "tests/engine/support/stream_bytes.h"

namespace orbalux_fuzz {

using Entry = void (*)(std::string_view input);

// The registered targets by name.
const std::map<std::string, Entry>& Targets();

// Adds a target to Targets() during static initialisation.
class Registration {
 public:
  Registration(const char* name, Entry entry);
};

// A target's own change of an input, which its fuzz program makes besides libFuzzer's changes of the bytes (one change
// in four when the target has one): the input changed as the number picks, or nothing when it has no change for it.
// What it makes is an input like any other, which the replay test feeds to the target as it is.
using Mutator = std::optional<std::string> (*)(std::string_view input, uint32_t pick);

// The target's change, or none.
Mutator MutatorOf(const std::string& name);

// Adds a target's change during static initialisation.
class MutatorRegistration {
 public:
  MutatorRegistration(const char* name, Mutator mutator);
};

// Starts the library and makes the process's own folders; called once before the first input.
void Initialize();

// Runs one input on a target, in an emptied scratch folder. Returns an empty text when the target finished (the
// reader may have refused the input), else a description of the fault.
std::string RunInput(Entry entry, std::string_view input);

// A folder emptied before every input, and one that keeps what a target sets up once.
const std::filesystem::path& ScratchFolder();
const std::filesystem::path& FixedFolder();

// The checks of a target. Fail ends the input as a fault.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const char* what) {
  if (!holds) {
    Fail(what);
  }
}

// Runs step and answers whether it finished; false when the library refused it with one of its own exceptions.
template <class Step>
bool Accepts(Step&& step) {
  try {
    step();
    return true;
  } catch (const QmException&) {
    return false;
  }
}

// The 32-bit little-endian value at a position of the bytes (4 bytes must be there), read from the layout.
uint32_t LittleEndianAt(std::string_view bytes, size_t at);

// Whole files as bytes.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// A checked-in file of tests/fixtures/.
std::string ReadFixture(const char* relativePath);
// Gives read(stream) a memory stream over the bytes and checks that it reads them all.
template <class Read>
void ReadWhole(const std::string& bytes, Read&& read) {
  const std::unique_ptr<QmMemoryStream> stream = record_test::StreamOf(bytes);
  read(*stream);
  Check(stream->GetRemainingByteCount() == 0, "a value read back from its stream form leaves bytes unread");
}

}  // namespace orbalux_fuzz

#define ORBALUX_FUZZ_TARGET(name)                                                                                    \
  static void OrbaluxFuzzEntry_##name(std::string_view input);                                                       \
  [[maybe_unused]] static const orbalux_fuzz::Registration orbaluxFuzzRegistration_##name(#name,                     \
                                                                                          &OrbaluxFuzzEntry_##name); \
  static void OrbaluxFuzzEntry_##name(std::string_view input)

#define ORBALUX_FUZZ_MUTATOR(name)                                                                       \
  static std::optional<std::string> OrbaluxFuzzMutator_##name(std::string_view input, uint32_t pick);    \
  [[maybe_unused]] static const orbalux_fuzz::MutatorRegistration orbaluxFuzzMutatorRegistration_##name( \
      #name, &OrbaluxFuzzMutator_##name);                                                                \
  static std::optional<std::string> OrbaluxFuzzMutator_##name(std::string_view input, uint32_t pick)
