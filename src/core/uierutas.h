// Where the program keeps its files. "Beside the executable" means the
// executable's folder when it is writable (portable use, and the build tree);
// otherwise the user's configuration folder for the settings file and the
// user's data folder for the database and the logs.
#pragma once

#include <string>

// Folder of the running executable ("" when it cannot be found).
std::string ExecutableFolder();
// Base name of the running executable without extension ("korvane").
std::string ExecutableBaseName();
// Folder for the settings file: the executable's folder when writable, else
// $XDG_CONFIG_HOME/korvane (~/.config/korvane).
std::string ConfigFolder();
// Folder for the default database and the logs folder: the executable's
// folder when writable, else $XDG_DATA_HOME/korvane (~/.local/share/korvane).
std::string DataFolder();
// The settings file: ConfigFolder()/korvane.ini.
std::string DefaultSettingsFile();
// The default database: DataFolder()/korvane.sqlite.
std::string DefaultDatabaseFile();
// Creates a folder and its parents; false when it cannot.
bool EnsureFolder(const std::string& folder);
