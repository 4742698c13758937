// SPDX-License-Identifier: MIT
// insertionSort: asks how many numbers follow, reads them from standard input,
// sorts them with a straight insertion sort and prints them on one line.

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// The platform's own calls for standard input, where it has them.
#if defined(_WIN32) && !defined(INSERTIONSORT_PORTABLE_INPUT)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#elif !defined(INSERTIONSORT_PORTABLE_INPUT) && __has_include(<poll.h>) && \
    __has_include(<sys/stat.h>) && __has_include(<unistd.h>)
#define INSERTIONSORT_POSIX_INPUT
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Advice on how the memory for the numbers is used, where the platform takes it.
#if __has_include(<sys/mman.h>) && __has_include(<unistd.h>)
#include <sys/mman.h>
#ifndef INSERTIONSORT_POSIX_INPUT
#include <unistd.h>
#endif
#if defined(MADV_HUGEPAGE)
#define INSERTIONSORT_HUGE_PAGE_ADVICE
#endif
#endif

// One step of the scan of insertionSort, for a scan index j >= 3, so that
// elements[j - 3] to elements[j] all lie in the storage: moves each of them
// that is greater than key one place right, from elements[j] down, and stops
// at the first that is not. Leaves j at the one that stopped the scan and
// returns false, or leaves it at j - 4 and returns true when all four moved.
// It equals four turns of the plain scan
//   while (j >= 0 && elements[j] > key) { elements[j + 1] = elements[j]; --j; }
// but tests j >= 0 once, not four times, and steps j once.
inline bool shiftFourGreater(std::int32_t* elements, std::int32_t& j, std::int32_t key) {
  if (elements[j] <= key) {
    return false;
  }
  elements[j + 1] = elements[j];
  if (elements[j - 1] <= key) {
    j -= 1;
    return false;
  }
  elements[j] = elements[j - 1];
  if (elements[j - 2] <= key) {
    j -= 2;
    return false;
  }
  elements[j - 1] = elements[j - 2];
  if (elements[j - 3] <= key) {
    j -= 3;
    return false;
  }
  elements[j - 2] = elements[j - 3];
  j -= 4;
  return true;
}

// The scan of one pass of insertionSort: moves the elements from elements[j]
// down that are greater than key one place right, and returns the index of
// the first that is not, or -1 when all were. It equals
//   while (j >= 0 && elements[j] > key) { elements[j + 1] = elements[j]; --j; }
// but goes eight at a time, two steps of shiftFourGreater, while eight lie in
// front of the scan, and one at a time after that.
inline std::int32_t scanGreater(std::int32_t* elements, std::int32_t j, std::int32_t key) {
  // Two steps to a turn of the loop rather than one, so that its own test and
  // branch come once for eight elements: a random sort takes 4% less time.
  constexpr std::int32_t elementsPerTurn = 8;
  while (j >= elementsPerTurn - 1) {
    if (!shiftFourGreater(elements, j, key) || !shiftFourGreater(elements, j, key)) {
      return j;
    }
  }
  // Testing j first keeps the scan from reading in front of the storage.
  while (j >= 0 && elements[j] > key) {
    elements[j + 1] = elements[j];
    --j;
  }
  return j;
}

// Sorts elements[0, count) into ascending order in place, keeping equal values in
// their input order. A count below 2 leaves the storage untouched.
void insertionSort(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    const std::int32_t j = scanGreater(elements, i - 1, key);
    elements[j + 1] = key;
  }
}

// True for the white space that separates numbers, the classic locale's: the
// ASCII space, tab, line feed, vertical tab, form feed and carriage return. It
// equals character == ' ' || (character >= '\t' && character <= '\r').
constexpr bool isWhiteSpace(char character) {
  constexpr std::uint64_t whiteSpace =
      1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\v' | 1ULL << '\f' | 1ULL << '\r';
  const auto byte = static_cast<unsigned char>(character);
  // One test of a bit in place of six comparisons.
  return byte <= ' ' && (whiteSpace >> byte & 1U) != 0;
}

constexpr bool isDigit(char character) { return character >= '0' && character <= '9'; }

