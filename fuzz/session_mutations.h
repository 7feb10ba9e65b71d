// The changes the session targets make to a session besides those of its bytes, so that they meet what a session text
// from another editor may hold and no dialog writes: a variable's MaxValue set to a large or odd value, a variable
// moved onto a wide field with a wide grouping (whose value rows are rows of ranges of values), selection
// statements with trailing words, a dangling operator, unbalanced parentheses or a value that is no code, in a subset
// section the session has or in one added to it, and a coded value (a statistic, a file's, subset's or variable's
// type, a dimension, an origin) set to another code, most of them of its list. Each change is picked by a number
// (every number picks one).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orbalux_fuzz {

// A MaxValue as a text holds it: numbers from 0 to beyond 32 bits, negative ones, and texts that are no whole number.
std::string MaxValueText(uint32_t pick);
// A MaxValue as the session's record holds it (32-bit).
int32_t MaxValueNumber(uint32_t pick);
// A selection statement on fields of the sample registry, as it is or broken in one of the ways above.
std::string StatementText(uint32_t pick);

// The lines of a session text (without their ends): the MaxValue of a variable section, the which-th of them, takes
// the value picked; nothing when no section has one.
void SetMaxValue(std::vector<std::string>& lines, uint32_t which, uint32_t value);
// The variable section, the which-th, becomes one of the sample registry's Patient ID (a 32-bit Number whose format
// reaches 2147483647; Name and BaseName) with the MaxValue and first grouping picked, each wide or beyond 16 bits,
// and the NonDiscrete its groupings give; nothing when no section has a MaxValue.
void SetWideVariable(std::vector<std::string>& lines, uint32_t which, uint32_t pick);
// The statement picked becomes the which-th statement line of a subset section ("Line1" and on), or, for one number
// more than there are, the first line of a subset section added to the session's (its type picked by which).
void SetStatement(std::vector<std::string>& lines, uint32_t which, uint32_t statement);

// The lines of a session text: the which-th coded value ("<key>=<code> (<name>)") takes the code picked, from 0 to 15.
void SetCode(std::vector<std::string>& lines, uint32_t which, uint32_t code);

// A session text with one of the changes; the line ends stay as the text has them.
std::string ChangedSessionText(std::string_view text, uint32_t pick);
// A session record with one of the changes, made through the session that reads it; nothing when it does not read
// or cannot be written again.
std::optional<std::string> ChangedSessionRecord(std::string_view record, uint32_t pick);

}  // namespace orbalux_fuzz
