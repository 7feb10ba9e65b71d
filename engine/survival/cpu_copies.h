// A loop's copy for processors with AVX2 and BMI2, its copy for any other, and the one this processor runs (chosen
// once). The loop is a function Each(args...) the compiler inlines into both copies; the files that use this are
// built with the vectoriser's full cost model (CMakeLists.txt).
#pragma once

namespace cpu_copies {

template <auto Each, class... Args>
__attribute__((target("avx2,bmi2"))) void Wide(Args... args) noexcept {
  Each(args...);
}

template <auto Each, class... Args>
void Narrow(Args... args) noexcept {
  Each(args...);
}

template <auto Each, class... Args>
void RunCopy(Args... args) noexcept {
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  if (wide) {
    Wide<Each>(args...);
  } else {
    Narrow<Each>(args...);
  }
}

}  // namespace cpu_copies
