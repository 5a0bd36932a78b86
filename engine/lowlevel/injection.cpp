#include "engine/lowlevel/injection.h"

#include "codec/walk/codebytes.h"

namespace {

// clang-format off
constexpr uint8_t kReadsse[] = {
    kInt3,
    0x0F, 0x29, 0x06,                          // MOVAPS [ESI],XMM0
    0x0F, 0x29, 0x4E, 0x10,                    // MOVAPS [ESI+10],XMM1
    0x0F, 0x29, 0x56, 0x20,                    // MOVAPS [ESI+20],XMM2
    0x0F, 0x29, 0x5E, 0x30,                    // MOVAPS [ESI+30],XMM3
    0x0F, 0x29, 0x66, 0x40,                    // MOVAPS [ESI+40],XMM4
    0x0F, 0x29, 0x6E, 0x50,                    // MOVAPS [ESI+50],XMM5
    0x0F, 0x29, 0x76, 0x60,                    // MOVAPS [ESI+60],XMM6
    0x0F, 0x29, 0x7E, 0x70,                    // MOVAPS [ESI+70],XMM7
    0x0F, 0xAE, 0x9E, 0x80, 0x00, 0x00, 0x00,  // STMXCSR [ESI+80]
    kInt3,
};

constexpr uint8_t kWritesse[] = {
    kInt3,
    0x0F, 0x28, 0x06,                          // MOVAPS XMM0,[ESI]
    0x0F, 0x28, 0x4E, 0x10,                    // MOVAPS XMM1,[ESI+10]
    0x0F, 0x28, 0x56, 0x20,                    // MOVAPS XMM2,[ESI+20]
    0x0F, 0x28, 0x5E, 0x30,                    // MOVAPS XMM3,[ESI+30]
    0x0F, 0x28, 0x66, 0x40,                    // MOVAPS XMM4,[ESI+40]
    0x0F, 0x28, 0x6E, 0x50,                    // MOVAPS XMM5,[ESI+50]
    0x0F, 0x28, 0x76, 0x60,                    // MOVAPS XMM6,[ESI+60]
    0x0F, 0x28, 0x7E, 0x70,                    // MOVAPS XMM7,[ESI+70]
    0x0F, 0xAE, 0x96, 0x80, 0x00, 0x00, 0x00,  // LDMXCSR [ESI+80]
    kInt3,
};

constexpr uint8_t kDescriptors[] = {
    kInt3,
    0x0F, 0x01, 0x0E,        // SIDT [ESI]
    0x0F, 0x01, 0x46, 0x08,  // SGDT [ESI+8]
    0x0F, 0x00, 0x46, 0x10,  // SLDT [ESI+10]
    kInt3,
};

constexpr uint8_t kWindowproc[] = {
    kInt3,
    0x6A, 0xFC,  // PUSH -4 (GWL_WNDPROC)
    0x50,        // PUSH EAX
    0xFF, 0xD1,  // CALL ECX
    0x89, 0x06,  // MOV [ESI],EAX
    kInt3,
};

// clang-format on

static_assert(sizeof kReadsse == 40 && sizeof kWritesse == 40 && sizeof kDescriptors == 13 && sizeof kWindowproc == 9);

}  // namespace

const Injectiontemplate gReadssetemplate = {sizeof kReadsse, kReadsse, 0, INJECTDATA_READBACK};
const Injectiontemplate gWritessetemplate = {sizeof kWritesse, kWritesse, 0, INJECTDATA_COPYIN};
const Injectiontemplate gDescriptortemplate = {sizeof kDescriptors, kDescriptors, 0, INJECTDATA_READBACK};
// The called function may use the stack below ESP.
const Injectiontemplate gWindowproctemplate = {sizeof kWindowproc, kWindowproc, 64, INJECTDATA_READBACK};
