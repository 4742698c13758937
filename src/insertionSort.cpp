// SPDX-License-Identifier: MIT
// insertionSort: asks how many numbers follow, reads them from standard input,
// sorts them with a straight insertion sort and prints them on one line.

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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

// True for the white space that separates numbers, the classic locale's: the
// ASCII space, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool isWhiteSpace(std::istream::int_type character) {
  return character == ' ' || (character >= '\t' && character <= '\r');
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
       !isWhiteSpace(next);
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
// classic locale: white space first, then an optional sign and decimal digits,
// leaving the rest unread. Returns nothing when the input ends before a number
// begins, and throws std::runtime_error naming subject() when no 32-bit whole
// number stands there. Assumes that nothing waits on a tied output: it reads
// the stream buffer directly, without the sentry that would flush one.
template <typename Subject>
std::optional<std::int32_t> readInteger(std::istream& in, const Subject& subject) {
  using traits = std::istream::traits_type;
  // Seen once, the end of the input must end every later read too, or a terminal would wait again.
  if (in.eof()) {
    return std::nullopt;
  }
  // A read that fails in the stream buffer throws std::ios_base::failure there.
  std::streambuf& input = *in.rdbuf();
  auto next = input.sgetc();
  while (isWhiteSpace(next)) {
    next = input.snextc();
  }
  if (traits::eq_int_type(next, traits::eof())) {
    in.setstate(std::ios::eofbit);
    return std::nullopt;
  }
  const bool negative = traits::eq_int_type(next, '-');
  std::string_view sign;
  if (negative || traits::eq_int_type(next, '+')) {
    sign = negative ? "-" : "+";
    next = input.snextc();
  }
  using limits = std::numeric_limits<std::int32_t>;
  // Any magnitude past this one is out of range for either sign; capping there
  // keeps a number of any length from overflowing the sum.
  constexpr std::int64_t outOfRange = std::int64_t{limits::max()} + 2;
  constexpr std::int64_t base = 10;
  std::int64_t magnitude = 0;
  bool sawDigit = false;
  for (; next >= '0' && next <= '9'; next = input.snextc()) {
    sawDigit = true;
    magnitude = std::min(magnitude * base + (next - '0'), outOfRange);
  }
  if (traits::eq_int_type(next, traits::eof())) {
    in.setstate(std::ios::eofbit);
  }
  if (!sawDigit) {
    throw std::runtime_error(subject() + " is not a whole number: " + quoteWord(input, sign));
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < limits::min() || value > limits::max()) {
    throw std::runtime_error(subject() + " is out of range (-2147483648 to 2147483647)");
  }
  return static_cast<std::int32_t>(value);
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

// Writes "insertionSort: message" to standard error as one line, with ": reason"
// when a reason is given. The line goes out in one write, so that runs sharing
// standard error never mix their lines, and is built without the heap, so that it
// still goes out when memory has run out.
void reportError(std::string_view message, std::string_view reason = {}) noexcept {
  const std::array<std::string_view, 4> parts = {"insertionSort: ", message,
                                                 reason.empty() ? "" : ": ", reason};
  std::array<char, 512> line{};
  char* end = line.data();
  for (const std::string_view part : parts) {
    // Room is kept for the line end however long the parts are.
    const auto room = static_cast<std::size_t>(line.data() + line.size() - 1 - end);
    end = std::copy_n(part.data(), std::min(part.size(), room), end);
  }
  *end++ = '\n';
  // A failure here has nowhere left to be told.
  static_cast<void>(
      std::fwrite(line.data(), 1, static_cast<std::size_t>(end - line.data()), stderr));
}

// The new-handler: ends the run when memory runs out anywhere but in the storage
// for the numbers. It throws nothing, because under the tightest limits even the
// exception object cannot be had.
// GCOVR_EXCL_START: _Exit skips writing out the coverage counters; the memory tests run it.
void reportOutOfMemory() {
  reportError("not enough memory");
  std::_Exit(1);
}
// GCOVR_EXCL_STOP

// Obtains storage for count numbers, none for a count below 1, or throws
// std::runtime_error when there is not enough memory for them.
std::unique_ptr<std::int32_t[]> allocateElements(std::int32_t count) {
  // Without the new-handler for this one request, so that a count too large for
  // the memory at hand is named in the error line.
  const std::new_handler handler = std::set_new_handler(nullptr);
  // Left uninitialised: a huge count with short input then costs only what is read.
  std::unique_ptr<std::int32_t[]> elements(
      new (std::nothrow) std::int32_t[static_cast<std::size_t>(std::max(count, 0))]);
  std::set_new_handler(handler);
  if (!elements) {
    throw std::runtime_error("not enough memory for " + std::to_string(count) + " elements");
  }
  return elements;
}

// Leaves the file offset of a seekable input just past the last byte the run used,
// so that the next reader of the same open file gets the rest. On a pipe or a
// terminal the stream buffer cannot tell its position, and this does nothing.
void leaveUnusedInput(std::streambuf& input) {
  const std::streampos used = input.pubseekoff(0, std::ios::cur, std::ios::in);
  if (used != std::streampos(-1)) {
    input.pubseekpos(used, std::ios::in);
  }
}

// Runs the dialogue once. Exits 0 after printing the sorted numbers, or 1 after
// one line on standard error when the input, the output or memory fails.
int main() {
  // First of all, so that even the stream set-up cannot run out of memory unreported.
  std::set_new_handler(reportOutOfMemory);
  // Unsynced, the streams buffer as much as they can.
  std::ios::sync_with_stdio(false);
  try {
    // A write that fails throws where it fails, so that the run ends at once, and
    // so does a read, from the stream buffer. Each line is flushed before the
    // next read, as the tie would.
    std::cout.exceptions(std::ios::badbit);
    std::cout << "Enter the number of element: " << std::flush;
    const auto count = readInteger(std::cin, [] { return std::string("the number of elements"); });
    if (!count) {
      throw std::runtime_error("input ended before the number of elements");
    }
    const auto elements = allocateElements(*count);
    std::cout << "Input the elements of array" << std::endl;
    inputArray(elements.get(), *count);
    insertionSort(elements.get(), *count);
    std::cout << "printing the sorted array" << std::endl;
    printArray(std::cout, elements.get(), *count);
    std::cout.flush();
    leaveUnusedInput(*std::cin.rdbuf());
  } catch (const std::ios_base::failure&) {
    // errno still holds the reason of the read or write that failed.
    const int reason = errno;
    reportError(std::cout.bad() ? "cannot write the output" : "cannot read the input",
                reason != 0 ? std::strerror(reason) : "");
    return 1;
  } catch (const std::runtime_error& error) {
    reportError(error.what());
    return 1;
  }
  return 0;
}
