#pragma once

#include <QString>

namespace Paths {
// The common data folder (C:\ProgramData\Tamlo_SQL\ of the old system):
// TAMLO_DATA_DIR when set, else the user's data folder + "/Tamlo_SQL".
// Created when missing.
QString commonData();
// The default embedded database commonData() + "/Tamlo_SQL.FDB".
QString defaultDatabase();
// The program's folder: VersInfo.txt, update scripts, templates, the empty
// database. TAMLO_PROGRAM_DIR when set, else the installed data folder, else
// the build tree.
QString programDir();
// The shipped empty database programDir() + "/Tamlo_SQL.FDB".
QString emptyDatabase();
// The temporary folder (TAMLO_TEMP_DIR or the system's).
QString tempDir();
// The documents folder shared by the users of the workstation (the protocol
// files of imports and matching go there): TAMLO_DOCUMENTS_DIR when set, else
// the user's documents folder. Created when missing.
QString commonDocuments();
// The folder for the engine's lock files of embedded use.
QString firebirdLockDir();
} // namespace Paths
