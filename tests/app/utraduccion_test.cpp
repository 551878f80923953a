/*
 * Checks that Qt's own dialog texts come out in Spanish once the application's translation is
 * installed: three standard message box buttons and one label of the file dialog.
 */
#include "app/utraduccion.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TraduccionTest : public QObject {
    Q_OBJECT
private slots:
    void QtOwnTextsAreSpanish() {
        // Comes before the box is built, because the button texts are translated when
        // setStandardButtons creates the buttons.
        QVERIFY2(InstalarTraduccionQt(*QCoreApplication::instance()),
                 "qtbase_es.qm not found (package qt6-translations-l10n)");
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Cancel | QMessageBox::Save | QMessageBox::Open);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("Cancelar"));
        QCOMPARE(box.button(QMessageBox::Save)->text(), QString("Guardar"));
        QCOMPARE(box.button(QMessageBox::Open)->text(), QString("Abrir"));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Ver en:"));
    }
};

QTEST_MAIN(TraduccionTest)
#include "utraduccion_test.moc"
