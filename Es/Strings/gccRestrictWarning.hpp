#pragma once

// GCC 12 reports -Wrestrict ("accessing 9223372036854775810 or more bytes ...
// may overlap") inside the standard library's char_traits::copy when a short
// string is put in front of a temporary std::string ("n" + std::to_string(i))
// and the call is inlined. The ranges it reasons about cannot occur; GCC 13 no
// longer reports them. These two macros bracket the lines that concatenate so,
// silencing that one warning there and nowhere else:
//
//   CT_GCC12_RESTRICT_OFF
//   text += "+" + std::string(name) + "\n";
//   CT_GCC12_RESTRICT_ON
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define CT_GCC12_RESTRICT_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define CT_GCC12_RESTRICT_ON _Pragma("GCC diagnostic pop")
#else
#define CT_GCC12_RESTRICT_OFF
#define CT_GCC12_RESTRICT_ON
#endif
