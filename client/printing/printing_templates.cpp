#include "client/printing/printing_templates.h"

#include "platform/ui/string_table.h"

void RegisterPrintingTemplates() {
  RegisterStrings({{6300, "Jan"},
                   {6301, "Feb"},
                   {6302, "Mar"},
                   {6303, "Apr"},
                   {6304, "May"},
                   {6305, "Jun"},
                   {6306, "Jul"},
                   {6307, "Aug"},
                   {6308, "Sep"},
                   {6309, "Oct"},
                   {6310, "Nov"},
                   {6311, "Dec"}});
}