// Ends the run for a read of standard input that failed, naming the reason.
[[noreturn]] void throwCannotRead(int reason) {
  throw std::runtime_error(std::string("cannot read the input: ") + std::strerror(reason));
}

// Standard input as the platform gives it: the standard streams promise too
// little about what has arrived and about the offset of a file, so these four
// calls are all the program asks of the platform, each with its contract.
//
// prepareStandardInput(): makes standard input give its bytes as they are.
// readArrived(buffer): waits until something has arrived or the input has
//   ended, then takes what has arrived, up to the buffer's size; returns how
//   much it took, 0 only at the end of the input. Throws std::runtime_error
//   naming the reason when the read fails.
// hasArrived(): whether readArrived would return at once. Never waits.
// leaveUnusedInput(unused): where standard input is a regular file, steps its
//   offset back over the last unused bytes taken, so that the next reader of
//   the same open file gets them.
#if defined(_WIN32) && !defined(INSERTIONSORT_PORTABLE_INPUT)

HANDLE standardInputHandle() { return reinterpret_cast<HANDLE>(_get_osfhandle(0)); }

void prepareStandardInput() {
  // Text mode turns each \r\n into one byte, so that the offset of a file no
  // longer counts what was read; the carriage return is white space anyway. A
  // console keeps text mode, in which Ctrl-Z ends the input as it does for
  // std::cin.
  if (_isatty(0) == 0) {
    _setmode(0, _O_BINARY);
  }
}

std::size_t readArrived(std::span<char> buffer) {
  const int taken = _read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
  if (taken < 0) {
    throwCannotRead(errno);
  }
  return static_cast<std::size_t>(taken);
}

bool hasArrived() {
  const HANDLE input = standardInputHandle();
  switch (GetFileType(input)) {
    case FILE_TYPE_DISK:
      // All of a file has arrived.
      return true;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      return PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) != 0 && waiting > 0;
    }
    default:
      // A console: what is typed later is no part of what was read.
      return false;
  }
}

void leaveUnusedInput(std::size_t unused) {
  if (GetFileType(standardInputHandle()) == FILE_TYPE_DISK) {
    static_cast<void>(_lseeki64(0, -static_cast<__int64>(unused), SEEK_CUR));
  }
}

#elif defined(INSERTIONSORT_POSIX_INPUT)

void prepareStandardInput() {
  // A descriptor gives its bytes as they are.
}

std::size_t readArrived(std::span<char> buffer) {
  ssize_t taken = 0;
  // A signal that interrupts the wait is no failure of the input.
  do {
    taken = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  } while (taken < 0 && errno == EINTR);
  if (taken < 0) {
    throwCannotRead(errno);
  }
  return static_cast<std::size_t>(taken);
}

bool hasArrived() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  // No time to wait: poll only tells. The end of the input, or a failure,
  // counts as well, as a read would not wait for them either.
  return ::poll(&input, 1, 0) > 0;
}

void leaveUnusedInput(std::size_t unused) {
  struct stat status = {};
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(::lseek(STDIN_FILENO, -static_cast<off_t>(unused), SEEK_CUR));
  }
}

#else

// Only what the standard promises: std::cin's stream buffer, in_avail() as a
// hint of what can be taken without waiting, one byte where it says nothing,
// and std::cin's eofbit to record the end.

void prepareStandardInput() {
  // The stream is as the library sets it up.
}

std::size_t readArrived(std::span<char> buffer) {
  if (std::cin.eof()) {
    return 0;
  }
  std::streambuf& input = *std::cin.rdbuf();
  const std::streamsize wanted =
      std::clamp<std::streamsize>(input.in_avail(), 1, std::ssize(buffer));
  const std::streamsize taken = input.sgetn(buffer.data(), wanted);
  // sgetn stops short only where the input ended; the eofbit keeps that, so
  // that a terminal is not waited on a second time.
  if (taken < wanted) {
    std::cin.setstate(std::ios::eofbit);
  }
  return static_cast<std::size_t>(taken);
}

bool hasArrived() { return std::cin.eof() || std::cin.rdbuf()->in_avail() != 0; }

