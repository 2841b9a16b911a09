#pragma once
// The map grid references of world positions, as the map's labels, the
// radio and the lines about world objects print them. The world's "Grid"
// class gives the format: a pattern of column ("X") and row ("Y") parts
// and other characters, the digits or letters each part is written in, and
// the steps and offsets (metres) that divide the world into columns and
// rows. Rows count from the world's north edge.
#include <cstdint>
#include <string>

#include "El/Math/math3dP.hpp"
#include "Es/Strings/rString.hpp"

// The grid reference of the world position in the world's finest grid
// level; empty without a world, a landscape or a grid level. A grid index
// that is NaN or outside the 32-bit range (a position far outside the
// world, a tiny step) is clamped into that range first.
RString PositionToGrid(const Vector3P &position);
// Appends the number n written in the pattern: a prefix of characters that
// are neither letters nor digits, copied as they stand; then the most
// significant position, a digit (n mod 10) or a letter of "A".."Z" or
// "a".."z" (n mod 26), offset by the pattern character; then the further
// positions, filled from the last backwards with the decimal digits of n,
// each offset by its pattern character: a digit writes a digit, a letter
// of "A".."J" (or "a".."j") a letter; other characters are copied. What is
// left of n beyond the first position is dropped. The digits are those of
// floor division, so a negative n writes its floor-modulo digits (-1 in
// "00" is "99"); a sum of digit and offset past the base wraps around,
// with no carry to the next position.
void FormatGridNumber(std::string &text, const char *format, int32_t n);
