#include "framework/frame/shortcuts.h"

namespace {

using enum Command;
using enum Ctrlneed;
using enum Shortcutcondition;

constexpr uint32_t K = KEYMSG_KEYDOWN, S = KEYMSG_SYSKEYDOWN;

// The first matching row wins, so a row with Ctrl comes before the same key without.
constexpr Shortcut kShortcuts[] = {
    {K, Vk::escape, without, runmodeset, stopanimation},
    {S, 'B', any, always, breakpoints},
    {S, 'C', any, always, cpu},
    {S, 'E', any, always, modules},
    {S, 'K', any, always, callstack},
    {S, 'L', any, always, log},
    {S, 'M', any, always, memory},
    {S, 'O', any, always, options},
    {K, 'P', with, always, patches},
    {K, 'T', with, haveprocess, tracecondition},
    {S, 'X', any, always, closeprogram},
    {K, Vk::f2, with, always, restart},
    {S, Vk::f2, any, always, closeprocess},
    {K, Vk::f3, without, always, open},
    {S, Vk::f3, any, always, closewindow},
    {K, Vk::f5, without, always, maximise},
    {S, Vk::f5, any, always, topmost},
    {K, Vk::f6, without, always, nextwindow},
    {K, Vk::f7, with, always, animateinto},
    {K, Vk::f7, without, always, stepinto},
    {K, Vk::f8, with, always, animateover},
    {K, Vk::f8, without, always, stepover},
    {K, Vk::f9, with, always, tillreturn},
    {K, Vk::f9, without, always, run},
    {S, Vk::f9, any, always, tilluser},
    {K, Vk::f11, with, always, traceinto},
    {K, Vk::f12, with, always, traceover},
    {K, Vk::f12, without, always, pause},
    {K, Letterkey('/'), any, always, patches},
    {K, Letterkey('G'), any, haveprocess, gotoaddress},
    {K, Letterkey('T'), any, always, threads},
    {K, Letterkey('W'), any, always, windows},
    {K, Letterkey('Z'), any, always, handles},
    {K, Letterkey('R'), any, always, references},
    {K, Letterkey('A'), any, always, runtrace},
    {K, Letterkey('S'), any, always, source},
    {K, Letterkey('P'), any, always, appearance},
    {K, Letterkey('H'), any, always, helpcontents},
};

bool Conditionholds(Shortcutcondition condition, const Shortcutcontext& context) {
  switch (condition) {
    case always: return true;
    case runmodeset: return context.runmodeset;
    case haveprocess: return context.haveprocess;
  }
  return false;
}

bool Ctrlmatches(Ctrlneed need, bool ctrl) { return need == any || (need == with) == ctrl; }

}  // namespace

const Shortcut* Findshortcut(uint32_t message, uint32_t key, bool ctrl, const Shortcutcontext& context) {
  for (const Shortcut& row : kShortcuts) {
    if (row.message == message && row.key == key && Ctrlmatches(row.ctrl, ctrl) &&
        Conditionholds(row.condition, context))
      return &row;
  }
  return nullptr;
}
