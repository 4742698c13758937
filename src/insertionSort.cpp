// insertionSort: asks how many numbers follow, reads them from standard input,
// sorts them with a straight insertion sort and prints them on one line.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

// Sorts elements[0, count) into ascending order in place, keeping equal values in
// their input order. A count below 2 leaves the storage untouched.
void insertionSort(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    std::int32_t j = i - 1;
    // Testing j first keeps the scan from reading in front of the storage.
    while (j >= 0 && elements[j] > key) {
      elements[j + 1] = elements[j];
      --j;
    }
    elements[j + 1] = key;
  }
}

// Renders the rest of an unreadable word, after what was already taken from it,
// for an error line: printable ASCII stays, anything else becomes \xNN so that
// no control byte reaches the terminal, and a long word is cut short.
std::string quoteWord(std::streambuf& input, std::string_view taken) {
  constexpr std::size_t shownLength = 32;
  std::string quoted = "\"";
  quoted += taken;
  for (auto next = input.sgetc();
       !std::istream::traits_type::eq_int_type(next, std::istream::traits_type::eof()) &&
       std::isspace(next) == 0;
       next = input.snextc()) {
    if (quoted.size() > shownLength) {
      quoted += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(next);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
    } else if (std::isprint(byte) != 0) {
      quoted += static_cast<char>(byte);
    } else {
      constexpr std::string_view hexDigits = "0123456789abcdef";
      quoted += "\\x";
      quoted += hexDigits[byte / 16];
      quoted += hexDigits[byte % 16];
    }
  }
  return quoted + '"';
}

// Reads the next whole number exactly as `in >> value` does for an int in the
// classic locale: white space of any kind first, then an optional sign and
// decimal digits, leaving the rest unread. Returns nothing when the input ends
// before a number begins, and throws std::runtime_error naming subject() when no
// 32-bit whole number stands there.
template <typename Subject>
std::optional<std::int32_t> readInteger(std::istream& in, const Subject& subject) {
  using traits = std::istream::traits_type;
  // The sentry flushes the tied prompt before the program waits, then skips white space.
  const std::istream::sentry skipWhiteSpace(in);
  if (!skipWhiteSpace) {
    if (in.bad()) {
      throw std::runtime_error("cannot read the input");
    }
    return std::nullopt;
  }
  std::streambuf& input = *in.rdbuf();
  constexpr std::size_t longestDigits = std::numeric_limits<std::int32_t>::digits10 + 1;
  // A sign and one digit more than the longest 32-bit value, so overflow still shows.
  std::array<char, 1 + longestDigits + 1> text{};
  std::size_t length = 0;
  auto next = input.sgetc();
  if (traits::eq_int_type(next, '-') || traits::eq_int_type(next, '+')) {
    text[length++] = traits::to_char_type(next);
    next = input.snextc();
  }
  const std::size_t signLength = length;
  bool sawDigit = false;
  // Leading zeros carry no value, and dropping them lets any number of them fit.
  for (; traits::eq_int_type(next, '0'); next = input.snextc()) {
    sawDigit = true;
  }
  for (; next >= '0' && next <= '9'; next = input.snextc()) {
    sawDigit = true;
    if (length < text.size()) {
      text[length++] = traits::to_char_type(next);
    }
  }
  // Seen once, the end of the input must end every later read too, or a terminal would wait again.
  if (traits::eq_int_type(next, traits::eof())) {
    in.setstate(std::ios::eofbit);
  }
  if (!sawDigit) {
    throw std::runtime_error(subject() + " is not a whole number: " +
                             quoteWord(input, std::string_view(text.data(), length)));
  }
  if (length == signLength) {
    return 0;
  }
  // from_chars takes a minus sign but no plus sign.
  const char* const first = text.data() + (text[0] == '+' ? 1 : 0);
  std::int32_t value = 0;
  // The text is a sign and digits only, so the one way to fail is overflow.
  if (std::from_chars(first, text.data() + length, value).ec != std::errc()) {
    throw std::runtime_error(subject() + " is out of range (-2147483648 to 2147483647)");
  }
  return value;
}

// Fills elements[0, count) with the next count numbers from standard input.
// Throws std::runtime_error on the first one that is missing or unreadable.
void inputArray(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t k = 0; k < count; ++k) {
    const auto element = readInteger(std::cin, [&] {
      return "element " + std::to_string(k + 1) + " of " + std::to_string(count);
    });
    if (!element) {
      throw std::runtime_error("input ended after " + std::to_string(k) + " of " +
                               std::to_string(count) + " elements");
    }
    elements[k] = *element;
  }
}

// Writes elements[0, count) to out, each followed by one space, formatting them
// into a local buffer that goes out in large pieces.
void printArray(std::ostream& out, const std::int32_t* elements, std::int32_t count) {
  // A number is never split across pieces.
  constexpr std::size_t longestNumber = std::string_view("-2147483648 ").size();
  constexpr std::size_t pieceSize = std::size_t{64} * 1024;
  std::array<char, pieceSize> buffer{};
  char* const bufferEnd = buffer.data() + buffer.size();
  char* used = buffer.data();
  for (std::int32_t i = 0; i < count; ++i) {
    if (static_cast<std::size_t>(bufferEnd - used) < longestNumber) {
      out.write(buffer.data(), used - buffer.data());
      used = buffer.data();
    }
    used = std::to_chars(used, bufferEnd, elements[i]).ptr;
    *used++ = ' ';
  }
  out.write(buffer.data(), used - buffer.data());
}

// Runs the dialogue once. Exits 0 after printing the sorted numbers, or 1 after
// one line on standard error when the input or the output fails.
int main() {
  // Unsynced streams keep the tie that shows the prompt before each read.
  std::ios::sync_with_stdio(false);
  errno = 0;
  try {
    std::cout << "Enter the number of element: ";
    const auto count = readInteger(std::cin, [] { return std::string("the number of elements"); });
    if (!count) {
      throw std::runtime_error("input ended before the number of elements");
    }
    std::unique_ptr<std::int32_t[]> elements;
    try {
      // Left uninitialised: a huge count with short input then costs only what is read.
      elements = std::make_unique_for_overwrite<std::int32_t[]>(
          static_cast<std::size_t>(std::max(*count, 0)));
    } catch (const std::bad_alloc&) {
      throw std::runtime_error("not enough memory for " + std::to_string(*count) + " elements");
    }
    std::int32_t* const storage = elements.get();
    std::cout << "Input the elements of array" << std::endl;
    inputArray(storage, *count);
    insertionSort(storage, *count);
    std::cout << "printing the sorted array" << std::endl;
    printArray(std::cout, storage, *count);
    if (!std::cout.flush()) {
      // errno still holds the reason of the first write that failed.
      throw std::runtime_error(std::string("cannot write the output") +
                               (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
    }
  } catch (const std::exception& error) {
    std::cerr << "insertionSort: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
