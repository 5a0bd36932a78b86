// What a scenario includes: doctest and the driver. See tests/README.md for how to write one.
#pragma once

#include <doctest/doctest.h>

#include "driver/log.h"
#include "driver/program.h"

using scenario::Answer;
using scenario::Button;
using scenario::Copylog;
using scenario::Copyregisters;
using scenario::Registersholding;
using scenario::Countinlog;
using scenario::Disassembler;
using scenario::Eventually;
using scenario::Expectlog;
using scenario::Findchild;
using scenario::Waitchild;
using scenario::Childofclass;
using scenario::Debugger;
using scenario::Field;
using scenario::Output;
using scenario::Program;
using scenario::Runconsole;
using scenario::Setup;
using scenario::Usage;
