// A real store in a temporary folder with the real workflows behind the
// dialogs' callbacks, answered through TIEDialogosGuion, and progress windows
// whose "Cancelar" a test can press in a chosen run.
#pragma once

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <string>
#include <vector>

#include "app/uprogreso.h"
#include "dialogos_script.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "store/uiestore.h"
#include "workflowsupport.h"

// Runs each piece of work in a real TIEProgresoForm; in run CancelRun
// (1-based, 0 = never) "Cancelar" is pressed before the work starts.
class EjecutorPrueba : public TIEEjecutor {
public:
    int CancelRun = 0;
    std::vector<std::string> Captions;

    bool RunWithProgress(const std::string& caption, const std::string& source,
                         const std::string& target,
                         const std::function<void(TIEProgreso&)>& work) override {
        Captions.push_back(caption);
        const int run = static_cast<int>(Captions.size());
        TIEProgresoForm form(nullptr, QString::fromStdString(caption),
                             QString::fromStdString(source), QString::fromStdString(target));
        return form.Run([&](TIEProgreso& p) {
            if (run == CancelRun)
                QTest::mouseClick(form.findChild<QPushButton*>("btnCancelar"), Qt::LeftButton);
            work(p);
        });
    }
};

struct BancoFlujo {
    QTemporaryDir dir;
    TIEBitacora log{Path("logs")};
    TIEStore store{Path("datos.sqlite")};
    TIEDialogosGuion dialogs;
    EjecutorPrueba runner;
    TIEContextoFlujo ctx;

    BancoFlujo() {
        testsupport::WireWorkflow(ctx, store, log, dialogs, runner);
        // What the main window does: open the preferred table, or keep the
        // open one when it still exists.
        ctx.RefreshAndOpen = [this](const std::string& preferred) {
            const std::string name = preferred.empty() ? ctx.TablaAbierta : preferred;
            if (!name.empty() && store.TableExists(name)) {
                store.OpenTable(name);
                ctx.TablaAbierta = name;
            } else {
                store.CloseQuery();
                ctx.TablaAbierta.clear();
            }
        };
    }

    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = Path(name);
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
        return path;
    }
    static std::string Read(const std::string& path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
    bool Logged(const std::string& text) const { return testsupport::Logged(log, text); }
    // The file the last process log was saved to ("" when none was).
    std::string LastProcessFile() const {
        const std::string saved = "Registro del proceso guardado en: ";
        for (auto l = log.Lines().rbegin(); l != log.Lines().rend(); ++l) {
            const size_t at = l->find(saved);
            if (at != std::string::npos) return l->substr(at + saved.size());
        }
        return {};
    }
    bool ProcessFileHas(const std::string& text) const {
        return Read(LastProcessFile()).find(text) != std::string::npos;
    }
    bool Asked(const std::string& prefix) const {
        for (const auto& a : dialogs.Asked)
            if (a.rfind(prefix, 0) == 0) return true;
        return false;
    }
};
