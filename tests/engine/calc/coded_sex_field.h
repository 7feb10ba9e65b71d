// The database field of a person's sex that the case-listing tests copy into their tables: two bits, one digit.
#pragma once

#include "library/drivers/cbf_field.h"

inline CBFField CodedSexField() {
  CBFField sex;
  sex.SetName("Sex", "", nullptr, 0);
  sex.SetType('S');
  sex.SetNumberOfBits(2);
  sex.SetLength(1);
  return sex;
}
