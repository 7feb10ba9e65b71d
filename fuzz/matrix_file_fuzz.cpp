// Paged matrices in their files: a result matrix (an input that begins with "VellMatrix3") or a plain paged matrix.
// An accepted directory gives its page names (a result matrix), and when every page reads, the matrix is written
// into another file: that file reads back with the same pages, heading sets, font, title, information and flags,
// its page names are the names of its pages, and written once more it gives the same bytes.
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/matrix/qm_matrix3.h"
#include "engine/matrix/vell_matrix3.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/matrix_pages.h"
#include "library/io/qm_io.h"

namespace {

using orbalux_fuzz::Accepts;
using orbalux_fuzz::Check;
using orbalux_fuzz::PageForms;
using record_test::Written;

// Matrices of more pages are only read; checking their copies would only repeat the same checks.
constexpr int32_t kMaxCheckedPages = 256;
constexpr int32_t kCreate = QM_IO_READ | QM_IO_WRITE | QM_IO_CREATE | QM_IO_TRUNCATE;

std::filesystem::path Scratch(const char* name) {
  return orbalux_fuzz::ScratchFolder() / name;
}

// What a copy must keep besides its pages.
std::string Directory(QmMatrix3& matrix) {
  return std::string(matrix.GetTitle()) + '\0' + matrix.GetInformation() + '\0' + std::to_string(matrix.GetFlags()) +
         '\0' + Written([&](QmMemoryStream& out) { matrix.GetPageLabel()->Write(out); });
}

std::string Extra(VellMatrix3& matrix) {
  std::string extra(reinterpret_cast<const char*>(matrix.GetFont()), VellMatrix3::kFontSize);
  for (int16_t i = 0; i < matrix.GetNumSharedLabels(); ++i) {
    extra += Written([&](QmMemoryStream& out) { matrix.GetSharedLabel(i)->Write(out); });
  }
  return extra;
}

std::vector<std::string> PageNames(VellMatrix3& matrix) {
  std::vector<std::string> names;
  matrix.GetPageLabels([&](const char* name) { names.emplace_back(name); }, nullptr);
  return names;
}

template <class Matrix>
bool ReadsFrom(Matrix& matrix, const std::filesystem::path& path) {
  QmIO file(path.c_str(), QM_IO_READ);
  return Accepts([&] { matrix.Read(file); });
}

void WritePlain(QmMatrix3& matrix, const std::filesystem::path& path) {
  QmIO file(path.c_str(), kCreate);
  matrix.Write(file, nullptr, 1);
}

void WriteResult(VellMatrix3& matrix, const std::filesystem::path& path) {
  matrix.WriteFile(path.c_str(), {}, nullptr, 1);
}

// Writes the matrix into a copy and checks the copy; returns it.
template <class Matrix, class Write>
std::unique_ptr<Matrix> CheckedCopy(Matrix& matrix, const std::vector<std::string>& pages, Write write) {
  const std::string directory = Directory(matrix);
  write(matrix, Scratch("copy"));
  auto copy = std::make_unique<Matrix>();
  Check(ReadsFrom(*copy, Scratch("copy")), "a matrix written into another file is refused");
  Check(PageForms(*copy) == pages, "a matrix written into another file holds other pages");
  Check(Directory(*copy) == directory, "a matrix written into another file has another title, flags or page label");
  write(*copy, Scratch("again"));
  Check(orbalux_fuzz::ReadFile(Scratch("again")) == orbalux_fuzz::ReadFile(Scratch("copy")),
        "a matrix file written, read and written again differs");
  return copy;
}

void CheckPlain(const std::filesystem::path& path) {
  QmMatrix3 matrix;
  if (!ReadsFrom(matrix, path) || matrix.GetNumPages() > kMaxCheckedPages) {
    return;
  }
  const std::optional<std::vector<std::string>> pages = PageForms(matrix);
  if (pages) {
    CheckedCopy(matrix, *pages, WritePlain);
  }
}

void CheckResult(const std::filesystem::path& path) {
  VellMatrix3 matrix;
  if (!ReadsFrom(matrix, path)) {
    return;
  }
  Check(static_cast<int32_t>(PageNames(matrix).size()) == matrix.GetNumPages(), "a page name is missing");
  if (matrix.GetNumPages() > kMaxCheckedPages) {
    return;
  }
  const std::optional<std::vector<std::string>> pages = PageForms(matrix);
  if (!pages) {
    return;
  }
  const std::string extra = Extra(matrix);
  const std::unique_ptr<VellMatrix3> copy = CheckedCopy(matrix, *pages, WriteResult);
  Check(Extra(*copy) == extra, "a result matrix written into another file has another font or heading sets");
  const std::vector<std::string> names = PageNames(*copy);
  for (int32_t i = 0; i < copy->GetNumPages(); ++i) {
    Check(names[static_cast<size_t>(i)] == PageLabelText(*copy->GetPage(i)->GetNameLabel()),
          "a written page name is not the name of its page");
  }
}

}  // namespace

ORBALUX_FUZZ_TARGET(matrix_file) {
  const std::filesystem::path path = Scratch("matrix");
  orbalux_fuzz::WriteFile(path, input);
  if (input.substr(0, 11) == "VellMatrix3") {
    CheckResult(path);
  } else {
    CheckPlain(path);
  }
}
