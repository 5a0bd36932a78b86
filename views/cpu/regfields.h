// The registers pane's layout: a fixed grid of text lines, and the table of fields that can be selected, edited,
// copied and shown as changed. Everything here decides; the pane's window procedure only routes to it.
#pragma once

#include <cstdint>
#include <string>

#include "codec/commands/fpustack.h"
#include "karveth/threads.h"

// Field classes: code & FIELD_CLASSMASK; the low four bits are the index within the class.
enum Fieldclass : int {
  FIELD_GENERAL = 0x10,   // EAX .. EDI
  FIELD_EIP = 0x20,
  FIELD_FLAG = 0x30,      // C P A Z S T D O
  FIELD_SEGMENT = 0x40,   // ES CS SS DS FS GS
  FIELD_EFLAGS = 0x50,
  FIELD_FPUTAG = 0x60,    // tag of ST(i)
  FIELD_FPU = 0x70,       // ST(i)
  FIELD_FPUSTATUS = 0x80,
  FIELD_FPUCOND = 0x90,   // C0 .. C3
  FIELD_FPUERROR = 0xA0,  // status bits 0-7
  FIELD_FPUCONTROL = 0xB0,
  FIELD_FPUROUND = 0xC0,  // rounding and precision
  FIELD_FPUMASK = 0xD0,   // control bits 0-5
  FIELD_MMX = 0xE0,
  FIELD_3DNOW = 0xF0,
  FIELD_SSE = 0x100,
  FIELD_MXCSR = 0x110,
  FIELD_MXCSRBIT = 0x120,
  FIELD_MXCSRROUND = 0x130,
  FIELD_LASTERROR = 0x140,
  FIELD_DEBUG = 0x150,    // DR0-DR3, DR6, DR7 by index
  FIELD_CLASSMASK = 0x1F0,
  FIELD_INDEXMASK = 0x0F,
};

enum : int {
  FIELDVIEW_ALL = 5,       // a field shown in every view
  FIELD_TOEND = 255,       // end column of a field that runs to the end of its line
  REGLINE_MAXCHARS = 254,  // a line is cut here and ends with one blank
};

// The lines of the layout, from the top: EAX..EDI, EIP over two lines, the flags C..O with the six segment registers
// beside C..S, EFL over two lines, eight lines of the view (ST0..ST7, MM0..MM7 or the debug registers), the FPU's
// status and control words under a line of bit names, XMM0..XMM7, and MXCSR under two lines of bit names.
enum Registerline : int {
  REGLINE_GENERAL = 0,
  REGLINE_EIP = 8,
  REGLINE_FLAGS = 10,
  REGLINE_LASTERRORLINE = 17,
  REGLINE_EFL = 18,
  REGLINE_VIEW = 20,
  REGLINE_FPUBITNAMES = 28,
  REGLINE_FPUSTATUS = 29,
  REGLINE_FPUCONTROL = 30,
  REGLINE_SSEFIRST = 31,  // lines from here exist only while the SSE registers are shown
  REGLINE_SSE = 32,
  REGLINE_MXCSRBITNAMES = 40,
  REGLINE_MXCSR = 42,
  REGLINE_LAST = REGLINE_MXCSR,  // the last line of the layout
};

struct Registerfield {
  int16_t code;
  int16_t view;  // FIELDVIEW_ALL or a Registerview
  uint8_t firstcolumn, endcolumn, firstline, endline;
  int16_t offset;  // of the u32 value in Registers, -1 none
  uint32_t mask;   // bits of the value that form the field, 0 the whole value
  bool lasterror;  // exists only while the option "Enable last error" is on
};

// What the pane shows and how: the inputs of every lookup and of every line.
struct Registerscene {
  const Registers* shown = nullptr;     // NULL: nothing to show
  const Registers* previous = nullptr;  // the reference of the change highlighting
  int view = 1;
  int selected = 0;
  bool focused = false;   // the registers pane has the focus
  bool backstep = false;  // a run-trace step is shown
  bool threadexists = false;
  bool decodesse = false;  // the option "Decode SSE registers"
  bool lasterror = false;  // the option "Enable last error"
  bool Sseshown() const { return decodesse && !backstep; }
};

// The first available field with the code, or NULL.
const Registerfield* Findregisterfield(const Registerscene& scene, int code);
// The first available field of the current view at a character column and layout line, or NULL.
const Registerfield* Registerfieldat(const Registerscene& scene, int column, int line);
// The field that an arrow key selects from the selected one (none: line 0, column 0), or NULL.
enum Fieldmove { FIELDMOVE_LEFT, FIELDMOVE_RIGHT, FIELDMOVE_UP, FIELDMOVE_DOWN };
const Registerfield* Moveregisterfield(const Registerscene& scene, Fieldmove move);

// The field's value and the bits that form it; false for a field without a value.
bool Registerfieldvalue(const Registerfield& field, const Registers& registers, uint32_t* value);
void Setregisterfieldvalue(const Registerfield& field, Registers& registers, uint32_t value);

// After an edit of `edited` (that was `before`): the FPU top and bits 11-13 of the status word describe the same
// thing, and whichever the edit changed wins, so that the registers are written back as they are shown.
void Keepfputop(Registers& edited, const Registers& before);

// Formats one layout line into `text` (TABLE_TEXTSIZE bytes) with its Charattr bytes in `mask` (TABLE_MAXCHARS) and
// its Drawflag bits in `flags`. Returns the length plus the closing blank, 0 for an empty line.
int Formatregisterline(const Registerscene& scene, int line, char* text, char* mask, int* flags);
// The last line that the pane scrolls to as its top line.
int Lastregistertopline(const Registerscene& scene);
// Lines 0 .. REGLINE_LAST as the clipboard gets them: second halves of EIP and EFL left out, trailing blanks cut,
// empty lines dropped, each line ending in CR LF.
std::string Registerlines(const Registerscene& scene);
// The text that copying one field gives; false when the field has no text.
bool Registerfieldtext(const Registerscene& scene, int code, std::string& text);

// Rounding and precision names of the FPU control word and of MXCSR.
const char* Fpurounding(uint32_t control);
const char* Fpuprecision(uint32_t control);
const char* Sserounding(uint32_t mxcsr);