void leaveUnusedInput(std::size_t unused) {
  std::streambuf& input = *std::cin.rdbuf();
  // On a pipe or a terminal the stream buffer cannot tell its position, and
  // this does nothing.
  const std::streampos taken = input.pubseekoff(0, std::ios::cur, std::ios::in);
  if (taken != std::streampos(-1)) {
    input.pubseekpos(taken - static_cast<std::streamoff>(unused), std::ios::in);
  }
}

#endif

// Standard input as the reading sees it: the buffer that pieces are taken
// into, the part of the last piece not yet used, and whether the input has
// ended, after which nothing reads it again, so that a terminal is never
// waited on twice.
struct Input {
  std::span<char> buffer;
  std::string_view unread;
  bool ended;
};

// Takes the next piece of standard input into input.buffer and returns it:
// what has arrived, waiting for a first byte only when nothing has. Returns an
// empty piece at the end of the input, and records the end in input.ended.
std::string_view takePiece(Input& input) {
  if (input.ended) {
    return {};
  }
  const std::size_t taken = readArrived(input.buffer);
  input.ended = taken == 0;
  return {input.buffer.data(), taken};
}

// The form a byte of an unreadable word takes in an error line: printable
// ASCII as it is, with a backslash before " and \, anything else as \xNN, so
// that no control byte reaches the terminal.
std::string quotedByte(unsigned char byte) {
  if (byte == '"' || byte == '\\') {
    return {'\\', static_cast<char>(byte)};
  }
  if (std::isprint(byte) != 0) {
    return {static_cast<char>(byte)};
  }
  constexpr std::string_view hexDigits = "0123456789abcdef";
  return {'\\', 'x', hexDigits[byte / 16], hexDigits[byte % 16]};
}

// Renders an unreadable word for an error line, in quotes: taken, then the
// rest of the word from the front of input.unread and from what has arrived
// after it, each byte as quotedByte gives it. A word longer than 32 characters
// as shown is cut after the last byte that fits whole, and "..." follows.
// Never waits for input: what has not arrived is not part of the word.
std::string quoteWord(std::string_view taken, Input& input) {
  constexpr std::size_t shownLength = 32;
  std::string shown(taken);
  std::string_view& unread = input.unread;
  for (;;) {
    // Only what is at hand; takePiece itself takes nothing once the input has ended.
    if (unread.empty() && hasArrived()) {
      unread = takePiece(input);
    }
    if (unread.empty() || isWhiteSpace(unread.front())) {
      break;
    }
    const std::string next = quotedByte(static_cast<unsigned char>(unread.front()));
    if (shown.size() + next.size() > shownLength) {
      shown += "...";
      break;
    }
    shown += next;
    unread.remove_prefix(1);
  }
  return '"' + shown + '"';
}

// Any magnitude past this one is out of range for either sign; capping there
// keeps a number of any length from overflowing the sum.
constexpr std::int64_t outOfRange = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;

