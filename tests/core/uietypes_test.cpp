/*
 * Checks the row, the table and the filter operators that the rest of the program builds on. A row
 * tells a null cell from an empty one and keeps its texts in a buffer of its own, so several tests
 * rewrite, null or cut cells and then look at the neighbours.
 */
#include "core/uietypes.h"

#include <gtest/gtest.h>

TEST(TIERow, NullAndEmptyAreDistinct) {
    TIERow row;
    // Writing past the end grows the row: cells 0 and 1 come into being as nulls.
    row.SetValue(2, "");
    EXPECT_EQ(row.Count(), 3);
    EXPECT_TRUE(row.IsNull(0));
    EXPECT_FALSE(row.IsNull(2));
    EXPECT_EQ(row.GetValue(2), "");
    row.SetNull(2);
    EXPECT_TRUE(row.IsNull(2));
    // Reading outside the row is allowed on both sides and gives null, or an empty text.
    EXPECT_TRUE(row.IsNull(-1));
    EXPECT_TRUE(row.IsNull(99));
    EXPECT_EQ(row.GetValue(99), "");
}

TEST(TIERow, RewritesKeepOtherCells) {
    TIERow row;
    row.Append("uno");
    row.Append("dos");
    row.AppendNull();
    row.SetValue(0, "un texto bastante mas largo que el primero");
    row.SetValue(1, "d");
    EXPECT_EQ(row.GetValue(0), "un texto bastante mas largo que el primero");
    EXPECT_EQ(row.GetValue(1), "d");
    EXPECT_TRUE(row.IsNull(2));
    // The lengths go from 1 to 50 again and again, so the middle cell keeps growing and shrinking.
    // The last round, 4999, leaves 50 characters.
    for (int i = 0; i < 5000; ++i)
        row.SetValue(1, std::string(static_cast<size_t>(i % 50 + 1), 'x'));
    EXPECT_EQ(row.GetValue(1), std::string(5000 % 50 == 0 ? 50 : 4999 % 50 + 1, 'x'));
    EXPECT_EQ(row.GetValue(0), "un texto bastante mas largo que el primero");
    row.SetValue(2, row.ValueView(0));  // aliasing its own buffer
    EXPECT_EQ(row.GetValue(2), row.GetValue(0));
    row.SetCount(1);
    EXPECT_EQ(row.Count(), 1);
    row.SetCount(-3);
    EXPECT_EQ(row.Count(), 0);
}

TEST(TIETable, HeaderlessColumnsAndPadding) {
    TIETable t;
    TIERow& r = t.AddRow();
    for (int i = 0; i < 4; ++i)
        r.SetValue(i, "x");
    t.AddRow().SetValue(0, "y");
    // The columns come first, named by position, and then NormalizeRows fills the short second row
    // with nulls up to four cells.
    t.EnsureColumns(4);
    t.NormalizeRows();
    ASSERT_EQ(t.ColumnCount(), 4);
    EXPECT_EQ(t.Column(0).Name, "Columna_1");
    EXPECT_EQ(t.Column(3).Name, "Columna_4");
    EXPECT_EQ(t.Row(1).Count(), 4);
    EXPECT_TRUE(t.Row(1).IsNull(3));
    EXPECT_THROW(t.Column(4), std::out_of_range);
}

TEST(TIETable, PromoteHeaderKeepsNameOfBlankCell) {
    TIETable t;
    t.AddColumn("A");
    t.AddColumn("B");
    TIERow& h = t.AddRow();
    h.SetValue(0, " Nombre ");
    h.SetValue(1, "  ");
    h.SetValue(2, "Tercera");
    // The row has three cells for two columns, so a third column appears. A blank cell leaves the
    // old name, names are trimmed, the promoted row leaves the table, and FieldName keeps the
    // original.
    t.PromoteHeaderRow(0);
    EXPECT_EQ(t.RowCount(), 0);
    ASSERT_EQ(t.ColumnCount(), 3);
    EXPECT_EQ(t.Column(0).Name, "Nombre");
    EXPECT_EQ(t.Column(1).Name, "B");
    EXPECT_EQ(t.Column(2).Name, "Tercera");
    EXPECT_EQ(t.Column(0).FieldName, "A");
    t.PromoteHeaderRow(5);  // invalid index: nothing happens
    EXPECT_EQ(t.ColumnCount(), 3);
}

