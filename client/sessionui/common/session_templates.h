// The resources of the session windows: the session dialog's template "SessionBox" and the templates of the pages
// and dialogs that the session kinds share. Each kind folder names and registers its own pages' templates.
#pragma once

// Registers the shared templates, then those of every session kind the program holds; the program and the tests
// call it.
void RegisterSessionTemplates();

// A session kind's registration of its own templates. The kind's templates file adds it while the program starts,
// and RegisterSessionTemplates runs every one added.
using SessionTemplatesRegistration = void (*)();
// Answers true, for the adding initializer to keep.
bool AddSessionKindTemplates(SessionTemplatesRegistration registration);
