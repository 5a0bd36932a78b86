// The float texts of the exported Printfloat services, written into a buffer of any size.
#pragma once

#include <cstdint>
#include <span>

int Formatfloat4(std::span<char> text, float value);
int Formatfloat8(std::span<char> text, double value);
int Formatfloat10(std::span<char> text, long double value);
int Format3dnow(std::span<char> text, const uint8_t* value);
int Formatsse(std::span<char> text, const uint8_t* value);
