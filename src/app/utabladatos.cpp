/*
 * Shows a table of texts in a modal grid and copies it whole to the clipboard. Mostrar is the full
 * path: Cargar fills the grid and sizes the window, the stored placement is applied, exec() waits
 * for the user, and the placement is saved. Row 0 of the table holds the column titles and the
 * last row may hold totals. Cargar keeps the table and the totals flag, and Copiar works from
 * those rather than from the grid, so both must change together.
 */
#include "app/utabladatos.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/uiconos.h"
#include "app/uventanas.h"
#include "chart/uiechartdata.h"
#include "chart/uietabladatos.h"
#include "core/uieformato.h"

namespace {

const QColor kAzulTotales(0xD9, 0xE1, 0xF2);
const QColor kFilaAlterna(0xF2, 0xF2, 0xF2);
constexpr const char* kVentana = "TablaDatos";

// Converts pixels designed for 96 dpi: 16 becomes 24 at 144 dpi. Fractions are cut off.
int Escalado(const QWidget* w, int pixels) {
    return static_cast<int>(pixels * w->logicalDpiX() / 96.0);
}

}  // namespace

TfrmTablaDatos::TfrmTablaDatos(const std::string& settingsFile, QWidget* parent)
    : QDialog(parent), settingsFile_(settingsFile) {
    setObjectName("frmTablaDatos");
    setWindowTitle(QString::fromUtf8("Tabla de datos de la gráfica"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    lblTitulo_ = new QLabel(this);
    lblTitulo_->setObjectName("lblTitulo");
    QFont bold = lblTitulo_->font();
    bold.setBold(true);
    lblTitulo_->setFont(bold);
    lblResumen_ = new QLabel(this);
    lblResumen_->setObjectName("lblResumen");
    QPalette gris = lblResumen_->palette();
    // Taking the palette's own disabled colour keeps the grey in step with the system theme.
    gris.setColor(QPalette::WindowText, gris.color(QPalette::Disabled, QPalette::WindowText));
    lblResumen_->setPalette(gris);
    grid_ = new QTableWidget(this);
    grid_->setObjectName("grid");
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setAlternatingRowColors(true);
    QPalette alterna = grid_->palette();
    alterna.setColor(QPalette::AlternateBase, kFilaAlterna);
    grid_->setPalette(alterna);
    QFont cabecera = grid_->horizontalHeader()->font();
    cabecera.setBold(true);
    grid_->horizontalHeader()->setFont(cabecera);
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    btnCopiar_ = new QPushButton(ProgramIcon(icoCopiar), "Copiar tabla", this);
    btnCopiar_->setObjectName("btnCopiar");
    btnCopiar_->setToolTip(QString::fromUtf8(
        "Copia la tabla al portapapeles (también con Ctrl+C), lista para pegar en Excel, Word o "
        "un correo."));
    lblCopiado_ = new QLabel(this);
    lblCopiado_->setObjectName("lblCopiado");
    lblCopiado_->setPalette(gris);
    auto* cerrar = new QPushButton("Cerrar", this);
    cerrar->setObjectName("btnCerrar");
    auto* abajo = new QHBoxLayout;
    abajo->addWidget(btnCopiar_);
    abajo->addWidget(lblCopiado_, 1);
    abajo->addWidget(cerrar);
    layout->addWidget(lblTitulo_);
    layout->addWidget(lblResumen_);
    layout->addWidget(grid_, 1);
    layout->addLayout(abajo);
    connect(btnCopiar_, &QPushButton::clicked, this, &TfrmTablaDatos::Copiar);
    connect(cerrar, &QPushButton::clicked, this, &QDialog::accept);
    auto* copiar = new QShortcut(QKeySequence::Copy, this);
    copiar->setContext(Qt::WindowShortcut);
    connect(copiar, &QShortcut::activated, this, &TfrmTablaDatos::Copiar);
}

void TfrmTablaDatos::Cargar(const TIETablaTexto& tabla, const std::string& titulo,
                            const std::string& resumen, bool conTotales) {
    tabla_ = tabla;
    // Totals need a row besides the header; with the header alone, Copiar would count 1 - 1 - 1 =
    // -1 rows.
    totales_ = conTotales && tabla.size() >= 2;
    lblTitulo_->setText(QString::fromStdString(titulo));
    lblResumen_->setText(QString::fromStdString(resumen));
    lblResumen_->setToolTip(lblResumen_->text());
    lblCopiado_->clear();
    // The header row fixes the number of columns: cells beyond it in longer rows are dropped, and
    // shorter rows leave blanks.
    const int columnas = tabla.empty() ? 0 : static_cast<int>(tabla[0].size());
    // A table with no data still gets one blank row.
    const int filas = std::max(1, static_cast<int>(tabla.size()) - 1);
    grid_->clear();
    grid_->setColumnCount(columnas);
    grid_->setRowCount(filas);
    for (int c = 0; c < columnas; ++c) {
        auto* titleItem = new QTableWidgetItem(QString::fromStdString(tabla[0][c]));
        titleItem->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                           : Qt::AlignRight | Qt::AlignVCenter);
        grid_->setHorizontalHeaderItem(c, titleItem);
    }
    for (size_t r = 1; r < tabla.size(); ++r) {
        // In a table of 5 rows, r = 4 is the totals row.
        const bool esTotal = totales_ && r + 1 == tabla.size();
        for (int c = 0; c < columnas && c < static_cast<int>(tabla[r].size()); ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(tabla[r][c]));
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            if (esTotal) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
                item->setBackground(kAzulTotales);
            }
            // Row 0 went to the header, so table row r lands in grid row r - 1; the grid owns the
            // item.
            grid_->setItem(static_cast<int>(r) - 1, c, item);
        }
    }
    // Comes last, as the sizes are measured from the filled grid and labels.
    Dimensionar();
}

