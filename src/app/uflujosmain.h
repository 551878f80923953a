// The main window's "Importar" and "Exportar" commands: each shows its dialog
// over what the window remembers and shows, and runs the workflow for every
// file the dialog hands over.
#pragma once

#include <string>

#include "flujo/uieflujo.h"

class TfrmMain;

// The workflow context of the window as it is now; runner shows the progress.
TIEContextoFlujo ContextoFlujo(TfrmMain& main, TIEEjecutor& runner);

// "&Importar": the import dialog with the remembered options and working
// folder, which both take over what the dialog shows when it closes.
void MostrarImportar(TfrmMain& main);
// "E&xportar": the export dialog over the open table; without one, only the
// information box.
void MostrarExportar(TfrmMain& main);