// Sets value to the magnitude with its sign and returns true when that is a
// 32-bit whole number; returns false and leaves value alone otherwise.
constexpr bool signedInRange(bool negative, std::int64_t magnitude, std::int32_t& value) {
  using limits = std::numeric_limits<std::int32_t>;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < limits::min() || signedValue > limits::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

// Moves next past the white space at the front of [next, end).
inline const char* skipWhiteSpace(const char* next, const char* end) {
  while (next != end && isWhiteSpace(*next)) {
    ++next;
  }
  return next;
}

// Names what is read, for an error line: element of count, counting from 1,
// or the count itself for element 0.
std::string subjectOf(std::int32_t element, std::int32_t count) {
  if (element == 0) {
    return "the number of elements";
  }
  return "element " + std::to_string(element) + " of " + std::to_string(count);
}

// The failures of readInteger, each thrown as std::runtime_error from a
// function of its own, so that the reading itself stays small.
[[noreturn]] void throwInputEnded(std::int32_t element, std::int32_t count) {
  if (element == 0) {
    throw std::runtime_error("input ended before the number of elements");
  }
  throw std::runtime_error("input ended after " + std::to_string(element - 1) + " of " +
                           std::to_string(count) + " elements");
}

[[noreturn]] void throwNotAWholeNumber(std::int32_t element, std::int32_t count, Input& input,
                                       std::string_view sign) {
  throw std::runtime_error(subjectOf(element, count) +
                           " is not a whole number: " + quoteWord(sign, input));
}

[[noreturn]] void throwOutOfRange(std::int32_t element, std::int32_t count) {
  throw std::runtime_error(subjectOf(element, count) +
                           " is out of range (-2147483648 to 2147483647)");
}

// Reads the next whole number from input.unread exactly as `in >> value` does
// for an int in the classic locale: white space first, then an optional sign
// and decimal digits, leaving the rest unread in input.unread. It takes
// further pieces as it needs them, so that a number may be split anywhere.
// Throws std::runtime_error naming subjectOf(element, count) when the input
// ends before a number or when no 32-bit whole number stands there, with
// input.unread then what is left. Assumes that nothing waits on a tied output:
// it reads standard input directly, without the sentry that would flush one.
// inputArray takes most numbers itself, straight from the piece, and leaves
// this the rest.
std::int32_t readInteger(Input& input, std::int32_t element, std::int32_t count) {
  const char* next = input.unread.data();
  const char* end = next + input.unread.size();
  for (next = skipWhiteSpace(next, end); next == end; next = skipWhiteSpace(next, end)) {
    const std::string_view piece = takePiece(input);
    if (piece.empty()) {
      throwInputEnded(element, count);
    }
    next = piece.data();
    end = next + piece.size();
  }
  const bool negative = *next == '-';
  const bool hasSign = negative || *next == '+';
  next += hasSign ? 1 : 0;
  constexpr std::int64_t radix = 10;
  std::int64_t magnitude = 0;
  bool sawDigit = false;
  // The number ends at the first byte that is not a digit, or at the end of the
  // input, so one that fills the piece goes on in the next.
  for (;;) {
    for (; next != end && isDigit(*next); ++next) {
      magnitude = std::min(magnitude * radix + (*next - '0'), outOfRange);
      sawDigit = true;
    }
    if (next != end) {
      break;
    }
    const std::string_view piece = takePiece(input);
    if (piece.empty()) {
      break;
    }
    next = piece.data();
    end = next + piece.size();
  }
  input.unread = {next, end};
  if (!sawDigit) {
    // The sign as a text of its own, since the piece that held it may be gone.
    throwNotAWholeNumber(element, count, input, !hasSign ? "" : negative ? "-" : "+");
  }
  std::int32_t value = 0;
  if (!signedInRange(negative, magnitude, value)) {
    throwOutOfRange(element, count);
  }
  return value;
}

// The digit arithmetic below works on the bytes of 64-bit words; its constants
// are what it computes, each told beside it.
// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

constexpr std::uint64_t everyByte = 0x0101010101010101;

// The eight bytes at text as one word, each less '0', so that a digit is its
// value, with the first byte in the lowest place whatever the machine's byte
// order. All eight must lie in the piece.
inline std::uint64_t eightBytesLessZero(const char* text) {
  std::uint64_t bytes = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, text, sizeof bytes);
  } else {
    for (std::size_t i = 0; i < 8; ++i) {
      bytes |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
  }
  return bytes ^ everyByte * '0';
}

// A flag in the top half of each byte of eightBytesLessZero's word up to the
// first that is no digit, and in that one; none when all eight are digits. It
// equals flagging each byte above 9, but tests all eight at once: a digit
// byte is 0 to 9, so that neither it nor it plus 6 reaches 16. Only a byte
// that fails itself can carry into the next, so the bytes after the first
// that fails may be flagged or not.
constexpr std::uint64_t notDigitFlags(std::uint64_t digits) {
  return ((digits + everyByte * 6) | digits) & everyByte * 0xf0;
}

