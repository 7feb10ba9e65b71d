// ProjectRCVersion: the program's version information (its product name, version and company), which the About
// and server-version boxes show. The texts are the program's own and live as long as the process.
#pragma once

class ProjectRCVersion {
 public:
  ProjectRCVersion() = default;
  virtual ~ProjectRCVersion() = default;

  // Each sets text and answers true.
  bool GetProductName(const char*& text) const;
  bool GetProductVersion(const char*& text) const;
};

// When the program was built: the month's abbreviation, day, year and the time ("Apr 14 2009 08:09:16"; a day
// below 10 has a blank in front of it, "Apr  4 2009 ...").
const char* ProgramBuildDate();
