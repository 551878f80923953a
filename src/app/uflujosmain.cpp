/*
 * Connects the import and export dialogs to the workflows that do the work. Each Mostrar function
 * runs its dialog modally and gives it a callback, which starts a workflow while the dialog is
 * still open. The work folder, and for imports the options too, go from the main window to the
 * dialog before exec and come back after it.
 */
#include "app/uflujosmain.h"

#include <QFileInfo>

#include "app/udialogos.h"
#include "app/uexportar.h"
#include "app/uimportar.h"
#include "app/umain.h"
#include "app/uprogreso.h"

namespace {

std::string FolderOf(const std::string& file) {
    return QFileInfo(QString::fromStdString(file)).absolutePath().toStdString();
}

}  // namespace

// Reads the table name and the filter state at the moment of the call, so each run builds its own
// context. The store, log, dialogs and runner are only pointed at and must outlive it.
TIEContextoFlujo ContextoFlujo(TfrmMain& main, TIEEjecutor& runner) {
    TIEContextoFlujo ctx;
    ctx.Store = main.Store();
    ctx.Bitacora = &main.Bitacora();
    ctx.Dialogos = &main.Dialogs();
    ctx.Ejecutor = &runner;
    ctx.TablaAbierta = main.OpenTableName();
    ctx.FiltroActivo = main.HasActiveFilter();
    // A null Datos() counts as a grid that shows no query.
    ctx.RejillaEsConsulta = main.Datos() && main.Datos()->ShowingSql();
    ctx.RefreshAndOpen = [&main](const std::string& table) { main.RefreshAndOpen(table); };
    return ctx;
}

void MostrarImportar(TfrmMain& main) {
    // Declared before the dialog, whose callback refers to it, so that it is destroyed after the
    // dialog.
    TIEEjecutorGui runner(&main);
    auto importFile = [&](const std::string& file, TIEFormat format, const TIEOptions& options) {
        // Folder and options are stored before the import starts, so they are kept whatever its
        // outcome.
        main.SetWorkFolder(FolderOf(file));
        main.ImportOptions() = options;
        TIEContextoFlujo ctx = ContextoFlujo(main, runner);
        ImportarArchivo(ctx, file, format, options);
        main.UpdateStatus();
    };
    TfrmImportar dialog(&main, main.Dialogs(), importFile);
    dialog.SetOptions(main.ImportOptions());
    dialog.SetWorkFolder(QString::fromStdString(main.WorkFolder()));
    dialog.exec();
    // Read back however the dialog was closed, so changed options survive without an import.
    main.ImportOptions() = dialog.Options();
    main.SetWorkFolder(dialog.WorkFolder().toStdString());
    main.UpdateStatus();
}

void MostrarExportar(TfrmMain& main) {
    if (!main.HasOpenTable()) {
        main.Dialogs().Informacion("Exportar", "Abra primero una tabla en la pestaña Datos.");
        return;
    }
    TIEEjecutorGui runner(&main);
    auto source = [&main] {
        TIEOrigenExportacion s;
        // The dialog asks again on every refresh, so the table is checked here too; the default
        // value tells it that none is open.
        if (!main.HasOpenTable()) return s;
        s.Tabla = main.OpenTableName();
        s.Filas = main.RowsShown();
        s.Campos = main.FieldsShown();
        s.BaseDatos = main.DatabasePath();
        s.FiltroActivo = main.HasActiveFilter();
        return s;
    };
    auto exportTable = [&](const std::string& file, TIEFormat format, const TIEOptions& options,
                           bool onlyFiltered) {
        main.SetWorkFolder(FolderOf(file));
        TIEContextoFlujo ctx = ContextoFlujo(main, runner);
        ExportarTabla(ctx, file, format, options, onlyFiltered);
        main.UpdateStatus();
    };
    TfrmExportar dialog(&main, main.Dialogs(), source, exportTable);
    dialog.SetWorkFolder(QString::fromStdString(main.WorkFolder()));
    dialog.exec();
    main.SetWorkFolder(dialog.WorkFolder().toStdString());
    main.UpdateStatus();
}
