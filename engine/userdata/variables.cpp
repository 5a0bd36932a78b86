#include "engine/userdata/variables.h"

#include "analysis/references/refkeys.h"
#include "engine/runtrace/conditions.h"
#include "framework/dialogs/textsearch.h"
#include "views/cpu/asmcommands.h"
#include "views/dump/dumpwindow.h"
#include "views/search/searchstate.h"

namespace {

// The element sizes are part of the file format.
static_assert(sizeof(Asmmodel) == 48 && sizeof(Binarystring) == 516 && sizeof(Sequencemodel) == 88);
static_assert(sizeof(Tracerange) == 8 && sizeof(Float80) == 10);

template <typename Value>
constexpr Uddvariable Single(Value& value) {
  return {&value, sizeof(Value), 1};
}

template <typename Element, size_t count>
constexpr Uddvariable Elements(Element (&elements)[count]) {
  return {elements, sizeof(Element), count};
}

// A table of rows of alternatives, saved cell by cell.
template <typename Element, size_t rows, size_t columns>
constexpr Uddvariable Cells(Element (&cells)[rows][columns]) {
  return {cells, sizeof(Element), rows * columns};
}

}  // namespace

const Uddvariable gUddvariables[UDD_VARIABLEROWS] = {
    {nullptr, 0, 0},
    Single(gCpusearchkind),
    Single(gCpusearchdefault),
    Elements(gCpucommandmodel),
    Single(gCpusearchconstant),
    Elements(gCpusearchstrings),
    Single(gDumpgotoaddress),
    Single(gLastsearch),
    Single(gSearchkind),
    Elements(gSearchstrings),
    Elements(gDumpcommandmodel),
    Single(gDumpsearchvalue),
    Single(gDumpsearchfloat4),
    Single(gDumpsearchfloat8),
    Single(gDumpsearchfloat10),
    Single(gLastletterkind),
    Single(gSrcsearchignorecase),
    Single(gSrcsearchentirescope),
    Single(gSrcsearchwholewords),
    Single(gSrcsearchinselection),
    Single(gReftext),
    Single(gReftextignorecase),
    Single(gReftextentirescope),
    Single(gCpusequencetext),
    Cells(gCpusequencemodels),
    Single(gTraceinrange),
    Single(gTracein),
    Single(gTraceoutrange),
    Single(gTraceout),
    Single(gTracecommandsactive),
    Single(gTracecommandtext),
    Cells(gTracecommandmodels),
    Single(gTraceconditionactive),
    Single(gTracecondition),
    Single(gTracesuspicious),
    Single(gTracecountlimit),
    Single(gTracecountactive),
};

const Uddelement gUddvariablekinds[UDD_VARIABLEROWS] = {
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::PLAIN,  // empty row, search kind, default
    Uddelement::ASMMODEL,      Uddelement::PLAIN,         Uddelement::BINARYSTRING,
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::PLAIN,
    Uddelement::BINARYSTRING,  Uddelement::ASMMODEL,      Uddelement::PLAIN,
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::PLAIN,
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::PLAIN,
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::TEXT,  // 20: the References text
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::TEXT,  // 23: the sequence text
    Uddelement::SEQUENCEMODEL, Uddelement::PLAIN,         Uddelement::PLAIN,
    Uddelement::PLAIN,         Uddelement::PLAIN,         Uddelement::PLAIN,
    Uddelement::TEXT,          Uddelement::SEQUENCEMODEL, Uddelement::PLAIN,  // 30: the trace's command text
    Uddelement::TEXT,          Uddelement::PLAIN,         Uddelement::PLAIN,  // 33: the trace condition
    Uddelement::PLAIN,
};
