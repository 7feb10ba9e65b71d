// The gallery's session window: a session dialog of a sample kind with two pages, active in the frame so that its
// Save, Execute and Dictionary buttons and its data-location combo box sit in the frame's tool bar.
#pragma once

class TMDIClient;
class TMDISession;
class TObData;

void RegisterSessionSampleTemplates();

// Created and activated; the catalogue must outlive the window.
TMDISession& OpenSessionWindowSample(TMDIClient& client, TObData& catalogue);
