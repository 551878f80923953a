// Kernels of the core: value parsing, canonical texts, kind inference and text
// decoding, each beside a plain peer measured in the same run.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "core/uieinferencia.h"
#include "core/uienumtexto.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"

namespace {

// Measures the throughput of the core's parsing, formatting, kind inference and decoding
// functions. Inputs are prepared before each timed loop, and most benchmarks have a peer that
// works on the same data, so their rates can be compared directly. Number texts, the sample table
// and the legacy text are each made by one function shared between a benchmark and its peer; a
// change there moves both sides. Rates count texts, values, cells or bytes, depending on the
// benchmark.
std::vector<std::string> NumberTexts() {
    std::vector<std::string> v;
    // The decimals are not padded: i = 105 gives "3885,5", not "3885,05".
    for (int i = 0; i < 1000; ++i)
        v.push_back(std::to_string(i * 37) + "," + std::to_string(i % 100));
    return v;
}

void BM_TryParseNumber(benchmark::State& state) {
    const auto texts = NumberTexts();
    for (auto _ : state)
        for (const auto& t : texts) {
            double d;
            benchmark::DoNotOptimize(TryParseNumber(t, d));
        }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_TryParseNumber);

// Peer: from_chars on the same texts with "." already in place.
void BM_FromCharsPeer(benchmark::State& state) {
    auto texts = NumberTexts();
    // Done outside the loop, so the peer does not pay for the replacement. Every text holds
    // exactly one comma, so find always succeeds.
    for (auto& t : texts)
        t[t.find(',')] = '.';
    for (auto _ : state)
        for (const auto& t : texts) {
            double d;
            benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), d));
        }
    state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_FromCharsPeer);

void BM_FloatText(benchmark::State& state) {
    double v = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(FloatText(v));
        // Moves to another value each time (0.1, 1.47, 2.84), so that no single number decides the
        // figure.
        v += 1.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatText);

// Peer: printf's "%.15g" into a std::string.
void BM_SnprintfPeer(benchmark::State& state) {
    // Same start and step as BM_FloatText, so both format the same sequence.
    double v = 0.1;
    for (auto _ : state) {
        // "%.15g" needs at most 22 characters and the terminator: sign, 15 digits, point and an
        // exponent such as e-308.
        char buf[32];
        int n = std::snprintf(buf, sizeof buf, "%.15g", v);
        benchmark::DoNotOptimize(std::string(buf, n));
        v += 1.37;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfPeer);

void BM_NormalizeDateTime(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(NormalizeValue(fkDateTime, "31/12/2023 7:05 PM"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NormalizeDateTime);

// A table of 100000 rows: integer, number, date, logical and text columns.
std::unique_ptr<TIETable> SampleTable() {
    auto t = std::make_unique<TIETable>();
    // The order fixes the column indexes 0 to 4 used by SetValue below.
    for (const char* n : {"id", "importe", "fecha", "activo", "nombre"})
        t->AddColumn(n);
    for (int r = 0; r < 100000; ++r) {
        TIERow& row = t->AddRow();
        row.SetValue(0, std::to_string(r));
        row.SetValue(1, std::to_string(r % 5000) + "," + std::to_string(r % 100));
        // Days stop at 28, so the date is valid in every month: row 30 gives 3/7/2024.
        row.SetValue(2, std::to_string(r % 28 + 1) + "/" + std::to_string(r % 12 + 1) + "/2024");
        row.SetValue(3, r % 2 ? "sí" : "no");
        row.SetValue(4, "Cliente número " + std::to_string(r));
    }
    return t;
}

void BM_InferKinds(benchmark::State& state) {
    auto t = SampleTable();
    for (auto _ : state)
        InferKinds(*t);
    // 100000 rows by 5 columns; this and the count in the peer must follow any change to
    // SampleTable.
    state.SetItemsProcessed(state.iterations() * 500000);
}
BENCHMARK(BM_InferKinds)->Unit(benchmark::kMillisecond);

// Peer: one plain walk over the same cells measuring sizes and nulls.
void BM_MeasureColumnsPeer(benchmark::State& state) {
    auto t = SampleTable();
    for (auto _ : state)
        MeasureColumns(*t, true);
    state.SetItemsProcessed(state.iterations() * 500000);
}
BENCHMARK(BM_MeasureColumnsPeer)->Unit(benchmark::kMillisecond);

std::string LegacyText() {
    std::string s;
    // Whole chunks are added until the text reaches 8 MiB, so it may end slightly above. The a in
    // "Se\xF1\x61l" is an escape because a hex escape swallows every hex digit after it: "\xF1al"
    // would be read as \xF1a.
    while (s.size() < (8u << 20))
        s += "Nombre;A\xF1o;Se\xF1\x61l;Importe \x80\r\n12;2024;s\xED;1.234,56\r\n";
    return s;
}

void BM_DecodeCp1252(benchmark::State& state) {
    const std::string bytes = LegacyText();
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes, "x.csv"));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeCp1252)->Unit(benchmark::kMillisecond);

void BM_DecodeUtf8(benchmark::State& state) {
    // Converted before the loop. The rate is over the converted bytes, which outnumber the
    // original ones: accented letters take two bytes in UTF-8 and the euro sign three.
    const std::string bytes = FromCp1252(LegacyText());
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeText(bytes, "x.csv"));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

// Peer: iconv validating the same UTF-8 by converting it to itself.
void BM_IconvUtf8Peer(benchmark::State& state) {
    const std::string bytes = FromCp1252(LegacyText());
    // Converting UTF-8 to itself keeps the length, so a buffer of the input's size is enough.
    std::string out(bytes.size(), '\0');
    iconv_t cd = iconv_open("UTF-8", "UTF-8");
    for (auto _ : state) {
        // iconv advances both pointers and lowers both counts, so they are set again in each
        // iteration; otherwise the second would find no input left. The cast only suits its
        // signature.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size(), outLeft = out.size();
        char* dst = out.data();
        benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &dst, &outLeft));
    }
    iconv_close(cd);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_IconvUtf8Peer)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
