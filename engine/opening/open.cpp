// OpenEXEfile: starting a program, or a DLL inside the loader, under the debugger.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "analysis/objects/objects.h"
#include "base/path.h"
#include "base/range.h"
#include "base/text.h"
#include "codec/codenames/codenames.h"
#include "codec/known/known.h"
#include "engine/calldll/calldll.h"
#include "engine/opening/executable.h"
#include "engine/opening/history.h"
#include "engine/opening/opening.h"
#include "engine/runcontrol/runcontrol.h"
#include "engine/session/runstate.h"
#include "engine/session/session.h"
#include "engine/startup/startup.h"
#include "karveth/breakpoints.h"
#include "karveth/cpu.h"
#include "karveth/dump.h"
#include "karveth/infowindows.h"
#include "karveth/known.h"
#include "karveth/log.h"
#include "karveth/memory.h"
#include "karveth/messages.h"
#include "karveth/modules.h"
#include "karveth/opening.h"
#include "karveth/platform.h"
#include "karveth/run.h"
#include "karveth/session.h"
#include "karveth/threads.h"

namespace {

constexpr DWORD kStartflags = DEBUG_ONLY_THIS_PROCESS | NORMAL_PRIORITY_CLASS | CREATE_DEFAULT_ERROR_MODE;

struct Comsession {
  Comsession() { CoInitialize(nullptr); }
  ~Comsession() { CoUninitialize(); }
};

// The target and arguments of a shortcut; an empty target when it cannot be resolved.
std::string Resolveshortcut(const char* path, bool& hadarguments) {
  Comsession com;
  hadarguments = false;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return {};
  std::string target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[PATHLEN];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, PATHLEN);
    if (SUCCEEDED(file->Load(wide, STGM_READ)) && SUCCEEDED(link->Resolve(gMainwindow, 0))) {
      char resolved[PATHLEN] = "";
      if (SUCCEEDED(link->GetPath(resolved, PATHLEN, nullptr, 0))) target = resolved;
      char arguments[ARGUMENTSLEN] = "";
      if (SUCCEEDED(link->GetArguments(arguments, ARGUMENTSLEN))) {
        Copytext(gArguments, arguments);
        hadarguments = arguments[0] != '\0';
      }
    }
    file->Release();
  }
  link->Release();
  return target;
}

Exefacts Probefile(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return {};
  const Exefacts facts = Judgeexecutable(
      [&](uint32_t offset, std::span<uint8_t> buffer) {
        return std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0 &&
               std::fread(buffer.data(), 1, buffer.size(), file) == buffer.size();
      },
      gPlatform == PLATFORM_NT);
  std::fclose(file);
  return facts;
}

bool Askyesno(const std::string& text, const char* title, UINT defaultbutton) {
  return MessageBoxA(gMainwindow, text.c_str(), title, MB_YESNO | MB_ICONQUESTION | defaultbutton | MB_TASKMODAL) ==
         IDYES;
}

// Judges the file and asks where it must. The DLL verdict, or nothing when the user declined or it is unreadable.
std::optional<bool> Confirmexecutable(const char* path, const Exefacts& facts, int mode) {
  switch (facts.verdict) {
    case Exeverdict::UNREADABLE: Error("Unable to open or read file '%s'", path); return std::nullopt;
    case Exeverdict::NOTPE:
      if (!Askyesno(Formatted("File '%s' is probably not a 32-bit Portable Executable. Try to load it anyway?", path)
                        .c_str(),
                    "Not a valid PE file", MB_DEFBUTTON2))
        return std::nullopt;
      return false;
    case Exeverdict::SUSPICIOUS:
      if (!Askyesno(Formatted("File '%s' probably will not run under Win95-based OS. Try to load it anyway?", path)
                        .c_str(),
                    "Suspicious PE file", MB_DEFBUTTON2))
        return std::nullopt;
      return false;
    case Exeverdict::DLL:
      if (mode != OPENMODE_NOQUESTION &&
          !Askyesno(Formatted("File '%s' is a Dynamic Link Library. Windows can't execute DLLs directly. Launch "
                              "LOADDLL.EXE?",
                              path)
                        .c_str(),
                    "Request to load DLL", MB_DEFBUTTON1))
        return std::nullopt;
      return true;
    case Exeverdict::PROGRAM: return false;
  }
  return std::nullopt;
}

}  // namespace

