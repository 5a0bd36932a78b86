#include "views/cpu/history.h"

void Cpuhistory::Push(const Cpuhistoryentry& place) {
  if (const auto last = Behind(); last && last->threadid == place.threadid && last->selstart == place.selstart) return;
  if (position_ == CPU_HISTORYSIZE) {
    oldest_ = (oldest_ + 1) % CPU_HISTORYSIZE;
    position_ = CPU_HISTORYSIZE - 1;
  }
  entries_[(oldest_ + position_) % CPU_HISTORYSIZE] = place;
  size_ = ++position_;
}

std::optional<Cpuhistoryentry> Cpuhistory::Behind() const {
  if (position_ == 0) return std::nullopt;
  return At(position_ - 1);
}

void Cpuhistory::Move(int step) {
  const int moved = position_ + step;
  if (moved >= 0 && moved <= size_) position_ = moved;
}
