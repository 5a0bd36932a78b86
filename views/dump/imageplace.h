// Where a range of a module's file lies in memory once the module is loaded.
#pragma once

#include <cstdint>
#include <optional>

#include "karveth/modules.h"

// The address in memory of [offset, offset + length) of a module's file: in the first section whose raw data holds
// the whole range. Empty when none does.
std::optional<uint32_t> Imageaddressof(const Module& module, uint32_t offset, uint32_t length);
