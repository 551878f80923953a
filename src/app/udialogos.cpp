/*
 * Asks and tells the user things through modal Qt boxes, converting the program's std::string
 * texts on the way in and the answers on the way out. Plain messages share Show, and both open
 * dialogs share ChooseToOpen. The file dialogs pass through SetUp before anything else is set on
 * them, which keeps them from reading the files they list. A dialog that is cancelled gives an
 * empty or "none" answer, not an error, so callers have to test for it.
 */
#include "app/udialogos.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include "app/ucontroles.h"

namespace {

// Message texts use CR LF line breaks; Qt wants LF.
QString Text(const std::string& s) {
    return ToQt(s).replace("\r\n", "\n");
}

// Any kind other than a warning or an error gets the information icon.
QMessageBox::Icon IconOf(TIETipoAviso kind) {
    switch (kind) {
        case taAdvertencia:
            return QMessageBox::Warning;
        case taError:
            return QMessageBox::Critical;
        default:
            return QMessageBox::Information;
    }
}

void Show(QWidget* parent, const std::string& caption, const std::string& text,
          QMessageBox::Icon icon) {
    QMessageBox box(icon, ToQt(caption), Text(text), QMessageBox::Ok, parent);
    box.button(QMessageBox::Ok)->setText("Aceptar");
    box.exec();
}

// Icons and type names by kind of entry alone. Qt's own provider reads the
// first bytes of every file it lists to find its type, and closing that
// descriptor gives up every lock this process holds on the file: a dialog
// open in the database's folder would let another program take the
// database's log for abandoned and delete it.
class TIconosSinLeer : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    // Calls the base class's overload for a kind of icon, which the using line above keeps
    // visible; this override alone would hide it.
    QIcon icon(const QFileInfo& info) const override { return icon(info.isDir() ? Folder : File); }
    QString type(const QFileInfo& info) const override {
        // By the suffix only: "ventas.csv" gives "Archivo CSV", and a name without a suffix just
        // "Archivo".
        if (info.isDir()) return "Carpeta";
        return info.suffix().isEmpty() ? QString("Archivo") : "Archivo " + info.suffix().toUpper();
    }
};

// A file dialog of our own (never the platform's, which would read the
// files it lists), with those icons.
void SetUp(QFileDialog& dlg) {
    // The dialog does not take ownership of the provider, so one static object serves them all and
    // outlives each of them.
    static TIconosSinLeer icons;
    // Set before any other property, as Qt asks for this option; so SetUp has to be the first call
    // on a new dialog.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setIconProvider(&icons);
}

}  // namespace

QStringList QtFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        // Qt reads the patterns from the brackets; keep the caption's own.
        caption.remove(QRegularExpression("\\s*\\([^)]*\\)\\s*$"));
        // A closing bracket group in the caption has been cut by now, so "Texto (*.txt)" with
        // "*.txt;*.csv" becomes "Texto (*.txt *.csv)". The two-argument arg() fills both places at
        // once, so a "%2" inside a caption is not replaced.
        out << QString("%1 (%2)").arg(caption, patterns);
    }
    return out;
}

TIEInterfazComando TIEDialogosApp::Comandos(const TIELogEvent& onLog) {
    // The functions capture this, so the dialogs object must outlive the returned interface. Their
    // calls are virtual and reach whichever implementation is plugged in.
    TIEInterfazComando ui;
    ui.OnLog = onLog;
    ui.Confirmar = [this](const std::string& c, const std::string& t, TIETipoAviso k) {
        // Commands ask with "No" as the default, so pressing Enter or Escape without reading
        // refuses.
        return Confirmar(c, t, k, true);
    };
    ui.Mostrar = [this](const std::string& c, const std::string& t, TIETipoAviso k) {
        if (k == taError)
            Error(c, t);
        else if (k == taAdvertencia)
            Advertencia(c, t);
        else
            Informacion(c, t);
    };
    return ui;
}

bool TIEDialogosQt::Pregunta(const std::string& caption, const std::string& text) {
    return Confirmar(caption, text, taInformacion, false);
}