void Takelastdebuggee(void) {
  const Historyentry last = Readhistoryentry(0);
  Copytext(gExepath, last.path);
  Copytext(gArguments, last.arguments);
}

int OpenEXEfile(const char* path, int mode) {
  if (!path) return -1;
  std::string name = path;
  if (Equalnocase(Extensionof(name), ".lnk")) {
    bool hadarguments = false;
    name = Resolveshortcut(path, hadarguments);
    if (hadarguments) mode = OPENMODE_NORMAL;
    else gArguments[0] = '\0';
    if (name.empty()) {
      Error("Unable to extract name of executable file from link '%s'", path);
      return -1;
    }
  }
  char fullpath[PATHLEN];
  if (SearchPathA(nullptr, name.c_str(), ".exe", PATHLEN, fullpath, nullptr) == 0) {
    Error("Unable to locate file '%s'", name.c_str());
    return -1;
  }
  const Exefacts facts = Probefile(fullpath);
  const std::optional<bool> isdll = Confirmexecutable(fullpath, facts, mode);
  if (!isdll) return -1;
  if (Closeprocess(1) != 0) return -1;
  if (Resetsession() != 0) {
    Error("Unable to allocate enough memory");
    return -1;
  }
  gDebuggingdll = *isdll ? 1 : 0;
  gLoadeddll = 0;
  if (gDebuggingdll && Extractloader() != 0) {
    Error("Unable to extract LOADDLL.EXE. If Karveth directory is write-protected, please enable writing or move "
          "Karveth to another directory.");
    return -1;
  }
  Copytext(gExepath, fullpath);
  Copytext(gExename, Stemof(fullpath));
  Loadfunctiondescriptions(gExename, nullptr);
  Processimplibs();

  const std::string directory = gExedir[0] ? std::string(gExedir) : std::string(Folderof(fullpath));
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW | STARTF_FORCEOFFFEEDBACK;
  startup.wShowWindow = SW_SHOWDEFAULT;
  if (mode == OPENMODE_NOARGUMENTS || gDebuggingdll) gArguments[0] = '\0';
  std::string commandline = Buildcommandline(fullpath, gArguments, gDebuggingdll, gProgramdir);
  PROCESS_INFORMATION process{};
  const DWORD flags = kStartflags | (facts.console ? CREATE_NEW_CONSOLE : 0);
  if (!CreateProcessA(nullptr, commandline.data(), nullptr, nullptr, FALSE, flags, nullptr,
                      directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
    Error("Unable to start file '%s'", fullpath);
    return -1;
  }
  gCreatedprocess = process.hProcess;
  gCreatedthread = process.hThread;
  gProcesshandle = gMainthreadhandle = PROCESS_PLACEHOLDER;
  gProcessid = process.dwProcessId;
  gMainthreadid = process.dwThreadId;
  if (gMainwindow)
    SetWindowTextA(gMainwindow, Formatted("%s - %.*s", "Karveth", static_cast<int>(Filenameof(fullpath).size()),
                                          Filenameof(fullpath).data())
                                    .c_str());
  gStartmode = STARTMODE_STARTED;
  gModuleslisted = 0;
  Addtolist(0, LOGHILITE_NORMAL, "%s", "");
  Message(0, facts.console ? "Console file '%s'" : "File '%s'", gExepath);
  if (gArguments[0]) Message(0, "Arguments '%s'", gArguments);
  Addrecentexecutable(gExepath, gArguments);
  Setstatus(RUNSTATUS_RUNNING);
  return 0;
}
