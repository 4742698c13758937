// SPDX-License-Identifier: MIT
// A coverage-guided fuzzer of the reading (libFuzzer). Its bytes are the input
// and also decide where each read of it ends; the count and the elements go
// through the program's own readInteger and inputArray, with the platform's
// reads stood in for, and must come out as a plain reference on
// std::from_chars says: the numbers and where reading stopped, or the whole
// message of the failure, which the stand-in for fail throws rather than end
// the process.
//
// The fuzzer's bytes: the first sets the size of the input buffer, 1 to 80
// bytes; the second, the number of piece lengths that follow it, 0 to 7, each
// one byte, a piece of 1 to 256 bytes; the rest is the input. It arrives in
// pieces of those lengths in turn, or whole when there are none, as a pipe
// gives what a writer wrote, and a read takes no more than the rest of its
// piece and the buffer holds.

#define INSERTIONSORT_TEST_PLATFORM
#include <cctype>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../src/insertionSort.cpp"
#include "shown.h"

namespace {

// The input as the stand-in platform gives it out.
struct Pieces {
  std::string_view input;
  std::span<const std::uint8_t> lengths;
  std::size_t delivered = 0;
  std::size_t turn = 0;
  std::size_t pieceLeft = 0;
  bool endGiven = false;
};

Pieces pieces;

// A failure of the reading, with the message of its error line.
struct Failure {
  std::string message;
};

// What is left of the current piece, up to the buffer's size; 0 once the input
// is used up. A read after that would wait on a terminal a second time.
std::size_t readAvailable(std::span<char> buffer) {
  if (pieces.endGiven) {
    std::fprintf(stderr, "read again after the end of the input\n");
    std::abort();
  }
  const std::size_t remaining = pieces.input.size() - pieces.delivered;
  if (remaining == 0) {
    pieces.endGiven = true;
    return 0;
  }
  if (pieces.pieceLeft == 0) {
    pieces.pieceLeft = pieces.lengths.empty()
                           ? remaining
                           : std::size_t{pieces.lengths[pieces.turn++ % pieces.lengths.size()]} + 1;
  }
  const std::size_t length = std::min({pieces.pieceLeft, buffer.size(), remaining});
  std::copy_n(pieces.input.begin() + static_cast<std::ptrdiff_t>(pieces.delivered), length,
              buffer.begin());
  pieces.delivered += length;
  pieces.pieceLeft -= length;
  return length;
}

// Like a file: all of the input is there to be read until it is used up.
bool inputAvailable() { return pieces.delivered < pieces.input.size(); }

// The message of the error line, thrown for program() to catch.
void fail(const char* message, const char* reason) {
  throw Failure{std::string(message) + (reason == nullptr ? "" : ": " + std::string(reason))};
}

// The reading makes none of the other calls.
void prepareStandardInput() { std::abort(); }
void leaveUnusedInput(std::size_t /*unused*/) { std::abort(); }
void writeOutput(std::string_view /*bytes*/) { std::abort(); }
void closeOutput() { std::abort(); }
void adviseHugePages(void* /*storage*/, std::size_t /*size*/) { std::abort(); }

// ---------------------------------------------------------------------------
// The reference, from the rules the README gives

constexpr std::string_view whiteSpace = " \t\n\v\f\r";
constexpr std::string_view range = " is out of range (-2147483648 to 2147483647)";

// A bad word as an error line quotes it, each byte as quotedByte shows it, cut
// after the last byte that fits whole in 32 characters, with ... when the word
// goes on.
std::string quoted(std::string_view word) {
  std::string shownWord;
  for (const char character : word) {
    const std::string escaped = quotedByte(character);
    if (shownWord.size() + escaped.size() > 32) {
      shownWord += "...";
      break;
    }
    shownWord += escaped;
  }
  return '"' + shownWord + '"';
}

// What the reading must do with input: the count's numbers and the offset just
// past the last one read, or the failure's message.
struct Outcome {
  std::vector<std::int32_t> numbers;
  std::size_t used = 0;
  std::string failure;
};

// Reads the integer after white space at position into value and moves past
// it; or returns the failure for the subject named name, which ended names
// when the input ends first.
std::optional<std::string> readReference(std::string_view input, std::size_t& position,
                                         const std::string& name, const std::string& ended,
                                         std::int32_t& value) {
  position = std::min(input.find_first_not_of(whiteSpace, position), input.size());
  if (position == input.size()) {
    return ended;
  }
  const std::size_t start = position;
  const std::size_t digits = start + (input[start] == '-' || input[start] == '+' ? 1 : 0);
  if (digits == input.size() || std::isdigit(static_cast<unsigned char>(input[digits])) == 0) {
    const std::size_t wordEnd = std::min(input.find_first_of(whiteSpace, start), input.size());
    return name + " is not a whole number: " + quoted(input.substr(start, wordEnd - start));
  }
  // from_chars takes a minus sign but no plus sign.
  const char* const from = input.data() + (input[start] == '-' ? start : digits);
  const auto [end, error] = std::from_chars(from, input.data() + input.size(), value);
  position = static_cast<std::size_t>(end - input.data());
  if (error == std::errc::result_out_of_range) {
    return name + std::string(range);
  }
  return std::nullopt;
}

Outcome reference(std::string_view input) {
  Outcome outcome;
  std::size_t position = 0;
  std::int32_t count = 0;
  if (auto failure = readReference(input, position, "the number of elements",
                                   "input ended before the number of elements", count)) {
    outcome.failure = *failure;
    return outcome;
  }
  for (std::int32_t element = 1; element <= count; ++element) {
    const std::string of = " of " + std::to_string(count);
    std::int32_t value = 0;
    if (auto failure = readReference(
            input, position, "element " + std::to_string(element) + of,
            "input ended after " + std::to_string(element - 1) + of + " elements", value)) {
      outcome.failure = *failure;
      return outcome;
    }
    outcome.numbers.push_back(value);
  }
  outcome.used = position;
  return outcome;
}

// ---------------------------------------------------------------------------
// The program's reading

// The count and the elements read as main reads them, through buffer, and
// where reading stopped, or the message of the failure it ended with.
Outcome program(std::span<char> buffer) {
  Outcome outcome;
  InputBuffer input = {
      .buffer = buffer, .next = buffer.data(), .end = buffer.data(), .ended = false};
  try {
    const std::int32_t count = readInteger(input, {.element = std::nullopt});
    // Each element takes a byte of the input at least, so that no more than
    // its length of them can be read before a failure.
    const auto stored = std::min(static_cast<std::size_t>(std::max(count, 0)), pieces.input.size());
    const auto elements = std::make_unique<std::int32_t[]>(stored);
    inputArray(elements.get(), count, input);
    outcome.numbers.assign(elements.get(), elements.get() + stored);
  } catch (const Failure& failure) {
    outcome.failure = failure.message;
  }
  outcome.used = pieces.delivered - static_cast<std::size_t>(input.end - input.next);
  return outcome;
}

[[noreturn]] void mismatch(const char* what, std::string_view input, const std::string& expected,
                           const std::string& got) {
  std::fprintf(stderr, "%s differs for \"%s\"\n  reference: %s\n  program:   %s\n", what,
               shown(input).c_str(), expected.c_str(), got.c_str());
  std::abort();
}

std::string listed(const std::vector<std::int32_t>& numbers) {
  std::string list;
  for (const std::int32_t number : numbers) {
    list += std::to_string(number) + ' ';
  }
  return list;
}

}  // namespace

