// The column order of a case listing, kept in its file's fields: each field's UserDefined text holds the field's
// column position (0 for the leftmost shown column) or "-1" for a hidden field, so that saving the file's structure
// keeps the layout. A first field without text means no stored order: every field shows, in field order.
//
// Texts come from files, so they are taken as they are: a text that is not a whole number counts as "-1", the
// positions are sorted (ties by field number) and renumbered from 0, and a file that would show no column shows
// every field.
#pragma once

#include <cstdint>
#include <vector>

class QmFile;

// The field numbers of the shown columns, leftmost first.
std::vector<int32_t> ReadCaseListColumnOrder(const QmFile& file);
// Sets every field's text to "-1", then each shown field's to its position in order.
void StoreCaseListColumnOrder(QmFile& file, const std::vector<int32_t>& order);