// The value of the eight decimal digits in digits, one a byte, each 0 to 9,
// the first and weightiest in the lowest byte. It equals
//   for (int i = 0; i < 8; ++i) value = value * 10 + (digits >> 8 * i & 0xff);
// but weights pairs, then fours, then all eight, each step for all parts at
// once, with three multiplications.
constexpr std::int64_t eightDigitValue(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8U);
  digits = ((digits & 0x000000ff000000ff) * (100 + (1000000ULL << 32U)) +
            ((digits >> 16U) & 0x000000ff000000ff) * (1 + (10000ULL << 32U))) >>
           32U;
  return static_cast<std::int64_t>(digits);
}

// Reads the digits at digits as the magnitude of a number whose sign, if it
// has one, stands just before them, negative when it is '-', for digits with
// at least 16 bytes of the piece from it. When they are 1 to 15 digits that
// make a 32-bit whole number with that sign, sets value, moves next to the
// byte after them and returns true; otherwise returns false and changes
// nothing. It equals readInteger's digit loop for the numbers it takes, but
// tests the bytes eight at a time, and converts fewer than eight digits at
// once, shifted up past the bytes that are not theirs. After eight digits,
// the few left are taken a byte at a time out of the next eight, each a
// predicted branch, so that the next number's start does not wait on the
// arithmetic.
[[gnu::always_inline]] inline bool readDigitsAtHand(const char* digits, bool negative,
                                                    const char*& next, std::int32_t& value) {
  const std::uint64_t first = eightBytesLessZero(digits);
  const std::uint64_t firstFlags = notDigitFlags(first);
  std::int64_t magnitude = 0;
  const char* digitsEnd = digits + 8;
  if (firstFlags != 0) {
    const int length = std::countr_zero(firstFlags) / 8;
    if (length == 0) {
      return false;
    }
    magnitude = eightDigitValue(first << (8 * (8 - length)));
    digitsEnd = digits + length;
  } else {
    std::uint64_t second = eightBytesLessZero(digits + 8);
    std::uint64_t secondFlags = notDigitFlags(second);
    if (secondFlags == 0) {
      return false;
    }
    magnitude = eightDigitValue(first);
    for (; (secondFlags & 0xf0U) == 0; secondFlags >>= 8U, second >>= 8U, ++digitsEnd) {
      magnitude = magnitude * 10 + static_cast<std::int64_t>(second & 0xfU);
    }
  }
  if (!signedInRange(negative, magnitude, value)) {
    return false;
  }
  next = digitsEnd;
  return true;
}

// How far from its start readNumberAtHand may look: a sign and sixteen digits.
constexpr std::ptrdiff_t numberAtHandReach = 17;

// Reads the whole number at next, for next at no white space with at least
// numberAtHandReach bytes of the piece from it, when it is an optional sign
// and 1 to 15 digits that make a 32-bit whole number: sets value, moves next
// past it and returns true. Returns false and changes nothing otherwise, so
// that readInteger takes the number, reads it on into the next piece or
// reports it. It equals readInteger for the numbers it takes.
[[gnu::always_inline]] inline bool readNumberAtHand(const char*& next, std::int32_t& value) {
  // A call for each sign, not the sign's length added to next: the next
  // number's start then follows a predicted branch rather than waiting on the
  // byte just loaded, which takes a fifth off the reading.
  if (*next == '-') {
    return readDigitsAtHand(next + 1, true, next, value);
  }
  if (*next == '+') {
    return readDigitsAtHand(next + 1, false, next, value);
  }
  return readDigitsAtHand(next, false, next, value);
}

// NOLINTEND(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// Reads the count of the numbers that follow, as readInteger does.
std::int32_t readCount(Input& input) { return readInteger(input, 0, 0); }

// Fills elements[0, count) with the next count numbers from input, read as
// readInteger does. Throws std::runtime_error on the first one that is missing
// or unreadable.
void inputArray(std::int32_t* elements, std::int32_t count, Input& input) {
  // Plain pointers for the whole loop, which stay in registers.
  const char* next = input.unread.data();
  const char* end = next + input.unread.size();
  for (std::int32_t k = 0; k < count; ++k) {
    next = skipWhiteSpace(next, end);
    // Nearly every number lies whole in the piece with room behind it.
    if (end - next >= numberAtHandReach && readNumberAtHand(next, elements[k])) {
      continue;
    }
    input.unread = {next, end};
    elements[k] = readInteger(input, k + 1, count);
    next = input.unread.data();
    end = next + input.unread.size();
  }
  input.unread = {next, end};
}

