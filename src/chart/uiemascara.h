// The user's number conventions and the value masks that turn a chart's
// numbers into text: the one number-to-text routine of the chart subsystem.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chart/uiechartdata.h"

enum TIEPosicionMoneda : int {
    pmDelante = 0,         // $1
    pmDetras = 1,          // 1$
    pmDelanteEspacio = 2,  // $ 1
    pmDetrasEspacio = 3,   // 1 $
};

enum TIENegativoMoneda : int {
    nmSignoDelante = 0,  // -$1, -1 €: the sign before the whole text
    nmParentesis = 1,    // ($1), (1 €)
    nmSignoDetras = 2,   // $1-, 1 €-: the sign after the whole text
    nmSignoNumero = 3,   // $-1, -1 €: the sign right before the digits
};

// The user's number conventions for what the chart shows.
struct TIERegional {
    std::string Decimal = ",";
    std::string Miles = ".";
    std::string Moneda = "€";
    TIEPosicionMoneda PosicionMoneda = pmDetrasEspacio;
    TIENegativoMoneda NegativoMoneda = nmSignoDelante;
};
TIERegional RegionalEspanol();  // 1.234,57 and 1.234,50 €
TIERegional RegionalIngles();   // 1,234.57 and $1,234.50

// The mask of the format definition names; empty for fvAuto, fvMoneda and none.
std::string MascaraDeFormato(const TIEChartSpec* definition);
// The one number-to-text routine of the chart subsystem.
std::string FormatearValor(double x, const TIEChartSpec* definition, const TIERegional& regional);
// The same for an exact integer, every digit kept.
std::string FormatearEntero(int64_t x, const TIEChartSpec* definition, const TIERegional& regional);
// x formatted with a mask ("#,##0.00;(#,##0.00);-", "0.0E+00", "0 \"kg\"").
std::string FormatearConMascara(double x, std::string_view mascara, const TIERegional& regional);
// Shortest general text, up to 15 significant digits.
std::string TextoGeneral(double x, const TIERegional& regional);
// Regional currency text with 2 decimals.
std::string TextoMoneda(double x, const TIERegional& regional);
// 1234.5678, -25.5 and 0 formatted, joined by "   ·   ".
std::string EjemploFormato(const TIEChartSpec* definition, const TIERegional& regional);
