// Drill-down path: its steps, their descriptions, the record filter and the
// distinct-value counts of the candidate fields.
#include "chart/uieruta.h"

#include <unordered_set>

#include "chart/uierecorrido.h"
#include "chart/uiesincaso.h"
#include "core/uieformato.h"

namespace {

using TTextos = std::unordered_set<std::string, TIEHashTexto, std::equal_to<>>;

// The field's text as the chart's categories form it, untrimmed; empty for
// the rows without a value (null or blank), which no text names.
std::string_view TextoCategoria(const RowCursor& fila, int columna, TIEFieldKind kind,
                                std::string& buffer) {
    // The view may point into buffer, so it holds only until the next call given the same buffer.
    // Null and blank both come back empty, which lets callers test text.empty() alone.
    const std::string_view text =
        fila.IsNull(columna) ? std::string_view() : TextoDeCampo(fila, columna, kind, buffer);
    return TrimView(text).empty() ? std::string_view() : text;
}

// A step's text for a category: blank for that of the rows without a value.
std::string TextoDeCategoria(const TIEChartDatos& datos, int indice) {
    // The blank replaces whatever label Categorias shows for that category, and the TIEFiltroRuta
    // constructor turns it back into SinValor.
    return datos.EsSinValor(indice) ? std::string() : datos.Categorias[static_cast<size_t>(indice)];
}

}  // namespace

// ---- Path filter ----

struct TIEFiltroRuta::Paso {
    std::string Campo;
    TTextos Exactos;           // the step's texts as written: the fast path
    TIEIndiceSinCaso SinCaso;  // the same texts, letter case ignored
    bool SinValor = false;     // the rows without a value are among them
    bool Negar = false;        // an "Otros" step: none of its texts
    int Columna = -1;          // in the walk
    TIEFieldKind Kind = fkText;
    // Scratch space for TextoCategoria. Acepta writes here and inside SinCaso although it is
    // const, so one filter must not test rows on two threads at once.
    std::string Buffer;
};

TIEFiltroRuta::TIEFiltroRuta(const TIERutaDrill& ruta) {
    for (const auto& paso : ruta) {
        auto p = std::make_unique<Paso>();
        p->Campo = paso.Campo;
        p->Negar = paso.EsOtros;
        // An ordinary step becomes a list of one text, so both kinds share the loop. An "Otros"
        // step with Excluir {"Norte", ""} ends with Exactos {"Norte"}, SinValor true and Negar
        // true.
        const TIEStringArray valor{paso.Valor};
        for (const auto& t : paso.EsOtros ? paso.Excluir : valor) {
            if (TrimView(t).empty()) {
                p->SinValor = true;
                continue;
            }
            p->Exactos.insert(t);
            if (p->SinCaso.Buscar(t) < 0) p->SinCaso.Agregar(t, 0);
        }
        pasos_.push_back(std::move(p));
    }
}

TIEFiltroRuta::~TIEFiltroRuta() = default;

// Call it before the walk is opened, because it adds columns to campos; two steps on one field
// share a column.
void TIEFiltroRuta::Enlazar(const TIEDataset& dataset, std::vector<int>& campos) {
    for (auto& p : pasos_) {
        const int field = dataset.FieldIndex(p->Campo);
        if (field < 0)
            throw EIEError(
                Format("El campo \"%s\" del drill-down ya no está en los datos.", p->Campo));
        p->Kind = FieldKindFromDataType(dataset.Field(field).DataType);
        p->Columna = ColumnaDe(campos, field);
    }
    // Reached only once every step has its column; after a throw on the first binding, Acepta
    // keeps refusing rows.
    enlazado_ = true;
}

bool TIEFiltroRuta::Acepta(const RowCursor& fila) const {
    if (!enlazado_) return pasos_.empty();
    for (const auto& p : pasos_) {
        const std::string_view text = TextoCategoria(fila, p->Columna, p->Kind, p->Buffer);
        // Folding costs more than a hash lookup, so SinCaso is asked only when the exact text
        // misses.
        const bool esta =
            text.empty() ? p->SinValor : p->Exactos.contains(text) || p->SinCaso.Contiene(text);
        // An ordinary step rejects a row whose text is absent, an "Otros" step one whose text is
        // present. The first failing step settles it, so the steps combine as AND.
        if (esta == p->Negar) return false;
    }
    return true;
}

// ---- Distinct values ----

