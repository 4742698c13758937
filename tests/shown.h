// SPDX-License-Identifier: MIT
// What the tests built from the program's source share: how a failure's line
// shows the bytes of an input.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

// The bytes of text for a failure's line, escaped as C would, so that a
// control byte of a generated input never reaches the terminal.
inline std::string shown(std::string_view text) {
  std::string out;
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if (byte >= ' ' && byte <= '~' && byte != '\\') {
      out += character;
    } else {
      std::array<char, 8> hex{};
      std::snprintf(hex.data(), hex.size(), "\\x%02x", byte);
      out += hex.data();
    }
  }
  return out;
}
