#include "cli/uiecliregional.h"

#include <langinfo.h>
#include <locale.h>

#include <climits>
#include <string>

#include "core/uieini.h"
#include "core/uierutas.h"

namespace {

char Item(nl_item item, locale_t loc) {
    // Numeric locale items are a raw byte, not a digit: a setting of 1 is the byte 1, not the
    // character '1'.
    const char* text = nl_langinfo_l(item, loc);
    return text ? text[0] : CHAR_MAX;
}

}  // namespace

TIERegional RegionalDeLaMaquina() {
    TIERegional r;
    locale_t loc =
        newlocale(LC_NUMERIC_MASK | LC_MONETARY_MASK, "", static_cast<locale_t>(nullptr));
    // A locale the environment names but the machine lacks: the plain one.
    if (!loc)
        loc = newlocale(LC_NUMERIC_MASK | LC_MONETARY_MASK, "C", static_cast<locale_t>(nullptr));
    if (!loc) return r;
    r.Decimal = nl_langinfo_l(RADIXCHAR, loc);
    if (r.Decimal.empty()) r.Decimal = ".";
    r.Miles = nl_langinfo_l(THOUSEP, loc);
    r.Moneda = nl_langinfo_l(CURRENCY_SYMBOL, loc);
    const bool delante = Item(P_CS_PRECEDES, loc) == 1;
    const bool espacio = Item(P_SEP_BY_SPACE, loc) == 1;
    r.PosicionMoneda =
        delante ? (espacio ? pmDelanteEspacio : pmDelante) : (espacio ? pmDetrasEspacio : pmDetras);
    switch (Item(N_SIGN_POSN, loc)) {
        case 0:
            r.NegativoMoneda = nmParentesis;
            break;
        case 2:
            r.NegativoMoneda = nmSignoDetras;
            break;
        case 3:  // right before the symbol
            r.NegativoMoneda = delante ? nmSignoDelante : nmSignoNumero;
            break;
        case 4:  // right after the symbol
            r.NegativoMoneda = delante ? nmSignoNumero : nmSignoDetras;
            break;
        default:
            r.NegativoMoneda = nmSignoDelante;
    }
    freelocale(loc);
    // A locale without a currency (C, C.UTF-8): the settings' symbol after
    // the amount, the euro when they name none.
    if (r.Moneda.empty()) {
        r.Moneda = TIEIniFile(DefaultSettingsFile()).ReadString("General", "Moneda", "");
        if (r.Moneda.empty()) r.Moneda = TIERegional().Moneda;
        r.PosicionMoneda = pmDetrasEspacio;
    }
    return r;
}
