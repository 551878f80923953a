// A temporary program folder for GUI tests: settings file, database and logs
// folder inside it, and a database filled by SQL.
#pragma once

#include <QTemporaryDir>
#include <fstream>
#include <memory>
#include <string>

#include "app/umain.h"
#include "dialogos_script.h"
#include "store/uiestore.h"

struct TAppFolder {
    QTemporaryDir dir;
    TIERutasApp paths;
    TIEDialogosGuion dialogs;

    TAppFolder() {
        const std::string root = dir.path().toStdString();
        paths.SettingsFile = root + "/korvane.ini";
        paths.DatabaseFile = root + "/korvane.sqlite";
        paths.LogsFolder = root + "/logs";
        paths.ProgramFolder = root;
    }
    void Sql(const std::string& sql) {
        TIEStore store(paths.DatabaseFile);
        store.Connect();
        store.ExecSQL(sql);
    }
    void WriteSettings(const std::string& text) {
        std::ofstream(paths.SettingsFile, std::ios::binary) << text;
    }
    std::string ReadSettings() const {
        std::ifstream in(paths.SettingsFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::unique_ptr<TfrmMain> Open() { return std::make_unique<TfrmMain>(paths, &dialogs); }
};

// True when a line of the window's activity log contains text.
inline bool Logged(TfrmMain& w, const std::string& text) {
    for (const auto& line : w.Bitacora().Lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// The fields of FillSample's "ventas", in order.
enum { fId, fNombre, fImporte, fFecha };

// Two small tables: "ventas" (4 rows) and "clientes" (2 rows).
inline void FillSample(TAppFolder& app) {
    app.Sql(
        "CREATE TABLE ventas (id INTEGER, nombre VARCHAR(20), importe DOUBLE, fecha DATE);"
        "INSERT INTO ventas VALUES (1, 'Ana', 1234, '2024-01-05');"
        "INSERT INTO ventas VALUES (2, 'Luis', 10.5, '2024-02-10');"
        "INSERT INTO ventas VALUES (3, 'Ana María', NULL, '2024-03-15');"
        "INSERT INTO ventas VALUES (4, 'Pedro', 300, NULL);"
        "CREATE TABLE clientes (codigo INTEGER, ciudad VARCHAR(20));"
        "INSERT INTO clientes VALUES (1, 'Lima');"
        "INSERT INTO clientes VALUES (2, 'Quito');");
}
