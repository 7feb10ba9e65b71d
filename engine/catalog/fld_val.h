// FldVal_Struct: the value slot through which a local calculation receives record values from the record source
// (ob_calc_database.h). The calculation sets the target type and the target; the record source fills in the source
// type when the slot is registered and writes each fetched value, converted, into the target.
#pragma once

struct FldVal_Struct {
  // The storage type letter of the registered field: 'N' a double, 'S' a signed 16-bit integer, 'U' an unsigned
  // 16-bit integer; any other letter cannot be fetched.
  char sourceType = '\0';
  // 'I' a signed 32-bit integer, 'S' a 16-bit integer, any other letter a double.
  char targetType = 'N';
  // Where each fetched value goes (int32_t, int16_t or double by the target type); owned by the calculation unless
  // the record source made it.
  void* target = nullptr;
};
