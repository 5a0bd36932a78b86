// Backups of a dump's block: made, viewed, loaded from and saved to ".mem" files, deleted; and the saving of a
// changed file dump with a ".bak" copy of the old file.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/buffer.h"
#include "base/file.h"
#include "base/path.h"
#include "base/text.h"
#include "engine/startup/startup.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "views/cpu/cpu.h"
#include "views/dump/dumptype.h"
#include "views/dump/filedump.h"

namespace {

constexpr char kMemextension[] = ".mem";
constexpr char kUnknownfile[] = "unknown_file.mem";
constexpr int kShortnameshown = 8;

bool Isfiledump(const Dumpdescriptor& d) { return d.filecopy != nullptr; }
bool Sharesbackup(const Dumpdescriptor& d) { return d.threadid != 0 && !Isfiledump(d); }

// The name proposed for a ".mem" file of the dump.
Path Defaultmemname(const Dumpdescriptor& d, const Memoryblock* block) {
  if (Isfiledump(d)) return Path(kUnknownfile);
  if (d.filename[0]) return Path(Fieldtext(d.filename));
  const Module* module = block ? Findmodule(block->allocationbase) : nullptr;
  const std::string_view shortname = module ? Fieldtext(module->shortname) : std::string_view();
  char name[PATHLEN];
  Formattext(name, "%.*s_%08lX.mem", static_cast<int>(std::min<size_t>(shortname.size(), kShortnameshown)),
             shortname.data(), static_cast<unsigned long>(d.base));
  return Path(name);
}

// The dump's current data: the file copy, or the block as the user sees it. Empty after a failed allocation
// (reported) or read (silent).
Bytebuffer Readdata(const Dumpdescriptor& d) {
  Bytebuffer data(d.size);
  if (!data) {
    Error("Unable to allocate %li bytes of memory", static_cast<long>(d.size));
    return {};
  }
  if (Isfiledump(d)) {
    std::memcpy(data.data(), d.filecopy, d.size);
  } else if (Readmemory(data.data(), d.base, d.size, MEMMODE_USER) != d.size) {
    return {};
  }
  return data;
}

// The backup buffer of the dump, made when it has none: shared with the memory block for a CPU pane, private
// otherwise. NULL after a reported failure.
uint8_t* Ensurebackup(Dumpdescriptor& d, Memoryblock* block) {
  if (d.backup) return d.backup;
  if (Sharesbackup(d) && block) {
    if (!block->backup) block->backup = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, d.size);
    d.backup = static_cast<uint8_t*>(block->backup);
  } else {
    Bytebuffer buffer(d.size);
    d.backup = buffer.release();
  }
  if (!d.backup) Error("Unable to allocate %li bytes of memory", static_cast<long>(d.size));
  return d.backup;
}

void Showbackupchange(Dumpdescriptor& d, Memoryblock* block) {
  Setdumpbackupview(&d, 0);
  if (Sharesbackup(d)) Updatecpubackup(block);
}

// Asks whether a file of another length than the block is to be loaded anyway.
bool Acceptlength(const char* path, uint32_t filesize, uint32_t blocksize) {
  if (filesize == blocksize) return true;
  const char* format = filesize > blocksize
                           ? "File '%s' (%li bytes) is longer than memory block (%li bytes). Load anyway and truncate?"
                           : "File '%s' (%li bytes) is shorter than memory block (%li bytes). Load anyway and fill "
                             "rest of backup with actual data?";
  const Text question = Formatted(format, path, static_cast<long>(filesize), static_cast<long>(blocksize));
  return MessageBoxA(gMainwindow, question.c_str(), "Loading backup...", MB_YESNO | MB_ICONERROR) == IDYES;
}

// Create or update (no path) or load (a path): the new contents are read completely before the backup changes.
int Fillbackup(Dumpdescriptor& d, Memoryblock* block, bool load) {
  Path path = Defaultmemname(d, block);
  File file;
  uint32_t fromfile = 0;
  if (load) {
    char name[PATHLEN];
    Copytext(name, path.view());
    if (!Browsefilename("Load backup from file", name, kMemextension, 0)) return -1;
    path = Path(name);
    file = File(name, "rb");
    const std::optional<uint32_t> filesize = file ? file.size() : std::nullopt;
    if (!filesize) {
      Error("Unable to open file '%s'", name);
      return -1;
    }
    if (!Acceptlength(name, *filesize, d.size)) return -1;
    fromfile = std::min(*filesize, d.size);
    if (!Isfiledump(d)) Copytext(d.filename, path.view());
  }
  Bytebuffer data = Readdata(d);
  if (!data) return -1;
  uint8_t* backup = Ensurebackup(d, block);
  if (!backup) return -1;
  if (load) {
    std::fseek(file.get(), 0, SEEK_SET);
    const size_t got = std::fread(data.data(), 1, fromfile, file.get());
    if (got != fromfile) {
      // What could be read stays, as the message says.
      std::memcpy(backup, data.data(), got);
      Error("Error reading file '%s'. Backup copy may be corrupted.", path.c_str());
      Showbackupchange(d, block);
      return -1;
    }
  }
  std::memcpy(backup, data.data(), d.size);
  Showbackupchange(d, block);
  return 0;
}

