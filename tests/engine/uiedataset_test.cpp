// The fetched result set: its compact storage, field types, canonical field
// texts and its conversion into a table.
#include "engine/uiedataset.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using TCell = std::optional<std::string>;

// A dataset with the given declared columns and rows; nullopt is NULL.
std::unique_ptr<TIEDataset> Make(const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::vector<std::vector<TCell>>& rows) {
    // Rows go in cell by cell in field order and EndRow closes each one. A row may hold fewer
    // cells than there are fields, or none, and the dataset is opened at the end, once it is
    // complete.
    auto d = std::make_unique<TIEDataset>();
    // The table made by DatasetToTable takes over this name, which
    // CopiesRowsAndSizesColumnsFromTheirTexts compares.
    d->Name = "IEQuery";
    for (const auto& [name, type] : fields)
        d->AddField(FieldFromDeclared(name, type));
    for (const auto& row : rows) {
        for (const auto& cell : row) {
            if (cell) {
                d->AppendText(*cell);
            } else {
                d->AppendNull();
            }
        }
        // This runs for a row without cells too, so an empty list still counts as a record.
        d->EndRow();
    }
    d->SetActive(true);
    return d;
}

}  // namespace

TEST(Dataset, KeepsNullsEmptyTextsAndBytes) {
    // The length has to be given: built from the bare literal, the string would end at the NUL
    // byte and hold only "a".
    const std::string bytes("a\0b", 3);
    auto d = Make({{"a", "TEXT"}, {"b", "TEXT"}, {"c", "TEXT"}},
                  {{"", std::nullopt, bytes}, {std::nullopt, "x", ""}, {"ü", "", std::nullopt}});
    ASSERT_EQ(d->RecordCount(), 3);
    // Cell gives "" for a NULL as well as for an empty text, so CellIsNull is the only way to tell
    // the two apart.
    EXPECT_FALSE(d->CellIsNull(0, 0));
    EXPECT_EQ(d->Cell(0, 0), "");
    EXPECT_TRUE(d->CellIsNull(0, 1));
    EXPECT_EQ(d->Cell(0, 2), bytes);
    EXPECT_TRUE(d->CellIsNull(1, 0));
    EXPECT_EQ(d->Cell(1, 1), "x");
    EXPECT_EQ(d->Cell(2, 0), "ü");
    EXPECT_TRUE(d->CellIsNull(2, 2));
    // Out of range reads are null, not a crash.
    EXPECT_TRUE(d->CellIsNull(3, 0));
    EXPECT_TRUE(d->CellIsNull(0, 3));
    EXPECT_EQ(d->Cell(-1, 0), "");
    // Field names are looked up without regard to case, so "B" finds column "b" at index 1; an
    // unknown name gives -1.
    EXPECT_EQ(d->FieldIndex("B"), 1);
    EXPECT_EQ(d->FieldIndex("z"), -1);
}

TEST(Dataset, ShortRowsArePaddedWithNulls) {
    // The first row gives one of its two cells and the second gives none. Both count as records,
    // and the cells that were not appended read as NULL.
    auto d = Make({{"a", "TEXT"}, {"b", "TEXT"}}, {{"1"}, {}});
    EXPECT_EQ(d->RecordCount(), 2);
    EXPECT_EQ(d->Cell(0, 0), "1");
    EXPECT_TRUE(d->CellIsNull(0, 1));
    EXPECT_TRUE(d->CellIsNull(1, 0));
}

TEST(Dataset, ACellCostsFourBytesPlusItsText) {
    TIEDataset d;
    for (int i = 0; i < 24; ++i)
        d.AddField(FieldFromDeclared("c" + std::to_string(i), "TEXT"));
    // This makes 2.4 million cells of eight bytes each, enough for the fixed costs of the dataset
    // to vanish in the average per cell.
    const int rows = 100000;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 24; ++c)
            d.AppendText("12345678");
        d.EndRow();
    }
    d.SetActive(true);
    // The need per cell is 4 bytes, the 8 of its text, and 8 bytes per row shared by 24 cells,
    // about 12.33 in all. The limit below is twice that, about 24.67.
    const double perCell = double(d.MemoryBytes()) / (rows * 24.0);
    EXPECT_LT(perCell, 2 * (4 + 8 + 8 / 24.0));  // vector growth may double the need
    // Reading the very last cell shows that positions still hold after all the growth.
    EXPECT_EQ(d.Cell(rows - 1, 23), "12345678");
}

