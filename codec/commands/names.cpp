#include "codec/commands/names.h"

const std::string_view gRegnames[3][9] = {
    {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH", "R8"},
    {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI", "R16"},
    {"EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI", "R32"},
};
const std::string_view gSegnames[8] = {"ES", "CS", "SS", "DS", "FS", "GS", "SEG?", "SEG?"};
const std::string_view gSizenames[17] = {"(0-BYTE)",  "BYTE",      "WORD",      "(3-BYTE)",  "DWORD", "(5-BYTE)",
                                         "FWORD",     "(7-BYTE)",  "QWORD",     "(9-BYTE)",  "TBYTE", "(11-BYTE)",
                                         "(12-BYTE)", "(13-BYTE)", "(14-BYTE)", "(15-BYTE)", "DQWORD"};
const std::string_view gFpunames[9] = {"ST0", "ST1", "ST2", "ST3", "ST4", "ST5", "ST6", "ST7", "FPU"};
const std::string_view gMmxnames[9] = {"MM0", "MM1", "MM2", "MM3", "MM4", "MM5", "MM6", "MM7", "MMX"};
const std::string_view gSsenames[9] = {"XMM0", "XMM1", "XMM2", "XMM3", "XMM4", "XMM5", "XMM6", "XMM7", "XMMX"};
const std::string_view gCrnames[9] = {"CR0", "CR1", "CR2", "CR3", "CR4", "CR5", "CR6", "CR7", "CRX"};
const std::string_view gDrnames[9] = {"DR0", "DR1", "DR2", "DR3", "DR4", "DR5", "DR6", "DR7", "DRX"};
const std::string_view gCondnames[16] = {"O", "NO", "B",  "NB", "E", "NE", "BE", "A",
                                         "S", "NS", "PE", "PO", "L", "GE", "LE", "G"};
const uint8_t gReg8to32[8] = {0, 1, 2, 3, 0, 1, 2, 3};

const Modrm16form gModrm16[8] = {
    {"BX+SI", REG_EBX, REG_ESI, SEG_DS}, {"BX+DI", REG_EBX, REG_EDI, SEG_DS}, {"BP+SI", REG_EBP, REG_ESI, SEG_SS},
    {"BP+DI", REG_EBP, REG_EDI, SEG_SS}, {"SI", REG_ESI, -1, SEG_DS},         {"DI", REG_EDI, -1, SEG_DS},
    {"BP", REG_EBP, -1, SEG_SS},         {"BX", REG_EBX, -1, SEG_DS},
};
const Segment gModrm32segment[8] = {SEG_DS, SEG_DS, SEG_DS, SEG_DS, SEG_SS, SEG_SS, SEG_DS, SEG_DS};
