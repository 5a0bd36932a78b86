#include "driver/agent.h"

#include <cstdio>
#include <sstream>

#include "driver/kit.h"
#include "driver/program.h"

namespace scenario {

Agent::~Agent() { Detach(); }

void Agent::Detach() {
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

bool Agent::Attach(HANDLE process, DWORD processid, std::string& error) {
  if (pipe_ != INVALID_HANDLE_VALUE) return true;
  char pipename[64];
  std::snprintf(pipename, sizeof pipename, "\\\\.\\pipe\\karveth-scenario-agent-%lu", processid);

  // The program loads the agent on a thread of ours: LoadLibraryA sits at the same address in every process.
  const std::string library = Kitpath("scenarioagent.dll");
  void* remote = VirtualAllocEx(process, nullptr, library.size() + 1, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (!remote || !WriteProcessMemory(process, remote, library.c_str(), library.size() + 1, nullptr)) {
    error = "could not write into the program";
    return false;
  }
  auto loadlibrary = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA")));
  HANDLE thread = CreateRemoteThread(process, nullptr, 0, loadlibrary, remote, 0, nullptr);
  if (!thread) {
    error = "could not start a thread in the program";
    return false;
  }
  const bool ended = WaitForSingleObject(thread, Patience()) == WAIT_OBJECT_0;
  DWORD loaded = 0;
  GetExitCodeThread(thread, &loaded);
  CloseHandle(thread);
  if (!ended) {
    error = "the program did not load " + library + " in time";  // its thread still reads the name: leave it
    return false;
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  if (!loaded) {
    error = "the program could not load " + library;
    return false;
  }
  for (DWORD start = GetTickCount(); GetTickCount() - start < Patience(); Sleep(20)) {
    pipe_ = CreateFileA(pipename, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (pipe_ != INVALID_HANDLE_VALUE) break;
  }
  if (pipe_ == INVALID_HANDLE_VALUE) {
    error = "the agent in the program does not answer";
    return false;
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(pipe_, &mode, nullptr, nullptr);
  return true;
}

std::optional<Menuitem> Agent::Find(HWND window, const std::vector<std::string>& path, std::string& error) {
  std::ostringstream request;
  if (window) {
    request << "menu\n" << std::hex << uintptr_t(window);
  } else {
    request << "popup";
  }
  for (const std::string& item : path) request << '\n' << item;
  const std::string text = request.str();
  char answer[4096];
  DWORD size = 0;
  if (pipe_ == INVALID_HANDLE_VALUE || !TransactNamedPipe(pipe_, const_cast<char*>(text.data()), DWORD(text.size()),
                                                          answer, sizeof answer - 1, &size, nullptr)) {
    error = "the agent in the program does not answer";
    return std::nullopt;
  }
  std::istringstream words(std::string(answer, size));
  std::string verdict;
  words >> verdict;
  if (verdict != "ok") {
    std::getline(words >> std::ws, error);
    return std::nullopt;
  }
  Menuitem item;
  words >> item.state;
  RECT place;
  if (words >> place.left >> place.top >> place.right >> place.bottom) item.place = place;
  return item;
}

}  // namespace scenario
