// Changes that are undone on every way out of a scope.
#pragma once

#include <type_traits>
#include <utility>

// Runs an action when the scope ends: `Scopeexit restore([&] { ... });`.
template <typename Action>
class [[nodiscard]] Scopeexit {
 public:
  explicit Scopeexit(Action action) : action_(std::move(action)) {}
  Scopeexit(const Scopeexit&) = delete;
  Scopeexit& operator=(const Scopeexit&) = delete;
  ~Scopeexit() {
    if (armed_) action_();
  }

  void dismiss() { armed_ = false; }

 private:
  Action action_;
  bool armed_ = true;
};

// Gives a variable another value until the scope ends.
template <typename Value>
class [[nodiscard]] Scopedvalue {
 public:
  Scopedvalue(Value& variable, std::type_identity_t<Value> value)
      : variable_(variable), saved_(std::exchange(variable, std::move(value))) {}
  Scopedvalue(const Scopedvalue&) = delete;
  Scopedvalue& operator=(const Scopedvalue&) = delete;
  ~Scopedvalue() { variable_ = std::move(saved_); }

 private:
  Value& variable_;
  Value saved_;
};
