#!/usr/bin/python3
"""Reads and writes a 100 000-row x 12-column .xls workbook with xlrd/xlwt and
with our importer and exporter (bench/xls_bench), in the same run, and prints
the ratios.

Usage: /usr/bin/python3 bench/xls_vs_xlrd.py [build/default/bench/xls_bench]

The workbook is written by xlwt (two sheets of 50 000 rows, the most one
sheet of this format holds being 65 536) and read back by xlrd, opening it
and taking every cell value of both sheets. Our side reads the same file
(both sheets, through the importer) and writes the same 100 000 rows as two
one-sheet workbooks of 50 000 rows, which is the work xlwt did.
"""
import datetime
import json
import os
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt

ROWS_PER_SHEET = 50000
RUNS = 3


def rows():
    base = datetime.date(2009, 7, 6)
    out = []
    for r in range(ROWS_PER_SHEET):
        day = base + datetime.timedelta(days=r % 3000)
        moment = datetime.datetime.combine(day, datetime.time()) + datetime.timedelta(seconds=r % 86400)
        out.append([r + 1, "Cliente %d" % (r % 977), ("Norte", "Sur", "Centro")[r % 3], (r * 37) % 10000,
                    (r % 1000) / 8.0 + 0.125, r / 7.0, day, moment, bool(r % 2), "COD-%d" % (r * 13 % 100000),
                    r % 50, r * 1.01])
    return out


def write_xlwt(path, data):
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    moment_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    book = xlwt.Workbook()
    for name in ("Hoja1", "Hoja2"):
        sheet = book.add_sheet(name)
        for c in range(12):
            sheet.write(0, c, "Columna%d" % (c + 1))
        for r, values in enumerate(data, start=1):
            row = sheet.row(r)
            for c, v in enumerate(values):
                if c == 6:
                    row.write(c, v, date_style)
                elif c == 7:
                    row.write(c, v, moment_style)
                else:
                    row.write(c, v)
            if r % 1000 == 0:
                sheet.flush_row_data()
    book.save(path)


def read_xlrd(path):
    book = xlrd.open_workbook(path)
    cells = 0
    for sheet in book.sheets():
        for r in range(sheet.nrows):
            cells += len(sheet.row_values(r))
    return cells


def best(fn, *args):
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        fn(*args)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    bench = sys.argv[1] if len(sys.argv) > 1 else "build/default/bench/xls_bench"
    data = rows()
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "cien_mil.xls")
        xlwt_time = best(write_xlwt, path, data)
        cells = read_xlrd(path)
        xlrd_time = best(read_xlrd, path)
        env = dict(os.environ, XLS_BENCH_FILE=path)
        out = subprocess.run([bench, "--benchmark_format=json", "--benchmark_repetitions=%d" % RUNS,
                              "--benchmark_report_aggregates_only=false"],
                             env=env, check=True, capture_output=True, text=True).stdout
        ours = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            name = b["run_name"]
            seconds = b["real_time"] / 1000.0  # reported in milliseconds
            ours[name] = min(ours.get(name, seconds), seconds)
    read, write = ours["BM_XlsRead100kRows"], ours["BM_XlsWrite100kRows"]
    print("cells per workbook: %d (100 000 rows x 12 columns, plus headers)" % cells)
    print("read : xlrd %.3f s, ours %.3f s -> %.1fx faster" % (xlrd_time, read, xlrd_time / read))
    print("write: xlwt %.3f s, ours %.3f s -> %.1fx faster" % (xlwt_time, write, xlwt_time / write))


if __name__ == "__main__":
    main()
