// The disassembler pane's navigation history: the places the user came from and, after stepping back, the places
// ahead. A ring, so that recording a place when the history is full drops the oldest in constant time.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "karveth/cpu.h"

class Cpuhistory {
 public:
  // Records a place at the position and drops the places ahead; once full, the oldest place goes. Nothing when the
  // place just behind the position has the same thread and selection.
  void Push(const Cpuhistoryentry& place);
  void Clear() { oldest_ = position_ = size_ = 0; }

  // Places behind the position and in all.
  int Position() const { return position_; }
  int Size() const { return size_; }
  // The place at an index 0 .. Size() - 1, counted from the oldest.
  const Cpuhistoryentry& At(int index) const { return entries_[(oldest_ + index) % CPU_HISTORYSIZE]; }
  // The place just behind the position, if any.
  std::optional<Cpuhistoryentry> Behind() const;
  // Moves the position by one place back (-1) or ahead (+1) within 0 .. Size().
  void Move(int step);

 private:
  std::array<Cpuhistoryentry, CPU_HISTORYSIZE> entries_{};
  int oldest_ = 0;  // ring index of the oldest place
  int position_ = 0;
  int size_ = 0;
};