int Savetofile(const Dumpdescriptor& d, const Memoryblock* block, bool backup) {
  if (backup && !d.backup) return -1;
  char name[PATHLEN];
  Copytext(name, Defaultmemname(d, block).view());
  if (!Browsefilename(backup ? "Save backup to file" : "Save data to file", name, kMemextension, BROWSE_SAVE))
    return -1;
  // The data is read before the file is touched, so that a failed read leaves any old file as it was.
  Bytebuffer data;
  if (!backup) {
    data = Readdata(d);
    if (!data) return -1;
  }
  const Byteview bytes = backup ? Byteview(d.backup, d.size) : Byteview(data.data(), d.size);
  Replacementfile replacement(name);
  if (!replacement) {
    Error("Unable to create file '%s'", name);
    return -1;
  }
  if (!replacement.file().write(bytes) || !replacement.commit()) {
    Error("Error writing file '%s'", name);
    return -1;
  }
  return 0;
}

int Deletebackup(Dumpdescriptor& d, Memoryblock* block) {
  if (!d.backup) return 0;
  if (Sharesbackup(d) && block && block->backup == d.backup) {
    GlobalFree(block->backup);
    block->backup = nullptr;
    d.backup = nullptr;
    Updatecpubackup(block);
  } else {
    Freebuffer(d.backup);
    Setdumpbackupview(&d, 0);
  }
  return 0;
}

// True when the file on disk holds exactly the dump's file copy.
bool Filematches(const Dumpdescriptor& d) {
  const Bytebuffer file = Readwholefile(d.filename);
  return file && file.size() == d.size && std::memcmp(file.data(), d.filecopy, d.size) == 0;
}

enum class Saveanswer { kSaved, kRetry };

Saveanswer Savefileas(Dumpdescriptor& d, const char* name) {
  const DWORD attributes = GetFileAttributesA(name);
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (Equalnocase(name, Fieldtext(d.filename))) {
    const Text question = Formatted("File '%s' already exists. Do you REALLY want to overwrite it?", name);
    if (MessageBoxA(gMainwindow, question.c_str(), "File exists",
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
      return Saveanswer::kRetry;
  }
  if (exists && (attributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY)) != 0) {
    Error("File '%s' is system or read-only. Please try another name.", name);
    return Saveanswer::kRetry;
  }
  // The new contents go to a file of their own and take the name only when complete; the old file then becomes the
  // ".bak", and a failure at any step leaves the old file, and any older ".bak", whole.
  const Path bakname = Withextension(name, ".bak");
  if (exists && bakname.empty()) {
    Error("Unable to backup file '%s'. Please try another name", name);
    return Saveanswer::kRetry;
  }
  Replacementfile replacement(name);
  if (!replacement) {
    Error("Unable to create file '%s'. Please try another name", name);
    return Saveanswer::kRetry;
  }
  if (!replacement.file().write(Byteview(d.filecopy, d.size))) {
    Error("Error writing file '%s'. Please try another name", name);
    return Saveanswer::kRetry;
  }
  if (!replacement.commit(exists ? bakname.c_str() : nullptr)) {
    Error("Unable to backup file '%s'. Please try another name", name);
    return Saveanswer::kRetry;
  }
  Copytext(d.filename, name);
  return Saveanswer::kSaved;
}

}  // namespace

extern "C" int Dumpbackup(Dumpdescriptor* dump, int action) {
  if (!dump || dump->size == 0) return -1;
  Dumpdescriptor& d = *dump;
  Memoryblock* block = nullptr;
  if (!Isfiledump(d)) {
    block = Findmemory(d.base);
    if (!block) {
      Error("Memory block not found");
      return -1;
    }
  }
  switch (action) {
    case DUMPBACKUP_CREATE: return Fillbackup(d, block, false);
    case DUMPBACKUP_LOADFILE: return Fillbackup(d, block, true);
    case DUMPBACKUP_VIEWDATA: Setdumpbackupview(&d, 0); return 0;
    case DUMPBACKUP_VIEWBACKUP: Setdumpbackupview(&d, 1); return 0;
    case DUMPBACKUP_SAVEDATA: return Savetofile(d, block, false);
    case DUMPBACKUP_SAVEBACKUP: return Savetofile(d, block, true);
    case DUMPBACKUP_DELETE: return Deletebackup(d, block);
    default: return -1;
  }
}

int Savefiledump(Dumpdescriptor* dump, int mode) {
  if (!dump || dump->size == 0 || !Isfiledump(*dump)) return 1;
  Dumpdescriptor& d = *dump;
  const bool modified = !Filematches(d);
  if (mode == FILEDUMP_CLOSING) {
    if (!modified) return 0;
    const Text question = Formatted(
        "Dump of file '%s' differs from original. Do you want to save modified file to disk? If you answer 'Yes', "
        "you will be asked for the filename. If you answer 'No', you will lose any changes you have made.",
        d.filename);
    const int answer = MessageBoxA(gMainwindow, question.c_str(), "File changed",
                                   MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND);
    if (answer == IDCANCEL) return -1;
    if (answer == IDNO) return 0;
  } else if (!modified) {
    const Text question =
        Formatted("Dump of file '%s' is not modified. Do you really want to save unchanged dump to disk?", d.filename);
    if (MessageBoxA(gMainwindow, question.c_str(), "File unchanged", MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
  }
  char name[PATHLEN];
  Copytext(name, Fieldtext(d.filename));
  for (;;) {
    // A cancel keeps the changes and, on closing, the window.
    if (!Browsefilename("Save file as", name, "", BROWSE_SAVE)) return -1;
    if (Savefileas(d, name) == Saveanswer::kSaved) return 0;
  }
}
