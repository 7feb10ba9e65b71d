// The pages of a paged matrix for the targets of matrix files, in a form two matrices are compared by.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QmMatrix3;

namespace orbalux_fuzz {

// Every page's stream form, or nothing when the matrix refuses a page.
std::optional<std::vector<std::string>> PageForms(QmMatrix3& matrix);

}  // namespace orbalux_fuzz
