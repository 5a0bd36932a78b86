// The test framework, with what it needs to print the values that our checks compare.
#pragma once

#include <doctest/doctest.h>

#include <ostream>
#include <string>
#include <string_view>

using namespace std::string_literals;
using namespace std::string_view_literals;
