// The resources of the result-matrix windows: their menu ("MatrixMenu"), the six options templates, the number
// filter's template and its rounding texts (11800 on).
#pragma once

// Registers them all; tests and the program's start call it.
void RegisterResultTemplates();
