/*
 * Builds the whole About box in its constructor: picture, read-only text and a button that closes
 * it with accept. The widgets belong to the dialog, which deletes them, and no pointer to them is
 * kept.
 */
#include "app/uacerca.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/uiconos.h"

TfrmAcerca::TfrmAcerca(QWidget* parent) : QDialog(parent) {
    setObjectName("frmAcerca");
    setWindowTitle("Acerca de Korvane");
    auto* picture = new QLabel(this);
    picture->setObjectName("imgAcerca");
    picture->setPixmap(ProgramPicture(QSize(360, 240)));
    picture->setAlignment(Qt::AlignCenter);
    auto* text = new QTextEdit(this);
    text->setObjectName("memAcerca");
    text->setReadOnly(true);
    text->setFixedHeight(80);
    text->setPlainText(QString("Korvane\n\n") + kBuildLabel);
    // Alignment belongs to each block, and setPlainText makes one per line: the name, the blank
    // line and the build label. Changing the format adds no blocks, so walking them meanwhile
    // works.
    for (QTextBlock b = text->document()->begin(); b.isValid(); b = b.next()) {
        QTextCursor cursor(b);
        QTextBlockFormat format = cursor.blockFormat();
        format.setAlignment(Qt::AlignHCenter);
        cursor.setBlockFormat(format);
    }
    auto* ok = new QPushButton("Aceptar", this);
    ok->setObjectName("btnAceptar");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(text);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}
