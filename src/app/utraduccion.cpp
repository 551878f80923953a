/*
 * Finds Qt's Spanish catalogue and installs it in the application, deleting the translator again
 * when loading fails.
 */
#include "app/utraduccion.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool InstalarTraduccionQt(QCoreApplication& app) {
    // Owned by the application: translators must outlive every window.
    auto* translator = new QTranslator(&app);
    // The name is built as qtbase_es_ES, and load falls back to shorter forms such as qtbase_es.
    const bool loaded = translator->load(QLocale(QLocale::Spanish, QLocale::Spain), "qtbase", "_",
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    return true;
}