TEST(Dataset, RowsLargerThanABlockStayWhole) {
    TIEDataset d;
    for (int i = 0; i < 3; ++i)
        d.AddField(FieldFromDeclared("c" + std::to_string(i), "BLOB"));
    std::vector<std::string> cells;
    for (int r = 0; r < 6; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Each cell has about 1.5 million bytes, so a row passes 4.5 million. Length and
            // letter together identify the cell: (0,1) and (1,0) are both filled with 'b', but
            // have 1500001 and 1501000 bytes.
            cells.push_back(std::string(size_t(1500000) + r * 1000 + c, char('a' + r + c)));
            d.AppendText(cells.back());
        }
        d.EndRow();
    }
    // Comparing inside EXPECT_TRUE makes a mismatch print just the row and column instead of two
    // texts of a megabyte and a half. The dataset is not activated here, so Cell does not depend
    // on SetActive.
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(d.Cell(r, c) == cells[r * 3 + c]) << r << c;
}

TEST(Dataset, CursorAndBookmark) {
    auto d = Make({{"a", "INTEGER"}}, {{"1"}, {"2"}, {"3"}});
    d->First();
    d->Next();
    EXPECT_EQ(d->AsText(0), "2");
    // The bookmark is taken on the second record and must still lead there after the cursor has
    // run off the end.
    const auto mark = d->GetBookmark();
    d->Next();
    // The first of these two steps reaches the last record and the second goes beyond it; Eof
    // turns true only there, not on the last record.
    d->Next();
    EXPECT_TRUE(d->Eof());
    d->Next();  // stays at the end
    // Record numbers start at 0, so 3 is the position just after the last of three records.
    EXPECT_EQ(d->RecNo(), 3);
    d->GotoBookmark(mark);
    EXPECT_EQ(d->AsText(0), "2");
    d->DisableControls();
    EXPECT_TRUE(d->ControlsDisabled());
    d->EnableControls();
    d->EnableControls();  // unbalanced: harmless
    EXPECT_FALSE(d->ControlsDisabled());
}

TEST(DataTypes, FromDeclaredTypes) {
    struct Case {
        const char* declared;
        TIEDataType type;
        int size;
        TIEFieldKind kind;
    } cases[] = {
        {"VARCHAR(50)", dtString, 50, fkText},
        {"varchar ( 12 )", dtString, 12, fkText},
        {"CHAR(3)", dtString, 3, fkText},
        {"TEXT", dtMemo, 0, fkMemo},
        {"INTEGER", dtInteger, 0, fkInteger},
        {"int", dtInteger, 0, fkInteger},
        {"BIGINT", dtLargeInt, 0, fkLargeInt},
        {"DOUBLE", dtFloat, 0, fkFloat},
        {"REAL", dtFloat, 0, fkFloat},
        {"FLOAT", dtFloat, 0, fkFloat},
        {"NUMERIC(10,2)", dtFloat, 0, fkFloat},
        {"BOOLEAN", dtBoolean, 0, fkBool},
        {"DATE", dtDate, 0, fkDate},
        {"DATETIME", dtDateTime, 0, fkDateTime},
        {"TIMESTAMP", dtDateTime, 0, fkDateTime},
        {"TIME", dtTime, 0, fkTime},
        {"BLOB", dtBlob, 0, fkText},
        {"", dtUnknown, 0, fkText},
        {"GUID", dtString, 0, fkText},
    };
    // Only the character types take a size from the parentheses: VARCHAR(50) gives 50, while
    // NUMERIC(10,2) gives 0. A name such as GUID falls back to a string without size, and an empty
    // declaration is unknown but still treated as text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        const TIEField f = FieldFromDeclared("x", c.declared);
        EXPECT_EQ(f.DataType, c.type);
        EXPECT_EQ(f.Size, c.size);
        // The declaration is kept as written, with its case and inner spaces, although it is
        // matched without regard to either.
        EXPECT_EQ(f.DeclaredType, c.declared);
        EXPECT_EQ(FieldKindFromDataType(f.DataType), c.kind);
    }
}

TEST(FieldText, CanonicalTextsByKind) {
    struct Case {
        TIEFieldKind kind;
        const char* stored;
        const char* text;
    } cases[] = {
        {fkFloat, "1234.5", "1234.5"},
        {fkFloat, "1234,50", "1234.5"},
        {fkFloat, "abc", "abc"},  // left as it is
        {fkBool, "1", "1"},
        {fkBool, "0", "0"},
        {fkBool, "true", "1"},
        {fkBool, "quizá", "quizá"},  // kept rather than made "0"
        {fkDate, "2024-01-31 10:20:30", "2024-01-31"},
        {fkDate, "31/01/2024", "2024-01-31"},
        {fkDateTime, "2024-01-31", "2024-01-31 00:00:00"},
        {fkTime, "9:05", "09:05:00"},
        {fkDate, "nunca", "nunca"},  // not 1899-12-30
        {fkText, " a ", " a "},
        {fkInteger, "007", "007"},
    };
    // The column is declared TEXT each time and the kind is passed separately, so the result
    // depends on the kind asked for. A text that cannot be read as that kind comes back unchanged;
    // one that can is rewritten, so "1234,50" becomes "1234.5".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        auto d = Make({{"x", "TEXT"}}, {{c.stored}});
        // FieldText takes no row number. It reads the record under the cursor, which must
        // therefore stand on one.
        d->First();
        EXPECT_EQ(FieldText(*d, 0, c.kind), c.text);
    }
}

