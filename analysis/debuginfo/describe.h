// Descriptions of a module's own procedures in the language of the known-function database, built from their debug
// types, so that calls to them get their arguments decoded.
#pragma once

#include <string>
#include <string_view>

#include "base/buffer.h"
#include "karveth/debuginfo.h"

// The description of a procedure scope, or an empty text when it gets none. Every description given compiles.
std::string Describeprocedure(const Module& module, const Debugscope& procedure);

// The descriptions collected for one module: a text that starts with room for 64 KB and doubles when the next
// description would not fit with the terminating zero.
class Descriptiontext {
 public:
  // False when the text could not grow; the description is then left out and the collection should end.
  bool add(std::string_view description);
  bool empty() const { return length_ == 0; }
  const char* c_str() const { return text_ ? text_.data() : ""; }

 private:
  Buffer<char> text_;
  size_t length_ = 0;
};
