// A fresh folder for a benchmark's generated files, under $TMPDIR (or /tmp).
#pragma once

#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace bench_scratch {

// Makes a new folder named orbalux-<tag>-XXXXXX and answers its path; a benchmark cannot run without it.
inline std::string MakeFolder(const char* tag) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/orbalux-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::abort();
  }
  return pattern;
}

}  // namespace bench_scratch
