#pragma once

#include <QString>
#include <functional>

class Tdmtamlo_sql;

namespace Startup {
// The program's version string; offered updates are compared with it.
QString programVersion();
// Titles of the process: while starting, and once the main window exists.
QString startTitle();
QString mainTitle();

// The checks the main window runs while it is created: outdated school dates
// (a question that opens the settings window's school section on Yes) and the
// yearly restart of the inventory numbers. openSchoolSettings is called on Yes.
void runCreationChecks(Tdmtamlo_sql& dm, const std::function<void()>& openSchoolSettings);
} // namespace Startup
