// The trap-flag steps that run control armed, one per thread: when the single-step exception of that thread
// arrives, the kind says whether it stops or continues silently. Another thread's exception leaves it alone.
#pragma once

#include <cstdint>

// Arms the thread's trap with a Trapkind, in place of what was armed before.
void Armtrap(uint32_t threadid, int kind);
// Arms a silent trap unless a stop is armed already, which it must not weaken.
void Armsilenttrap(uint32_t threadid);
// The thread's armed kind, which is then forgotten; TRAPKIND_NONE when none was armed.
int Taketrap(uint32_t threadid);
// Forgets every armed trap (a new session, or a thread that ended).
void Forgettraps();
void Forgettrap(uint32_t threadid);
