// The libFuzzer entry of a fuzz program: the program holds exactly one target, which every input is given to. A
// fault is reported on stderr and ends the process with abort(), so that libFuzzer keeps the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_target.h"

namespace {

void RunOrAbort(std::string_view input) {
  const auto& [name, entry] = *orbalux_fuzz::Targets().begin();
  const std::string fault = orbalux_fuzz::RunInput(entry, input);
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz target %s: %s\n", name.c_str(), fault.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (orbalux_fuzz::Targets().size() != 1) {
    std::fprintf(stderr, "a fuzz program holds exactly one target, this one %zu\n", orbalux_fuzz::Targets().size());
    std::abort();
  }
  orbalux_fuzz::Initialize();
  // An empty input first, before libFuzzer times any input, so that what a target sets up on its first input (a
  // generated database) is not taken for a slow input.
  RunOrAbort("");
  return 0;
}

// libFuzzer's own change of the bytes.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

// One change in four is the target's own, when it has one and it fits; the others are libFuzzer's.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  constexpr unsigned int kOwnChanges = 4;
  if (seed % kOwnChanges == 0) {
    if (const orbalux_fuzz::Mutator mutator = orbalux_fuzz::MutatorOf(orbalux_fuzz::Targets().begin()->first)) {
      const std::optional<std::string> changed =
          mutator(std::string_view(reinterpret_cast<const char*>(data), size), seed / kOwnChanges);
      if (changed && changed->size() <= maxSize) {
        std::memcpy(data, changed->data(), changed->size());
        return changed->size();
      }
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunOrAbort(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
