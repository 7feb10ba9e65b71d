// Encoded ".qde" headers: a CBF header document (the .qds ini text) kept in a byte stream of the program's own
// substitution, so that the header cannot be read or edited as plain text. The stream is a sequence of lines: the
// bytes of a line's text each stand for one character through the substitution; three byte values are markers
// instead: the end of a line, the section-name mark (the line names a section) and the key-value separator (the
// "=" between a key and its value). Lines before the first section name belong to an unnamed first section.
#pragma once

class QmIniFile;

// Fills an empty document from an encoded header file, read in blocks of 8192 bytes. Sections without lines are not
// added. A failing read raises "Error reading file" (class "ERROR").
void ReadEncodedHeader(QmIniFile& document, const char* fileName);

// Writes the document's sections with their lines as an encoded header file, replacing the file whole. A text holding
// a line break, or a key holding "=", cannot be encoded and is refused before anything is written.
void WriteEncodedHeader(QmIniFile& document, const char* fileName);
