// The resources of the session windows: the session dialog's template "SessionBox".
#pragma once

// Registers them; the program and the tests call it.
void RegisterSessionTemplates();
// The MP-SIR session's page templates (sir_page_templates.cpp); RegisterSessionTemplates calls it.
void RegisterSIRPageTemplates();