// The digit arithmetic below works on the bytes of 64-bit words; its constants
// are what it computes, each told beside it.
// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// The eight decimal digits of value, below 10^8, with leading zeros, as ASCII
// bytes in the order they are written: the first in the lowest byte. It equals
//   for (int i = 7; i >= 0; --i, value /= 10) digits |= ('0' + value % 10) << 8 * i;
// but splits the number into halves, then pairs, then digits, each step for
// all parts at once, side by side in one 64-bit word: the quotients by 100 and
// by 10 come from multiplications exact for parts that small.
std::uint64_t eightDigits(std::uint32_t value) {
  std::uint64_t parts = value / 10000 | std::uint64_t{value % 10000} << 32U;
  const std::uint64_t hundreds = (parts * 5243 >> 19U) & 0x0000007f0000007f;
  parts = hundreds | (parts - hundreds * 100) << 16U;
  const std::uint64_t tens = (parts * 103 >> 10U) & 0x000f000f000f000f;
  parts = tens | (parts - tens * 10) << 8U;
  return parts + 0x3030303030303030;
}

// The number of decimal digits of magnitude, which is below 10^8, 0 counting
// as one digit. It equals
//   std::to_string(magnitude).size()
// but takes three comparisons, a binary search of the powers of ten. Sorted
// output keeps neighbouring numbers the same length, so each is predicted.
constexpr std::size_t shortDigitCount(std::uint32_t magnitude) {
  if (magnitude < 10000) {
    if (magnitude < 100) {
      return magnitude < 10 ? 1 : 2;
    }
    return magnitude < 1000 ? 3 : 4;
  }
  if (magnitude < 1000000) {
    return magnitude < 100000 ? 5 : 6;
  }
  return magnitude < 10000000 ? 7 : 8;
}

// Writes the eight bytes of digits at out, the lowest first, as eightDigits
// lays them out.
inline void writeEight(char* out, std::uint64_t digits) {
  // Compilers make this one store where the byte order allows.
  for (std::size_t i = 0; i < 8; ++i) {
    out[i] = static_cast<char>(digits >> (8 * i));
  }
}

// The two digits of each number below 100, side by side: those of n at 2 * n.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t number = 0; number < 100; ++number) {
    pairs.at(2 * number) = static_cast<char>('0' + number / 10);
    pairs.at(2 * number + 1) = static_cast<char>('0' + number % 10);
  }
  return pairs;
}();

// Writes value in decimal at out, which has room for eleven bytes, and returns
// the end of it. It equals
//   std::to_chars(out, out + 11, value).ptr
// but writes the last eight digits at once, from eightDigits, and the one or
// two before them from digitPairs, and may write past the end it returns
// within the room. Inline, so that printArray's loop keeps its constants in
// registers.
inline char* formatNumber(char* out, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    // The least 32-bit value has no positive counterpart; modulo 2^32 it does.
    magnitude = 0U - magnitude;
  }
  constexpr std::uint32_t tenToTheEight = 100000000;
  if (magnitude < tenToTheEight) {
    const std::size_t leadingZeros = 8 - shortDigitCount(magnitude);
    writeEight(out, eightDigits(magnitude) >> (8 * leadingZeros));
    return out + 8 - leadingZeros;
  }
  // At most 42: one digit or two.
  const std::uint32_t high = magnitude / tenToTheEight;
  const std::uint32_t low = magnitude - high * tenToTheEight;
  if (high >= 10) {
    std::memcpy(out, &digitPairs[2 * std::size_t{high}], 2);
    out += 2;
  } else {
    *out++ = static_cast<char>('0' + high);
  }
  writeEight(out, eightDigits(low));
  return out + 8;
}

// NOLINTEND(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// The most that formatNumber and the space after it take.
constexpr std::size_t longestNumber = std::string_view("-2147483648 ").size();

