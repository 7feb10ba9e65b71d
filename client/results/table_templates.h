// The resources of the case-listing window: its menu ("TableMenu").
#pragma once

void RegisterTableTemplates();