bool TIEDialogosQt::Confirmar(const std::string& caption, const std::string& text,
                              TIETipoAviso kind, bool defaultNo) {
    // taInformacion means a plain question here and gets the question icon; IconOf alone would
    // give the information one.
    QMessageBox box(kind == taInformacion ? QMessageBox::Question : IconOf(kind), ToQt(caption),
                    Text(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.button(QMessageBox::Yes)->setText("Sí");
    box.button(QMessageBox::No)->setText("No");
    if (defaultNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> TIEDialogosQt::Entrada(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& value) {
    QInputDialog dlg(parent_);
    dlg.setWindowTitle(ToQt(caption));
    dlg.setLabelText(ToQt(prompt));
    dlg.setTextValue(ToQt(value));
    dlg.setOkButtonText("Aceptar");
    dlg.setCancelButtonText("Cancelar");
    // nullopt tells a cancelled box from an accepted empty text, which comes back as an empty
    // string.
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    return dlg.textValue().toStdString();
}

TIERespuestaTabla TIEDialogosQt::TablaExistente(const std::string& caption,
                                                const std::string& text) {
    QMessageBox box(QMessageBox::Question, ToQt(caption), Text(text), QMessageBox::NoButton,
                    parent_);
    QPushButton* replace = box.addButton("Reemplazar", QMessageBox::YesRole);
    QPushButton* append = box.addButton("Añadir", QMessageBox::NoRole);
    QPushButton* fresh = box.addButton("Tabla nueva", QMessageBox::ActionRole);
    QPushButton* ownRows =
        box.addButton("Reemplazar las filas de este archivo", QMessageBox::ActionRole);
    ownRows->setObjectName("btnReemplazarArchivo");
    // Escape and the close button choose none of the three: nothing is loaded.
    QPushButton* none = box.addButton("Cancelar", QMessageBox::RejectRole);
    box.setEscapeButton(none);
    // With buttons of our own, exec()'s result does not identify the choice, so the clicked button
    // is compared instead.
    box.exec();
    if (box.clickedButton() == replace) return rtReemplazar;
    if (box.clickedButton() == append) return rtAnadir;
    if (box.clickedButton() == fresh) return rtNueva;
    if (box.clickedButton() == ownRows) return rtReemplazarArchivo;
    // Reached by "Cancelar", and by Escape or the close button, which count as that button.
    return rtNinguna;
}

void TIEDialogosQt::Error(const std::string& caption, const std::string& text) {
    Show(parent_, caption, text, QMessageBox::Critical);
}

void TIEDialogosQt::Informacion(const std::string& caption, const std::string& text) {
    Show(parent_, caption, text, QMessageBox::Information);
}

void TIEDialogosQt::AbrirArchivo(const std::string& path) {
    // fromLocalFile takes the text as a path, so a "#" or "%" in a file name is not read as part
    // of a URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(path)));
}

namespace {

// The open dialog in mode (one existing file, or several).
QStringList ChooseToOpen(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter, int& filterIndex, QFileDialog::FileMode mode) {
    QFileDialog dlg(parent, title, folder);
    SetUp(dlg);
    dlg.setFileMode(mode);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = QtFilters(filter);
    dlg.setNameFilters(filters);
    // The index counts from 1: 2 selects filters[1]. A value out of range, such as 0, leaves the
    // dialog's own first choice.
    if (filterIndex >= 1 && filterIndex <= filters.size())
        dlg.selectNameFilter(filters[filterIndex - 1]);
    if (dlg.exec() != QDialog::Accepted) return QStringList();
    // Written only after accepting, so cancelling keeps the caller's index. A filter not found in
    // the list gives -1 + 1 = 0, and of two equal filters the first one's number is returned.
    filterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return dlg.selectedFiles();
}

}  // namespace

QString TIEDialogosQt::ElegirArchivo(const QString& title, const QString& folder,
                                     const QString& filter, int& filterIndex) {
    const QStringList files =
        ChooseToOpen(parent_, title, folder, filter, filterIndex, QFileDialog::ExistingFile);
    return files.isEmpty() ? QString() : files.first();
}

QStringList TIEDialogosQt::ElegirArchivos(const QString& title, const QString& folder,
                                          const QString& filter, int& filterIndex) {
    return ChooseToOpen(parent_, title, folder, filter, filterIndex, QFileDialog::ExistingFiles);
}

QString TIEDialogosQt::ElegirDestino(const QString& title, const QString& folder,
                                     const QString& filter, const QString& defaultExt,
                                     const QString& proposedName) {
    QFileDialog dlg(parent_, title, folder);
    SetUp(dlg);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setNameFilters(QtFilters(filter));
    QString ext = defaultExt;
    // ".csv" and "csv" both end as "csv". Qt adds the suffix to a name typed without one.
    if (ext.startsWith('.')) ext.remove(0, 1);
    dlg.setDefaultSuffix(ext);
    // A bare name is placed in the folder given to the constructor.
    dlg.selectFile(proposedName);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}

QString TIEDialogosQt::ElegirCarpeta(const QString& title, const QString& folder) {
    QFileDialog dlg(parent_, title, folder);
    SetUp(dlg);
    dlg.setFileMode(QFileDialog::Directory);
    // Works only together with the Directory mode set just before.
    dlg.setOption(QFileDialog::ShowDirsOnly);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}

void TIEDialogosQt::Advertencia(const std::string& caption, const std::string& text) {
    Show(parent_, caption, text, QMessageBox::Warning);
}