TEST(DatasetToTable, CopiesRowsAndSizesColumnsFromTheirTexts) {
    auto d = Make({{"Nombre", "VARCHAR(20)"},
                   {"Notas", "TEXT"},
                   {"Cantidad", "INTEGER"},
                   {"Importe", "DOUBLE"},
                   {"Fecha", "DATE"}},
                  {{"ana", "una nota bastante larga", "1234567", "12.5", "2024-01-31"},
                   {"ñandú", std::nullopt, "-5", "0.125", std::nullopt},
                   {std::nullopt, "", "0", "3", "2024-02-01"}});
    // The cursor is parked away from the first record so that the check of RecNo at the end can
    // tell a restored cursor from a rewound one.
    d->MoveTo(2);
    auto t = DatasetToTable(d.get(), 0, nullptr);
    EXPECT_EQ(t->Name, "IEQuery");
    ASSERT_EQ(t->ColumnCount(), 5);
    ASSERT_EQ(t->RowCount(), 3);
    struct Expect {
        TIEFieldKind kind;
        int size;
        int decimals;
        int nulls;
    } expected[] = {{fkText, 20, 0, 1},
                    {fkMemo, 23, 0, 1},
                    {fkInteger, 7, 0, 0},
                    {fkFloat, 5, 3, 0},
                    {fkDate, 10, 0, 1}};
    // A declared length wins: Nombre keeps 20 although its longest text is shorter. Without one
    // the longest text counts: 23 characters for the note, 7 for "1234567", and 5 with 3 decimals
    // for "0.125". The empty note in the last row is not counted as a null.
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(t->Column(c).FieldName, d->Field(c).Name);
        EXPECT_EQ(t->Column(c).Kind, expected[c].kind);
        EXPECT_EQ(t->Column(c).Size, expected[c].size);
        EXPECT_EQ(t->Column(c).Decimals, expected[c].decimals);
        EXPECT_EQ(t->Column(c).NullCount, expected[c].nulls);
    }
    EXPECT_EQ(t->Row(1).GetValue(0), "ñandú");
    EXPECT_TRUE(t->Row(1).IsNull(1));
    EXPECT_FALSE(t->Row(2).IsNull(1));
    EXPECT_EQ(t->Row(2).GetValue(3), "3");
    EXPECT_EQ(d->RecNo(), 2);  // back where it was
    EXPECT_FALSE(d->ControlsDisabled());
}

TEST(DatasetToTable, MaxRowsProgressAndCancel) {
    auto d = Make({{"a", "INTEGER"}}, {{"1"}, {"2"}, {"3"}, {"4"}});
    std::vector<std::pair<int64_t, int64_t>> calls;
    // The callback runs before each row with its index from 0, and the total is already cut to the
    // limit. Two rows out of four therefore give (0, 2) and (1, 2), with no closing call of (2,
    // 2).
    auto t = DatasetToTable(d.get(), 2, [&](int64_t current, int64_t total, bool&) {
        calls.emplace_back(current, total);
    });
    EXPECT_EQ(t->RowCount(), 2);
    EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}, {1, 2}}));

    // Cancelling at row 2 leaves the copy halfway through, with controls disabled and the cursor
    // moved. Both must be put back although the function ends by an exception.
    d->MoveTo(1);
    try {
        DatasetToTable(d.get(), 0,
                       [](int64_t current, int64_t, bool& cancel) { cancel = current == 2; });
        FAIL() << "not cancelled";
    } catch (const EIECancelado& e) {
        EXPECT_STREQ(e.what(), "Lectura del origen de datos cancelada por el usuario.");
    }
    EXPECT_EQ(d->RecNo(), 1);
    EXPECT_FALSE(d->ControlsDisabled());
}

TEST(DatasetToTable, AClosedDatasetIsAnError) {
    TIEDataset closed;
    // The cast is needed because a bare nullptr and a TIEDataset pointer would give the list two
    // different element types. A null pointer and a dataset that was never opened get the same
    // message.
    for (TIEDataset* d : {static_cast<TIEDataset*>(nullptr), &closed}) {
        try {
            DatasetToTable(d, 0, nullptr);
            FAIL() << "no error";
        } catch (const EIEError& e) {
            EXPECT_STREQ(e.what(), "El origen de datos no esta abierto.");
        }
    }
}
