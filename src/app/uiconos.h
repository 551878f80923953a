// The program's button and menu pictures, drawn at run time in 16 and 24
// pixels. By number: 1 chart, 2 scatter chart, 3 import, 4 export, 5 copy,
// 6 paste, 7 cut, 8 filter with a tick, 9 filter with a plus, 10 filter with
// a cross, 11 bar chart with a tick, 12 bar chart with a plus, 13 bar chart
// with a cross, 14 PDF page, 15 data table, 16 folder with a cross, 17 two
// folders with a cross; any other number is the exit door.
#pragma once

#include <QIcon>
#include <QPixmap>

enum : int {
    icoGrafica = 1,
    icoDispersion = 2,
    icoImportar = 3,
    icoExportar = 4,
    icoCopiar = 5,
    icoPegar = 6,
    icoCortar = 7,
    icoFiltroAplicar = 8,
    icoFiltroGuardar = 9,
    icoFiltroBorrar = 10,
    icoConfigAplicar = 11,
    icoConfigGuardar = 12,
    icoConfigBorrar = 13,
    icoPdf = 14,
    icoTabla = 15,
    icoCerrarPestana = 16,
    icoCerrarPestanas = 17,
    icoSalir = 18,
};

QPixmap IconPixmap(int number, int size);
// Both sizes in one icon.
QIcon ProgramIcon(int number);
// The program's picture (splash window and About box).
QPixmap ProgramPicture(const QSize& size);
