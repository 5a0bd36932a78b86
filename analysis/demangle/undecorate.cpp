#include "analysis/demangle/undecorate.h"

#include "analysis/demangle/demangle.h"

// FARPROC goes through void* so that the compiler accepts the change of signature.
void Bindundecorator(HMODULE imagehlp) {
  gUndecoratesymbolname = imagehlp ? reinterpret_cast<Undecoratefunction>(
                                         reinterpret_cast<void*>(GetProcAddress(imagehlp, "UnDecorateSymbolName")))
                                   : nullptr;
}
