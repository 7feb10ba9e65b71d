#include "client/shell/project_version.h"

bool ProjectRCVersion::GetProductName(const char*& text) const {
  text = "Orbalux";
  return true;
}

bool ProjectRCVersion::GetProductVersion(const char*& text) const {
  text = ORBALUX_PRODUCT_VERSION;
  return true;
}

const char* ProgramBuildDate() {
  return __DATE__ " " __TIME__;
}
