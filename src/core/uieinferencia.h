// Kind inference over the columns of a table held in memory.
#pragma once

#include "core/uieresumen.h"
#include "core/uietypes.h"

void InferKinds(TIETable& table, int sampleRows = 0);
// One column of InferKinds, for callers that look up between columns.
void InferColumnKind(TIETable& table, int column, int sampleRows = 0);
void MeasureColumns(TIETable& table, bool resetKinds);
void RewriteDates(TIETable& table, int column, int order, bool withTime);
// The summary of the column over the first sampleRows rows (0: all).
TIEResumenColumna SummarizeColumn(const TIETable& table, int column, int sampleRows = 0);
