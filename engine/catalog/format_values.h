// Integer values against the value formats of a database. A value text such as "1-5,9" stands for every integer
// from the low to the high end of each of its ranges; whether a format holds such a value text is answered by
// comparing ranges, so that a wide range ("0-2000000000") costs no more than a narrow one.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QmFormat;
class QmFormatLine;
class QmFormatRange;

// The integers a numeric range holds by its kind, as its lowest and highest; nothing for a text range and for a
// range that holds no integer.
std::optional<std::pair<int64_t, int64_t>> HeldIntegerRange(const QmFormatRange& range);

// The integers of each item of a value text ("v" and "a-b" items separated by ","), in order, as their lowest and
// highest, as a session's grouping reads them (grouping_ranges::ReadGrouping).
std::vector<std::pair<int64_t, int64_t>> ItemIntervals(const char* valueText);

// Whether a line of the format has exactly this value text and this label.
bool FormatHasLine(const QmFormat& format, const char* value, const char* label);

// Whether some line of the format holds the value, asked as its decimal text in the format's data type.
bool FormatHoldsValue(const QmFormat& format, int64_t value);

// Whether some line of the format holds an integer from low to high. A numeric format is answered by comparing its
// ranges with the interval; a format of texts is asked value by value, at most 65536 values from low on.
bool FormatHoldsAnyValue(const QmFormat& format, int64_t low, int64_t high);

// The first integer of the line's ranges (each from its low to its high end, in order) that no line of the format
// holds; nothing when the format holds them all. A format of texts is asked value by value, and a range of more
// than 65536 values counts as not held from its low end on.
std::optional<int64_t> FirstValueNotHeld(const QmFormat& format, const QmFormatLine& line);
