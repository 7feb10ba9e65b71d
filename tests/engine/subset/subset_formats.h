// The formats of the selection-statement tests' database, one of each kind a statement meets: Age, a range format
// "* 000-120" with one label; Sex and Site, labels; Year, a range format whose label is too long for typed values to
// be compressed; Morphology, a range format over Base11 codes.
#pragma once

namespace subset_test {

constexpr const char* kFormats =
    "[Format=Age]\n0-120=* 000-120\n253=Unknown age\n"
    "[Format=Sex]\n1=Male\n2=Female\n"
    "[Format=Year]\n1990-1992=* 1990-1992 (years of diagnosis)\n"
    "[Format=Site]\n1=Lung\n2=Breast\n3=Colon\n4=Prostate\n5=Other\n"
    "[Format=Morphology]\n0-10999=* 000_-9999\n";

}  // namespace subset_test