TEST(TIETable, RemoveEmptyRowsAndTruncate) {
    TIETable t;
    t.AddColumn("A");
    t.AddColumn("B");
    t.AddRow().SetValue(0, "1");
    t.AddRow().SetValue(0, "   ");
    t.AddRow();
    TIERow& r = t.AddRow();
    r.SetValue(0, " ");
    r.SetValue(1, "z");
    // The row of blanks and the row with no cells go; one cell with text is enough to keep a row.
    EXPECT_EQ(t.RemoveEmptyRows(), 2);
    ASSERT_EQ(t.RowCount(), 2);
    EXPECT_EQ(t.Row(0).GetValue(0), "1");
    EXPECT_EQ(t.Row(1).GetValue(1), "z");
    t.TruncateRows(-3);
    EXPECT_EQ(t.RowCount(), 0);
}

TEST(TIETable, IndexOfColumnFoldsAsciiOnly) {
    TIETable t;
    t.AddColumn("IMPORTE");
    t.AddColumn("Año");
    EXPECT_EQ(t.IndexOfColumn("importe"), 0);
    // The A folds and "ñ" matches itself byte for byte; "Ñ" has other bytes and does not fold.
    EXPECT_EQ(t.IndexOfColumn("año"), 1);
    EXPECT_EQ(t.IndexOfColumn("AÑO"), -1);
}

TEST(TIEOperadorFiltro, Classification) {
    // A negated operator leads to its positive one, and a positive one to itself. ofVacio is not a
    // negation, though it needs no value.
    EXPECT_EQ(OperadorBase(ofNoRango), ofRango);
    EXPECT_EQ(OperadorBase(ofNoLista), ofLista);
    EXPECT_EQ(OperadorBase(ofVacio), ofVacio);
    EXPECT_FALSE(EsNegado(ofVacio));
    EXPECT_TRUE(EsNegado(ofDiferente));
    EXPECT_EQ(OperadorBase(ofNoCoincide), ofCoincide);
    EXPECT_EQ(OperadorBase(ofCoincide), ofCoincide);
    EXPECT_TRUE(EsNegado(ofNoCoincide));
    EXPECT_FALSE(EsNegado(ofCoincide));
    EXPECT_FALSE(SinValor(ofCoincide));
    EXPECT_TRUE(SinValor(ofNoVacio));
    EXPECT_FALSE(SinValor(ofIgual));
}

TEST(TIERow, NullingAMiddleCellShiftsTheOthers) {
    TIERow row;
    row.Append("alfa");
    row.Append("beta");
    row.Append("gamma");
    row.SetNull(1);
    EXPECT_TRUE(row.IsNull(1));
    EXPECT_EQ(row.GetValue(0), "alfa");
    EXPECT_EQ(row.GetValue(2), "gamma");
    // With false the cell becomes an empty text instead of a null.
    row.SetNull(1, false);
    EXPECT_FALSE(row.IsNull(1));
    EXPECT_EQ(row.GetValue(1), "");
    row.SetValue(1, "b");
    row.SetValue(5, "fin");
    row.ShrinkToFit();
    EXPECT_EQ(row.GetValue(1), "b");
    EXPECT_EQ(row.GetValue(2), "gamma");
    EXPECT_TRUE(row.IsNull(4));
    EXPECT_EQ(row.GetValue(5), "fin");
    // Cutting and growing again must not bring back "gamma": the new cells are null.
    row.SetCount(2);
    row.SetCount(4);
    EXPECT_TRUE(row.IsNull(2));
    EXPECT_TRUE(row.IsNull(3));
    EXPECT_EQ(row.GetValue(1), "b");
}
