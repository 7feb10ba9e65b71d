#include "engine/catalog/merged_group_text.h"

MergedGroup SplitGroupLabel(const char* label) {
  MergedGroup group{QmString(label), QmString()};
  const int32_t tilde = group.name.FindChar('~');
  if (tilde >= 0) {
    group.statement = group.name.GetSubstring(tilde + 1, -1);
    group.statement.Replace("~", "\r\n", true);
    group.name.Truncate(tilde);
    group.merged = true;
  }
  return group;
}

QmString TildeJoined(const char* statement) {
  QmString text(statement);
  while (text.EndsWith("\r\n")) {
    text.Truncate(text.GetLength() - 2);
  }
  text.Replace("\r\n", "~", true);
  return text;
}

QmString StoredStatement(const char* statement) {
  QmString text(statement);
  text.Replace("\r\n", "~", true);
  for (;;) {
    text.Deblank();
    text.DeblankLeading();
    if (!text.EndsWithChar('~')) {
      return text;
    }
    text.Truncate(text.GetLength() - 1);
  }
}

QmString MergedGroupLabel(const char* name, const char* statement) {
  QmString label(name);
  int32_t length = label.GetLength();
  while (length > 0 && label.GetCharAt(length - 1) == ' ') {
    --length;
  }
  label.Truncate(length);
  return label << "~" << StoredStatement(statement);
}