// One input: the program's reading of it, in the pieces its first bytes pick,
// must give the reference's outcome; the numbers, sorted, std::sort's order.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const std::size_t bufferSize = 1 + std::size_t{data[0]} % 80;
  const std::size_t lengthCount = std::min(std::size_t{data[1]} % 8, size - 2);
  pieces = {
      .input = {reinterpret_cast<const char*>(data) + 2 + lengthCount, size - 2 - lengthCount},
      .lengths = {data + 2, lengthCount}};
  std::vector<char> buffer(bufferSize);

  const Outcome expected = reference(pieces.input);
  Outcome got = program(buffer);
  if (got.failure != expected.failure) {
    mismatch("the failure", pieces.input, expected.failure, got.failure);
  }
  if (expected.failure.empty()) {
    if (got.numbers != expected.numbers) {
      mismatch("the numbers", pieces.input, listed(expected.numbers), listed(got.numbers));
    }
    if (got.used != expected.used) {
      mismatch("the bytes used", pieces.input, std::to_string(expected.used),
               std::to_string(got.used));
    }
    std::vector<std::int32_t> sorted = expected.numbers;
    std::sort(sorted.begin(), sorted.end());
    insertionSort(got.numbers.data(), static_cast<std::int32_t>(got.numbers.size()));
    if (got.numbers != sorted) {
      mismatch("the sorted numbers", pieces.input, listed(sorted), listed(got.numbers));
    }
  }
  return 0;
}
