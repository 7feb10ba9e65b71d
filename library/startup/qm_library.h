// Library start-up and shut-down. The library keeps a few process-wide objects: the global format library, the
// file-type registry that QmOpenFile searches, the flag-type registry, the record-action readers and the filter
// kinds. QmInitializeLibrary builds them once, in a fixed order, before any other use of the library;
// QmShutdownLibrary takes them down at the end. In between they are only read. The library also reports its name,
// version and build date for the about box.
#pragma once

// "Quillmark 5.4.7.0".
const char* QmGetLibraryVersion() noexcept;
const char* QmGetLibraryBuildDate() noexcept;

// Builds the registries (each that exists already is rebuilt, so a second call leaves the same contents). A failure
// passes on as a QmException; what was built before it stays in place.
void QmInitializeLibrary();
// Empties the filter kinds, deletes the format library, the file-type and the flag-type registries, and frees the
// reserve block of checked memory. Raises nothing.
void QmShutdownLibrary() noexcept;
