// The resources of the case-listing window: its menu ("TableMenu") and its options box ("MatrixCaseOptionsBox").
#pragma once

void RegisterTableTemplates();
