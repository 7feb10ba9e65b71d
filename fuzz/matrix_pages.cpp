/*
 * Serializes a paged matrix in page order through each page's own Write.
 */
#include "fuzz/matrix_pages.h"

#include "engine/matrix/qm_matrix3.h"
#include "fuzz/fuzz_target.h"

namespace orbalux_fuzz {

std::optional<std::vector<std::string>> PageForms(QmMatrix3& matrix) {
  std::vector<std::string> forms;
  for (int32_t i = 0; i < matrix.GetNumPages(); ++i) {
    QmMatrix2* page = nullptr;
    // A refused page discards the forms gathered so far; zero pages give an empty vector, not
    // nullopt.
    if (!Accepts([&] { page = matrix.GetPage(i); })) {
      return std::nullopt;
    }
    forms.push_back(record_test::Written([&](QmMemoryStream& out) { page->Write(out); }));
  }
  return forms;
}

}  // namespace orbalux_fuzz
