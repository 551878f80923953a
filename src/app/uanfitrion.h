// What the forms of the main window ask of it. Each form knows the window
// only through the interface of what it uses, so that the window composes
// its forms and no form depends on the window or on a sibling form.
#pragma once

#include <string>

class QWidget;
class TIEDialogosApp;
class TIEEjecutor;
class TIEStore;

// The services every form uses. The interfaces of the forms derive from it
// virtually, so that the window implements it once for all of them.
class FormHost {
public:
    virtual ~FormHost() = default;
    // The window itself, parent of the form's own windows.
    virtual QWidget* Ventana() = 0;
    virtual TIEStore* Store() = 0;  // null or not connected: the form does nothing
    virtual bool IsConnected() const = 0;
    // The grid query is open and has fields.
    virtual bool HasOpenTable() const = 0;
    virtual std::string OpenTableName() const = 0;
    virtual std::string SettingsPath() const = 0;
    virtual void Log(const std::string& text) = 0;
    virtual void BeginBusy() = 0;
    virtual void EndBusy() = 0;
    virtual TIEDialogosApp& Dialogs() = 0;
};

// What the chart part (the chart tab, the drill-down tabs, the analysis
// window and the controller of them all) needs besides.
class ChartHost : public virtual FormHost {
public:
    virtual std::string DatabasePath() const = 0;
    virtual bool Confirmar(const std::string& caption, const std::string& text, bool defaultNo) = 0;
    virtual TIEEjecutor& Ejecutor() = 0;
    virtual const std::string& WorkFolder() const = 0;
    virtual void SetWorkFolder(const std::string& folder) = 0;
    // A table loads or an import runs: a recalculation waits for its end.
    virtual bool Ocupado() const = 0;
};
