// The rights of the debugger's process, and the check of system DLL copies beside the program.
#include <cstdio>
#include <vector>

#include "base/path.h"
#include "engine/startup/commandline.h"
#include "engine/startup/startup.h"

namespace {

template <typename Function>
Function* Bindadvapi(const char* name) {
  if (!gAdvapi32) return nullptr;
  return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(GetProcAddress(gAdvapi32, name)));
}

// The version of a file as "major.minor.build.revision", or empty when it has none.
Text Fileversion(const char* path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return {};
  std::vector<char> block(size);
  if (!GetFileVersionInfoA(path, 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&info), &length) || !info) return {};
  return Formatted("%u.%u.%u.%u", unsigned(HIWORD(info->dwFileVersionMS)), unsigned(LOWORD(info->dwFileVersionMS)),
                   unsigned(HIWORD(info->dwFileVersionLS)), unsigned(LOWORD(info->dwFileVersionLS)));
}

bool Askdelete(const char* title, const char* text) {
  return MessageBoxA(gMainwindow, text, title, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

int Enabledebugprivilege() {
  auto* openprocesstoken = Bindadvapi<decltype(OpenProcessToken)>("OpenProcessToken");
  auto* lookupprivilegevalue = Bindadvapi<decltype(LookupPrivilegeValueA)>("LookupPrivilegeValueA");
  auto* adjusttokenprivileges = Bindadvapi<decltype(AdjustTokenPrivileges)>("AdjustTokenPrivileges");
  if (!openprocesstoken || !lookupprivilegevalue || !adjusttokenprivileges) return -1;
  HANDLE token = nullptr;
  if (!openprocesstoken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return -1;
  TOKEN_PRIVILEGES privileges{};
  int result = -1;
  if (lookupprivilegevalue(nullptr, "SeDebugPrivilege", &privileges.Privileges[0].Luid)) {
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (adjusttokenprivileges(token, FALSE, &privileges, 0, nullptr, nullptr)) result = 0;
  }
  CloseHandle(token);
  return result;
}

int Isadministrator() {
  if (gPlatform == PLATFORM_WIN9X) return 1;
  if (!gAdvapi32) return -1;
  auto* impersonateself = Bindadvapi<decltype(ImpersonateSelf)>("ImpersonateSelf");
  auto* openthreadtoken = Bindadvapi<decltype(OpenThreadToken)>("OpenThreadToken");
  auto* allocatesid = Bindadvapi<decltype(AllocateAndInitializeSid)>("AllocateAndInitializeSid");
  auto* freesid = Bindadvapi<decltype(FreeSid)>("FreeSid");
  auto* initializedescriptor =
      Bindadvapi<decltype(InitializeSecurityDescriptor)>("InitializeSecurityDescriptor");
  auto* getlengthsid = Bindadvapi<decltype(GetLengthSid)>("GetLengthSid");
  auto* initializeacl = Bindadvapi<decltype(InitializeAcl)>("InitializeAcl");
  auto* addallowedace = Bindadvapi<decltype(AddAccessAllowedAce)>("AddAccessAllowedAce");
  auto* setdacl = Bindadvapi<decltype(SetSecurityDescriptorDacl)>("SetSecurityDescriptorDacl");
  auto* setgroup = Bindadvapi<decltype(SetSecurityDescriptorGroup)>("SetSecurityDescriptorGroup");
  auto* setowner = Bindadvapi<decltype(SetSecurityDescriptorOwner)>("SetSecurityDescriptorOwner");
  auto* isvalid = Bindadvapi<decltype(IsValidSecurityDescriptor)>("IsValidSecurityDescriptor");
  auto* accesscheck = Bindadvapi<decltype(AccessCheck)>("AccessCheck");
  auto* reverttoself = Bindadvapi<decltype(RevertToSelf)>("RevertToSelf");
  if (!impersonateself || !openthreadtoken || !allocatesid || !freesid || !initializedescriptor || !getlengthsid ||
      !initializeacl || !addallowedace || !setdacl || !setgroup || !setowner || !isvalid || !accesscheck ||
      !reverttoself)
    return -1;

  int result = -1;
  HANDLE token = nullptr;
  PSID administrators = nullptr;
  std::vector<uint8_t> acl;
  SID_IDENTIFIER_AUTHORITY ntauthority = SECURITY_NT_AUTHORITY;
  if (impersonateself(SecurityImpersonation) && openthreadtoken(GetCurrentThread(), TOKEN_QUERY, FALSE, &token) &&
      allocatesid(&ntauthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                  &administrators)) {
    SECURITY_DESCRIPTOR descriptor;
    acl.resize(getlengthsid(administrators) + 16);
    auto* list = reinterpret_cast<PACL>(acl.data());
    constexpr DWORD kRead = 1, kWrite = 2;
    if (initializedescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
        initializeacl(list, static_cast<DWORD>(acl.size()), ACL_REVISION2) &&
        addallowedace(list, ACL_REVISION2, kRead | kWrite, administrators) &&
        setdacl(&descriptor, TRUE, list, FALSE) && setgroup(&descriptor, administrators, FALSE) &&
        setowner(&descriptor, administrators, FALSE) && isvalid(&descriptor)) {
      GENERIC_MAPPING mapping{kRead, kWrite, 0, kRead | kWrite};
      uint8_t privilegeset[20]{};
      DWORD privilegesize = sizeof privilegeset, granted = 0;
      BOOL allowed = FALSE;
      if (accesscheck(&descriptor, token, kRead, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privilegeset),
                      &privilegesize, &granted, &allowed))
        result = allowed ? 1 : 0;
    }
  }
  reverttoself();
  if (token) CloseHandle(token);
  if (administrators) freesid(administrators);
  return result;
}

void Checkdllversion(const char* filename, int ntonly) {
  const std::string_view name = Stemof(filename);
  std::string_view extension = Extensionof(filename);
  if (extension.empty()) extension = ".dll";
  const Path local = Joinpath(Folderof(gProgrampath), Formatted("%.*s%.*s", int(name.size()), name.data(),
                                                                int(extension.size()), extension.data())
                                                          .view());
  const Text localversion = Fileversion(local.c_str());
  if (localversion.empty()) return;
  char question[TEXTLEN * 3];
  if (ntonly && gPlatform != PLATFORM_NT) {
    std::snprintf(question, sizeof question,
                  "Dynamic link library '%.*s%.*s' that resides in Karveth directory is intended for use on "
                  "NT-based operating systems only. Delete it?",
                  int(name.size()), name.data(), int(extension.size()), extension.data());
    if (Askdelete("Wrong DLL", question)) {
      DeleteFileA(local.c_str());
      return;
    }
  }
  const Text file = Formatted("%.*s%.*s", int(name.size()), name.data(), int(extension.size()), extension.data());
  Text systemversion = Fileversion(Joinpath(gSystemdirectory, file.view()).c_str());
  if (systemversion.empty()) {
    char windows[PATHLEN];
    GetWindowsDirectoryA(windows, sizeof windows);
    systemversion = Fileversion(Joinpath(windows, file.view()).c_str());
  }
  if (systemversion.empty() || !Isolderversion(localversion.view(), systemversion.view())) return;
  std::snprintf(question, sizeof question,
                "Dynamic link library '%s' that resides in Karveth directory has lower file version (%s) than "
                "corresponding DLL in system directory (%s). Delete old library from the Karveth directory? (If "
                "necessary, you can restore it later from the original .zip archive)",
                file.c_str(), localversion.c_str(), systemversion.c_str());
  if (Askdelete("Old DLL", question)) DeleteFileA(local.c_str());
}
