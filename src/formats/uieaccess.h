// Access databases (.mdb, .accdb) read and written through an ODBC driver.
// The driver is named by the setting "DriverAccess" of section "General" in
// the program's settings file; without it, the Access driver of the platform
// (on Linux the mdbtools driver, which reads but cannot write).
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"
#include "engine/uiefilasexport.h"

// The settings file the driver name is read from; "" (the default) means
// none, so the built-in default applies. The CLI and the GUI set it.
void SetAccessSettingsFile(const std::string& fileName);
const std::string& AccessSettingsFile();

extern const char* const kAccessDriverWindows;  // "Microsoft Access Driver (*.mdb, *.accdb)"
// The ODBC driver to use: the setting, else the platform's default.
std::string AccessDriverName();
// Raises the missing-driver error unless the driver manager knows driver.
void CheckAccessDriver(const std::string& driver);
// The reader of an Access file runs in a child process, stopped when no row
// comes for this long (30 s unless set; a setting of the program).
void SetAccessReadDeadline(int milliseconds);
// "MSys..." (any case) and "~..." tables are the database's own.
bool IsUserTable(std::string_view name);
// "CREATE_DB" or "CREATE_DBV12" with the file path, ended by two zeros.
std::string CreateDatabaseAttributes(const std::string& fileName);

class TIEAccessImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifAccess; }
    std::string Description() const override {
        return "Base de datos MS Access (.accdb / .mdb) via ODBC";
    }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

class TIEAccessExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifAccess; }
    std::string Description() const override { return "Base de datos MS Access (.accdb) via ODBC"; }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
    // The table goes into the database file, beside the ones already there.
    bool UpdatesExistingFile() const override { return true; }
};

void RegisterAccessFormat();