// Writes elements[0, count) to out, each followed by one space, formatting them
// into buffer, which holds at least one number, and writing it out each time it
// has taken as many numbers as it surely holds, so that the output goes in large
// pieces.
void printArray(std::ostream& out, const std::int32_t* elements, std::int32_t count,
                std::span<char> buffer) {
  // As many of the longest numbers as fit, so that no number is split across
  // pieces and no number needs a test of the room left.
  const auto numbersPerPiece = static_cast<std::ptrdiff_t>(buffer.size() / longestNumber);
  const std::int32_t* const end = elements + std::max(count, 0);
  for (const std::int32_t* next = elements; next != end;) {
    const std::int32_t* const pieceEnd = next + std::min(end - next, numbersPerPiece);
    char* used = buffer.data();
    for (; next != pieceEnd; ++next) {
      used = formatNumber(used, *next);
      *used++ = ' ';
    }
    out.write(buffer.data(), used - buffer.data());
  }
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

// Asks the system to back the bytes [storage, storage + size) with huge pages
// where it has them, so that filling a large storage takes one page fault for
// each 2 MiB instead of one for each 4 KiB. It equals doing nothing, which is
// what it does where the platform has no such advice: the advice promises
// nothing, and a refusal is no failure.
void adviseHugePages([[maybe_unused]] void* storage, [[maybe_unused]] std::size_t size) {
#if defined(INSERTIONSORT_HUGE_PAGE_ADVICE)
  constexpr std::size_t hugePage = std::size_t{2} << 20U;
  // Smaller storage holds no whole huge page.
  if (size < hugePage) {
    return;
  }
  // The advice takes whole pages; the partial ones at either end are left out.
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* first = storage;
  std::size_t room = size;
  if (std::align(page, page, first, room) != nullptr) {
    static_cast<void>(::madvise(first, room / page * page, MADV_HUGEPAGE));
  }
#endif
}

// Obtains storage for count numbers, none for a count below 1, or throws
// std::runtime_error when there is not enough memory for them.
std::unique_ptr<std::int32_t[]> allocateElements(std::int32_t count) {
  // Without the new-handler for this one request, so that a count too large for
  // the memory at hand is named in the error line.
  const std::new_handler handler = std::set_new_handler(nullptr);
  // Left uninitialised: a huge count with short input then costs only what is read.
  const auto length = static_cast<std::size_t>(std::max(count, 0));
  std::unique_ptr<std::int32_t[]> elements(new (std::nothrow) std::int32_t[length]);
  std::set_new_handler(handler);
  if (!elements) {
    throw std::runtime_error("not enough memory for " + std::to_string(count) + " elements");
  }
  adviseHugePages(elements.get(), sizeof(std::int32_t) * length);
  return elements;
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
    // so does a read through the stream buffer, where the reading uses it. Each
    // line is flushed before the next read, as the tie would.
    std::cout.exceptions(std::ios::badbit);
    prepareStandardInput();
    // Large pieces of input and output, on the heap so that a small stack will
    // do, and left unfilled, as they are written before they are read.
    constexpr std::size_t inputPieceSize = std::size_t{64} << 10U;
    // The output piece holds a whole number of the longest numbers, and no byte
    // more, so that a write past the room shows in a memory check.
    constexpr std::size_t outputPieceSize =
        (std::size_t{64} << 10U) / longestNumber * longestNumber;
    const std::unique_ptr<char[]> inputPiece(new char[inputPieceSize]);
    Input input = {.buffer = {inputPiece.get(), inputPieceSize}, .unread = {}, .ended = false};
    std::cout << "Enter the number of element: " << std::flush;
    const std::int32_t count = readCount(input);
    const auto elements = allocateElements(count);
    std::cout << "Input the elements of array" << std::endl;
    inputArray(elements.get(), count, input);
    insertionSort(elements.get(), count);
    std::cout << "printing the sorted array" << std::endl;
    const std::unique_ptr<char[]> outputPiece(new char[outputPieceSize]);
    printArray(std::cout, elements.get(), count, {outputPiece.get(), outputPieceSize});
    std::cout.flush();
    leaveUnusedInput(input.unread.size());
  } catch (const std::ios_base::failure&) {
    // From a write, or from a read through the stream buffer; errno still holds
    // the reason.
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
