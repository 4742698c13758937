// SPDX-License-Identifier: MIT
// What the tests built from the program's source share: how a failure's line
// shows the bytes of an input, and how the program's error line shows a byte
// of a bad word.
#pragma once

#include <array>
#include <cctype>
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

// One byte of a bad word as the program's error line shows it: printable ASCII
// as itself, with a backslash before " and \, and any other byte as \xNN.
inline std::string quotedByte(char character) {
  const auto byte = static_cast<unsigned char>(character);
  std::array<char, 8> quoted{};
  if (character == '"' || character == '\\') {
    std::snprintf(quoted.data(), quoted.size(), "\\%c", character);
  } else if (std::isprint(byte) != 0) {
    std::snprintf(quoted.data(), quoted.size(), "%c", character);
  } else {
    std::snprintf(quoted.data(), quoted.size(), "\\x%02x", static_cast<unsigned>(byte));
  }
  return quoted.data();
}