int64_t ContarValores(TIEDataset* dataset, const TIERutaDrill& ruta, const TIEStringArray& campos,
                      TIEConteos& conteos, const TIEProgressEvent& onProgreso) {
    // Zeroed first, so a missing field or a cancelled count leaves zeros rather than old figures.
    conteos.assign(campos.size(), 0);
    if (!dataset || !dataset->Active()) throw EIEError("El origen de datos no está abierto.");
    TIEDataset& ds = *dataset;
    struct TCampo {
        size_t Posicion;
        int Columna;  // in the walk
        TIEFieldKind Kind;
        TTextos Vistos;
        TIEIndiceSinCaso Distintos;
        bool SinValor;  // rows without a value: one value more
    };
    std::vector<int> leidos;
    std::vector<TCampo> lista;
    for (size_t i = 0; i < campos.size(); ++i) {
        const int f = ds.FieldIndex(campos[i]);
        if (f >= 0)
            lista.push_back({i,
                             ColumnaDe(leidos, f),
                             FieldKindFromDataType(ds.Field(f).DataType),
                             {},
                             {},
                             false});
    }
    TIEFiltroRuta filtro(ruta);
    // Must precede OpenWalk: the filter may add fields to leidos that the walk has to read.
    filtro.Enlazar(ds, leidos);

    int64_t aceptados = 0;
    const int64_t total = ds.RecordCount();
    const std::unique_ptr<RowCursor> fila = ds.OpenWalk(leidos);
    std::string buffer;
    for (int64_t n = 0; fila->Next(); ++n) {
        if (onProgreso) {
            bool cancel = false;
            onProgreso(n, total, cancel);
            if (cancel) throw EIECancelado("Recuento cancelado por el usuario.");
        }
        if (!filtro.Acepta(*fila)) continue;
        ++aceptados;
        for (auto& c : lista) {
            // The columns share buffer; each text is used up before the next column overwrites it.
            const std::string_view text = TextoCategoria(*fila, c.Columna, c.Kind, buffer);
            if (text.empty()) {
                c.SinValor = true;
                continue;
            }
            if (c.Vistos.contains(text)) continue;
            if (c.Distintos.Buscar(text) < 0) c.Distintos.Agregar(text, 0);
            c.Vistos.emplace(text);
        }
    }
    // Norte, NORTE, Sur and a null row give two folded texts plus one for the missing value, so 3.
    for (const auto& c : lista)
        conteos[c.Posicion] = static_cast<int32_t>(c.Distintos.Size() + (c.SinValor ? 1 : 0));
    return aceptados;
}

TIERutaDrill AgregarPaso(const TIERutaDrill& ruta, const TIEPasoRuta& paso) {
    TIERutaDrill nueva = ruta;
    nueva.push_back(paso);
    return nueva;
}

std::string TextoPaso(const TIEPasoRuta& paso) {
    if (paso.EsOtros) return "Otros";
    return TrimView(paso.Valor).empty() ? kEtiquetaSinValor : paso.Valor;
}

std::string DescribirRuta(const TIERutaDrill& ruta, const std::string& extra) {
    std::string text;
    for (size_t i = 0; i < ruta.size(); ++i) {
        if (i > 0) text += "->";
        text += ruta[i].Campo + "(" + TextoPaso(ruta[i]) + ")";
    }
    // Steps Zona=Norte and Mes=Enero with extra "Ciudad" give "Zona(Norte)->Mes(Enero)->Ciudad";
    // without steps, extra stands alone.
    if (!extra.empty()) text += (text.empty() ? "" : "->") + extra;
    return text;
}

std::string DescribirRutaLarga(const TIERutaDrill& ruta) {
    std::string text;
    for (size_t i = 0; i < ruta.size(); ++i) {
        if (i > 0) text += "  ·  ";
        text += ruta[i].Campo + " = " + TextoPaso(ruta[i]);
    }
    return text;
}

TIEPasoRuta PasoDeElemento(const TIEChartDatos* datos, const TIEChartSpec& definition, int indice) {
    if (!datos || indice < 0 || indice >= datos->CategoriaCount())
        throw EIEError("No hay ningún elemento de la gráfica en ese punto.");
    TIEPasoRuta paso;
    paso.Campo = definition.CampoX;
    paso.Valor = TextoDeCategoria(*datos, indice);
    // The folded rest is the last category. With five categories and indice 4, Excluir receives
    // the texts of 0 to 3, and a blank among them keeps the rows without a value out of the rest.
    if (datos->HayOtros && indice == datos->CategoriaCount() - 1) {
        paso.EsOtros = true;
        for (int i = 0; i < indice; ++i)
            paso.Excluir.push_back(TextoDeCategoria(*datos, i));
    }
    return paso;
}
