// Qt's own texts (file dialogs, standard buttons, context menus of the edit
// boxes) in Spanish, like everything else the program shows.
#pragma once

class QCoreApplication;

// Loads Qt's Spanish translations from the folder Qt was installed with;
// false when they are not there (the texts stay in English).
bool InstalarTraduccionQt(QCoreApplication& app);