void TfrmTablaDatos::Dimensionar() {
    grid_->resizeColumnsToContents();
    int ancho = 0;
    for (int c = 0; c < grid_->columnCount(); ++c) {
        grid_->setColumnWidth(c, grid_->columnWidth(c) + Escalado(this, 16));
        ancho += grid_->columnWidth(c);
    }
    const QRect pantalla = screen() ? screen()->availableGeometry() : QRect(0, 0, 1280, 800);
    const int resumen = lblResumen_->fontMetrics().horizontalAdvance(lblResumen_->text());
    int w = std::max({ancho + Escalado(this, 30), resumen + 8, Escalado(this, 616)});
    // Applied last, so the screen wins over the 616 minimum: a screen 1280 wide allows 1280 * 8 /
    // 10 = 1024.
    w = std::min(w, pantalla.width() * 8 / 10);
    const int filaAlto = grid_->verticalHeader()->defaultSectionSize();
    int h = grid_->rowCount() * filaAlto + grid_->horizontalHeader()->sizeHint().height() +
            Escalado(this, 8);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. At 96 dpi on a screen 800 high the range is 160 to 480: 10 rows of 30 with a
    // header of 30 ask for 338 and get it.
    h = std::clamp(h, Escalado(this, 160),
                   std::max(Escalado(this, 160), pantalla.height() * 6 / 10));
    // The grid gets that height; the labels and buttons keep theirs.
    const int resto = std::max(0, sizeHint().height() - grid_->sizeHint().height());
    resize(w, h + resto);
}

void TfrmTablaDatos::Copiar() {
    // Before the first Cargar, or with an empty table, the clipboard keeps what it had.
    if (tabla_.empty()) return;
    auto* mime = new QMimeData;
    // Both forms go in one object, so that the program pasting can choose; the clipboard takes
    // ownership of it.
    mime->setHtml(QString::fromStdString(TablaComoHtml(tabla_, totales_)));
    mime->setText(QString::fromStdString(TablaComoTexto(tabla_)));
    QApplication::clipboard()->setMimeData(mime);
    const int columnas = static_cast<int>(tabla_[0].size());
    // Counts data rows only: 12 rows with header and totals report 10.
    const int filas = static_cast<int>(tabla_.size()) - 1 - (totales_ ? 1 : 0);
    lblCopiado_->setText(QString::fromStdString(
        totales_ ? Format("Copiada: %d fila(s) y totales, %d columna(s).", filas, columnas)
                 : Format("Copiada: %d fila(s), %d columna(s).", filas, columnas)));
}

void TfrmTablaDatos::Mostrar(const TIETablaTexto& tabla, const std::string& titulo,
                             const std::string& resumen, bool conTotales) {
    Cargar(tabla, titulo, resumen, conTotales);
    // Must follow Cargar, whose resize() would override a restored size.
    RestorePlacement(this, settingsFile_, kVentana);
    exec();
    // Runs however the dialog was closed, as the result of exec() is not looked at.
    SavePlacement(this, settingsFile_, kVentana);
}
