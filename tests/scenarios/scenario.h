// What a scenario includes: doctest and the driver. See tests/README.md for how to write one.
#pragma once

#include <doctest/doctest.h>

#include "driver/log.h"
#include "driver/program.h"

using scenario::Activatechild;
using scenario::Answer;
using scenario::Button;
using scenario::Childofclass;
using scenario::Clearclipboard;
using scenario::Copyfrommenu;
using scenario::Copyfromtable;
using scenario::Copyinformation;
using scenario::Copylog;
using scenario::Copyregisters;
using scenario::Copyselection;
using scenario::Copytable;
using scenario::Copywatches;
using scenario::Countinlog;
using scenario::Debugger;
using scenario::Disassembler;
using scenario::Disassembleratip;
using scenario::Eventually;
using scenario::Expectlog;
using scenario::Field;
using scenario::Findchild;
using scenario::Followexpression;
using scenario::Maincpu;
using scenario::Output;
using scenario::Patience;
using scenario::Program;
using scenario::Registersholding;
using scenario::Rowholding;
using scenario::Runconsole;
using scenario::Settle;
using scenario::Setup;
using scenario::Stepto;
using scenario::Usage;
using scenario::Waitchild;
using scenario::Watchvalue;
