// A database keeps its footnote on one line, with "~" where a new line starts; a session holds it as the pages show
// it: every line after a tab and ended by a line break. The session's text form keeps the database's one-line form,
// since an ini value cannot hold a line break.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace session_footnote {

// The session's footnote of a database's one-line text; empty for an empty text.
std::string FromDatabaseText(std::string_view text);

// The one-line text whose session footnote is `footnote`, or nothing when no one-line text gives it.
std::optional<std::string> ToDatabaseText(std::string_view footnote);

}  // namespace session_footnote
