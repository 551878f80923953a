/*
 * Shows the activity log in a read-only text window that can follow its end, be cleared and be
 * saved. ShowLog refills the memo from the log, and AddLine appends to it afterwards; both call
 * FollowEnd, which scrolls only while its box is ticked. Clearing empties the memo and the log
 * together and emits Cleared, so that others can drop what they show of the log.
 */
#include "app/ulog.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <ctime>

#include "app/udialogos.h"
#include "core/uietexto.h"

TfrmLog::TfrmLog(TIEBitacora& log, TIEDialogosApp& dialogs, QWidget* parent)
    : QDialog(parent), log_(log), dialogs_(dialogs) {
    setObjectName("frmLog");
    setWindowTitle("Registro de actividad");
    resize(900, 520);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName("memLog");
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Families are tried in order, so the system's fixed-width font serves where Consolas is not
    // installed.
    mono.setFamilies({"Consolas", mono.family()});
    mono.setPixelSize(13);
    memo_->setFont(mono);
    auto* clear = new QPushButton("Limpiar", this);
    clear->setObjectName("btnLimpiar");
    auto* save = new QPushButton("Guardar como...", this);
    save->setObjectName("btnGuardar");
    follow_ = new QCheckBox("Seguir la última línea", this);
    follow_->setObjectName("chkAutoDesplazar");
    follow_->setChecked(true);
    auto* close = new QPushButton("Cerrar", this);
    close->setObjectName("btnCerrar");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addWidget(save);
    buttons->addWidget(follow_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(memo_);
    layout->addLayout(buttons);
    connect(clear, &QPushButton::clicked, this, &TfrmLog::ClearAll);
    connect(save, &QPushButton::clicked, this, &TfrmLog::SaveAs);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmLog::ShowLastLine() {
    // At the last line's start: each line's time stays in sight, however
    // long the line that ends the log.
    memo_->moveCursor(QTextCursor::End);
    memo_->moveCursor(QTextCursor::StartOfBlock);
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
    memo_->horizontalScrollBar()->setValue(0);
}

void TfrmLog::FollowEnd() {
    if (follow_->isChecked()) ShowLastLine();
}

void TfrmLog::SetLines(const std::deque<std::string>& lines) {
    QString text;
    for (const auto& l : lines)
        text += QString::fromStdString(l) + '\n';
    // Without this the memo would end in an empty line, and the next appended line would come
    // after it.
    if (!text.isEmpty()) text.chop(1);
    memo_->setPlainText(text);
    FollowEnd();
}

void TfrmLog::AddLine(const std::string& line) {
    memo_->appendPlainText(QString::fromStdString(line));
    FollowEnd();
}

void TfrmLog::ShowLog() {
    SetLines(log_.Lines());
    show();
    // Scrolls whatever the check box says, and after show, when the window has its real size.
    ShowLastLine();
    raise();
    activateWindow();
}

void TfrmLog::ClearAll() {
    memo_->clear();
    log_.Clear();
    emit Cleared();
}

void TfrmLog::SaveAs() {
    const QString proposed =
        QString::fromStdString("registro_" + StampMinutesText(std::time(nullptr)) + ".txt");
    const QString path = dialogs_.ElegirDestino(
        "Guardar el registro", QString(),
        "Archivo de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*", ".txt", proposed);
    if (path.isEmpty()) return;
    TIEStringArray lines;
    // Saves the text on show in the memo, split back into lines, rather than asking the log for
    // it.
    for (const QString& l : memo_->toPlainText().split('\n'))
        lines.push_back(l.toStdString());
    try {
        WriteLines(path.toStdString(), lines, false);
        // Logged after the writing, so this line is not in the saved file.
        log_.Log("Registro guardado en " + path.toStdString());
    } catch (const std::exception& e) {
        dialogs_.Error("Guardar el registro", e.what());
    }
}
