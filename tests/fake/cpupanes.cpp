// Native stand-ins for the services of the CPU window and the backups that the dump logic calls.
#include <cstdlib>
#include <cstring>

#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "views/cpu/cpu.h"

int gTeststacklocked;
int Cpustacklocked() { return gTeststacklocked; }

// Makes a private backup of the dump's block as it reads now.
int Dumpbackup(Dumpdescriptor* dump, int action) {
  if (!dump || action != DUMPBACKUP_CREATE || dump->backup) return -1;
  dump->backup = static_cast<uint8_t*>(std::calloc(dump->size, 1));
  if (dump->filecopy)
    std::memcpy(dump->backup, dump->filecopy, dump->size);
  else
    Readmemory(dump->backup, dump->base, dump->size, MEMMODE_USER | MEMMODE_SILENT);
  return 0;
}
