// SPDX-License-Identifier: MIT
// insertionSort: asks how many numbers follow, reads them from standard input,
// sorts them with a straight insertion sort and prints them on one line.
//
// The sort comes first; the rest follows a run: the platform layer (the few
// calls made of the system), reading the integers, writing them, the error
// line and memory, then main.

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#if defined(INSERTIONSORT_TEST_PLATFORM)
// A test that includes this file stands in for the platform layer.
#elif defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#elif __has_include(<poll.h>) && __has_include(<sys/stat.h>) && __has_include(<unistd.h>)
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif
#else
#error "insertionSort needs the POSIX calls (read, write, poll, lseek) or the Windows ones"
#endif

// ---------------------------------------------------------------------------
// The sort

// One step of the scan of insertionSort: shifts elements[j] down to
// elements[j - 3] one place right while each is greater than key. Returns true
// with j lowered by four when all four moved, else false with j at the one that
// stopped the scan. Assumes j >= 3. Equals four turns of
//   while (j >= 0 && elements[j] > key) { elements[j + 1] = elements[j]; --j; }
// with the test j >= 0 made once for the four.
inline bool shiftNextFour(std::int32_t* elements, std::int32_t& j, std::int32_t key) {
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

// Shifts the elements from elements[j] down one place right while each is
// greater than key; returns the index of the one that is not, or -1. Equals
//   while (j >= 0 && elements[j] > key) { elements[j + 1] = elements[j]; --j; }
// taking steps of shiftNextFour while four elements lie in front.
inline std::int32_t shiftGreater(std::int32_t* elements, std::int32_t j, std::int32_t key) {
  constexpr std::int32_t elementsPerStep = 4;
  while (j >= elementsPerStep - 1) {
    if (!shiftNextFour(elements, j, key)) {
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

// Sorts elements[0, count) into ascending order in place, keeping equal values
// in their input order. A count below 2 leaves the storage untouched.
void insertionSort(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    const std::int32_t j = shiftGreater(elements, i - 1, key);
    elements[j + 1] = key;
  }
}

// ---------------------------------------------------------------------------
// The platform layer: the standard library promises too little about what has
// arrived on the input, the offset of a file and why a write failed, so these
// are the only calls made of the system.
//
//   prepareStandardInput()       makes standard input give its bytes as they are.
//   readAvailable(buffer)        waits until a byte is available or the input has
//                                ended, then reads what is available, up to the
//                                buffer's size; 0 only at the end of the input.
//   inputAvailable()             whether readAvailable would return at once.
//   leaveUnusedInput(unused)     steps a regular file's offset back over the last
//                                `unused` bytes read, for the next reader.
//   writeAll(descriptor, bytes)  writes all of bytes; 0, or the reason it failed.
//   closeOutput()                closes standard output; 0, or the reason.
//   adviseHugePages(storage, size)  asks for huge pages, where there are any.
//
// readAvailable throws std::runtime_error naming the reason a read failed;
// writeAll and closeOutput return it instead, as the error line goes out
// through writeAll too, where there is nowhere left to throw to.

constexpr int standardOutput = 1;
constexpr int standardError = 2;

#if defined(INSERTIONSORT_TEST_PLATFORM)

void prepareStandardInput();
std::size_t readAvailable(std::span<char> buffer);
bool inputAvailable();
void leaveUnusedInput(std::size_t unused);
int writeAll(int descriptor, std::string_view bytes);
int closeOutput();
void adviseHugePages(void* storage, std::size_t size);

#elif defined(_WIN32)

// The Windows handle behind descriptor 0.
HANDLE standardInputHandle() { return reinterpret_cast<HANDLE>(_get_osfhandle(0)); }

void prepareStandardInput() {
  // Text mode turns each \r\n into one byte, so that a file's offset no longer
  // counts what was read; \r is white space anyway. A console keeps text mode,
  // in which Ctrl-Z ends the input.
  if (_isatty(0) == 0) {
    _setmode(0, _O_BINARY);
  }
}

std::size_t readAvailable(std::span<char> buffer) {
  const int length = _read(0, buffer.data(), static_cast<unsigned>(buffer.size()));
  if (length < 0) {
    throw std::runtime_error(std::string("cannot read the input: ") + std::strerror(errno));
  }
  return static_cast<std::size_t>(length);
}

bool inputAvailable() {
  const HANDLE input = standardInputHandle();
  switch (GetFileType(input)) {
    case FILE_TYPE_DISK:
      // All of a file is available.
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

// Standard output and error stay in text mode, so that their lines end in \r\n.
int writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = _write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (written < 0) {
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int closeOutput() { return _close(standardOutput) == 0 ? 0 : errno; }

void adviseHugePages(void* /*storage*/, std::size_t /*size*/) {}

#else

void prepareStandardInput() {
  // A descriptor gives its bytes as they are.
}

std::size_t readAvailable(std::span<char> buffer) {
  ssize_t length = 0;
  // A signal that interrupts the wait is no failure of the input.
  do {
    length = ::read(STDIN_FILENO, buffer.data(), buffer.size());
  } while (length < 0 && errno == EINTR);
  if (length < 0) {
    throw std::runtime_error(std::string("cannot read the input: ") + std::strerror(errno));
  }
  return static_cast<std::size_t>(length);
}

bool inputAvailable() {
  pollfd input = {STDIN_FILENO, POLLIN, 0};
  // The end of the input, or a failure, counts too: a read would not wait for them.
  return ::poll(&input, 1, 0) > 0;
}

void leaveUnusedInput(std::size_t unused) {
  struct stat status = {};
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(::lseek(STDIN_FILENO, -static_cast<off_t>(unused), SEEK_CUR));
  }
}

int writeAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno != EINTR) {
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(std::max<ssize_t>(written, 0)));
  }
  return 0;
}

// Some systems report a failed write only here, as a full disk over NFS.
int closeOutput() { return ::close(standardOutput) == 0 ? 0 : errno; }

// Filling a large storage then takes one page fault for each huge page rather
// than one for each page. The advice promises nothing; a refusal is no failure.
void adviseHugePages([[maybe_unused]] void* storage, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // The smallest huge page there is, with 4 KiB pages; less holds none whole.
  constexpr std::size_t hugePage = std::size_t{2} << 20U;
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

#endif

// ---------------------------------------------------------------------------
// Reading the integers

// Standard input as the reading sees it: the buffer, the bytes of it not yet
// used, [next, end), and whether the input has ended, after which nothing reads
// it again, so that a terminal is never waited on twice.
struct InputBuffer {
  std::span<char> buffer;
  const char* next;
  const char* end;
  bool ended;
};

// Large reads are fewer; larger than this, the input no longer stays in the
// processor's cache between the kernel's copy and the reading.
constexpr std::size_t inputBufferSize = std::size_t{64} << 10U;

// Reads what is available of standard input into the buffer, waiting only when
// nothing is, and makes it the unused bytes. Returns false at the end of the
// input. Assumes that next == end: the unused bytes are overwritten.
bool refill(InputBuffer& input) {
  if (input.ended) {
    return false;
  }
  const std::size_t length = readAvailable(input.buffer);
  input.next = input.buffer.data();
  input.end = input.next + length;
  input.ended = length == 0;
  return !input.ended;
}

// True for the white space of the classic locale: space, \t, \n, \v, \f and \r.
// It equals character == ' ' || (character >= '\t' && character <= '\r').
constexpr bool isSpace(char character) {
  constexpr std::uint64_t spaces =
      1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\v' | 1ULL << '\f' | 1ULL << '\r';
  const auto byte = static_cast<unsigned char>(character);
  // One test of a bit in place of six comparisons.
  return byte <= ' ' && (spaces >> byte & 1U) != 0;
}

constexpr bool isDigit(char character) { return character >= '0' && character <= '9'; }

// The first byte of [next, end) that is not white space, or end.
inline const char* skipSpace(const char* next, const char* end) {
  while (next != end && isSpace(*next)) {
    ++next;
  }
  return next;
}

// What a read is for, as its error line names it: element *element of count,
// counting from 1, or the count of elements itself when element is empty.
struct Subject {
  std::optional<std::int32_t> element;
  std::int32_t count = 0;
};

enum class ReadFailure { inputEnded, notAnInteger, outOfRange };

// The failure of a read of subject, with its message; badWord is the quoted
// word that is not an integer.
std::runtime_error readError(ReadFailure failure, const Subject& subject,
                             std::string_view badWord = {}) {
  if (failure == ReadFailure::inputEnded && !subject.element) {
    return std::runtime_error("input ended before the number of elements");
  }
  if (failure == ReadFailure::inputEnded) {
    return std::runtime_error("input ended after " + std::to_string(*subject.element - 1) + " of " +
                              std::to_string(subject.count) + " elements");
  }
  const std::string name = subject.element ? "element " + std::to_string(*subject.element) +
                                                 " of " + std::to_string(subject.count)
                                           : "the number of elements";
  if (failure == ReadFailure::notAnInteger) {
    return std::runtime_error(name + " is not a whole number: " + std::string(badWord));
  }
  return std::runtime_error(name + " is out of range (-2147483648 to 2147483647)");
}

// A byte of a bad word as an error line shows it: printable ASCII as it is, with
// a backslash before " and \, any other byte as \xNN, so that no control byte
// reaches the terminal.
std::string escapeByte(char character) {
  const auto byte = static_cast<unsigned char>(character);
  if (byte == '"' || byte == '\\') {
    return {'\\', character};
  }
  if (byte >= ' ' && byte <= '~') {
    return {character};
  }
  constexpr std::string_view hexDigits = "0123456789abcdef";
  return {'\\', 'x', hexDigits[byte / 16], hexDigits[byte % 16]};
}

// The bad word at input.next, after sign, in quotes for an error line: up to
// white space or to the end of what is available, never waiting for more. One
// longer than 32 characters as shown is cut after the last byte that fits whole.
std::string quoteBadWord(std::string_view sign, InputBuffer& input) {
  constexpr std::size_t longestShown = 32;
  std::string shown(sign);
  for (;;) {
    if (input.next == input.end && !(inputAvailable() && refill(input))) {
      break;
    }
    if (isSpace(*input.next)) {
      break;
    }
    const std::string escaped = escapeByte(*input.next);
    if (shown.size() + escaped.size() > longestShown) {
      shown += "...";
      break;
    }
    shown += escaped;
    ++input.next;
  }
  return '"' + shown + '"';
}

// From this magnitude on, an integer is out of range for either sign; capping
// there keeps one of any length from overflowing the sum.
constexpr std::int64_t magnitudeCap = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;

// Sets value to magnitude with its sign and returns true when that fits in 32
// bits; returns false and leaves value alone otherwise.
constexpr bool applySign(bool negative, std::int64_t magnitude, std::int32_t& value) {
  using limits = std::numeric_limits<std::int32_t>;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < limits::min() || signedValue > limits::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

// Reads the next integer, taking the bytes `std::cin >> value` takes for an int
// in the classic locale: white space, an optional sign, decimal digits. Refills
// as it needs, so that an integer may be split anywhere. Throws readError for
// subject when the input ends first or no 32-bit integer stands there.
std::int32_t readInteger(InputBuffer& input, const Subject& subject) {
  while ((input.next = skipSpace(input.next, input.end)) == input.end) {
    if (!refill(input)) {
      throw readError(ReadFailure::inputEnded, subject);
    }
  }
  const bool negative = *input.next == '-';
  const bool hasSign = negative || *input.next == '+';
  input.next += hasSign ? 1 : 0;
  constexpr std::int64_t radix = 10;
  std::int64_t magnitude = 0;
  bool sawDigit = false;
  // The digits end at a byte that is not one, or where the input ends.
  do {
    for (; input.next != input.end && isDigit(*input.next); ++input.next) {
      magnitude = std::min(magnitude * radix + (*input.next - '0'), magnitudeCap);
      sawDigit = true;
    }
  } while (input.next == input.end && refill(input));
  if (!sawDigit) {
    // The sign as a text of its own: a refill may have overwritten it.
    const std::string_view sign = !hasSign ? "" : negative ? "-" : "+";
    throw readError(ReadFailure::notAnInteger, subject, quoteBadWord(sign, input));
  }
  std::int32_t value = 0;
  if (!applySign(negative, magnitude, value)) {
    throw readError(ReadFailure::outOfRange, subject);
  }
  return value;
}

// The fast path below works on eight bytes at once in 64-bit words; its
// constants are what it computes, each told beside it.
// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

constexpr std::uint64_t everyByte = 0x0101010101010101;

// The eight bytes at text as one word, the first lowest whatever the machine's
// byte order, each less '0', so that a digit is its value. Equals
//   for (int i = 0; i < 8; ++i) word |= std::uint64_t{(unsigned char)text[i]} << 8 * i;
//   return word ^ everyByte * '0';
inline std::uint64_t loadDigitWord(const char* text) {
  std::uint64_t bytes = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&bytes, text, sizeof bytes);
  } else {
    for (std::size_t i = 0; i < 8; ++i) {
      bytes |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    }
  }
  // A digit less '0' is 0 to 9; '0' is 0x30, so the xor takes it off, and it
  // keeps every other byte above 9.
  return bytes ^ everyByte * '0';
}

// Flags in the top half of the bytes of loadDigitWord's word that are not
// digits: 0 when all eight are, else countr_zero(flags) / 8 is the index of the
// first that is not; the bytes after it may be flagged or not. Equals, for that,
//   for (int i = 0; i < 8; ++i) if ((word >> 8 * i & 0xff) > 9) return std::uint64_t{0xf0} << 8 *
//   i; return 0;
// testing all eight at once: a digit is 0 to 9, so neither it nor it plus 6
// reaches 16, and only a byte that is no digit can carry into the next.
constexpr std::uint64_t nonDigitFlags(std::uint64_t word) {
  return ((word + everyByte * 6) | word) & everyByte * 0xf0;
}

// The value of eight decimal digits, one a byte, the most significant in the
// lowest byte. Equals
//   for (int i = 0; i < 8; ++i) value = value * 10 + (digits >> 8 * i & 0xff);
// with three multiplications: pairs, then fours, then all eight side by side.
constexpr std::int64_t parseEightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8U);
  digits = ((digits & 0x000000ff000000ff) * (100 + (1000000ULL << 32U)) +
            ((digits >> 16U) & 0x000000ff000000ff) * (1 + (10000ULL << 32U))) >>
           32U;
  return static_cast<std::int64_t>(digits);
}

// When 1 to 15 digits stand at digits and make a 32-bit integer with the sign
// negative gives, sets value, moves next past them and returns true; otherwise
// returns false and changes nothing. Assumes 16 bytes of the buffer from digits.
// Equals readInteger's digit loop for the integers it takes, eight at a time.
[[gnu::always_inline]] inline bool readDigitsFast(const char* digits, bool negative,
                                                  const char*& next, std::int32_t& value) {
  const std::uint64_t first = loadDigitWord(digits);
  const std::uint64_t firstFlags = nonDigitFlags(first);
  std::int64_t magnitude = 0;
  const char* digitsEnd = digits + 8;
  if (firstFlags != 0) {
    const int length = std::countr_zero(firstFlags) / 8;
    if (length == 0) {
      return false;
    }
    // Shifted up past the bytes that are not its own, as the weightiest digits.
    magnitude = parseEightDigits(first << (8 * (8 - length)));
    digitsEnd = digits + length;
  } else {
    std::uint64_t second = loadDigitWord(digits + 8);
    std::uint64_t secondFlags = nonDigitFlags(second);
    if (secondFlags == 0) {
      return false;
    }
    magnitude = parseEightDigits(first);
    // The few digits left a byte at a time, each a predicted branch, so that the
    // next integer's start does not wait on the arithmetic.
    for (; (secondFlags & 0xf0U) == 0; secondFlags >>= 8U, second >>= 8U, ++digitsEnd) {
      magnitude = magnitude * 10 + static_cast<std::int64_t>(second & 0xfU);
    }
  }
  if (!applySign(negative, magnitude, value)) {
    return false;
  }
  next = digitsEnd;
  return true;
}

// The bytes readIntegerFast may look at from its start: a sign and 16 digits.
constexpr std::ptrdiff_t fastPathLookahead = 17;

// The fast path of readInteger: when an optional sign and 1 to 15 digits that
// make a 32-bit integer stand at next, sets value, moves next past them and
// returns true; otherwise returns false and changes nothing, for readInteger.
// Assumes next at no white space, with fastPathLookahead bytes of the buffer.
[[gnu::always_inline]] inline bool readIntegerFast(const char*& next, std::int32_t& value) {
  // A call for each sign rather than the sign's length added to next: the next
  // integer's start then follows a predicted branch instead of waiting on the
  // byte just loaded.
  if (*next == '-') {
    return readDigitsFast(next + 1, true, next, value);
  }
  if (*next == '+') {
    return readDigitsFast(next + 1, false, next, value);
  }
  return readDigitsFast(next, false, next, value);
}

// NOLINTEND(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// Fills elements[0, count) with the next count integers of input, read as
// readInteger reads them. Throws its readError for the first that is missing
// or bad.
void inputArray(std::int32_t* elements, std::int32_t count, InputBuffer& input) {
  for (std::int32_t k = 0; k < count; ++k) {
    input.next = skipSpace(input.next, input.end);
    // Nearly every integer lies whole in the buffer with the lookahead behind it.
    if (input.end - input.next >= fastPathLookahead && readIntegerFast(input.next, elements[k])) {
      continue;
    }
    elements[k] = readInteger(input, {.element = k + 1, .count = count});
  }
}

// ---------------------------------------------------------------------------
// Writing the integers

// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// The eight decimal digits of value, below 10^8, with leading zeros, as ASCII
// bytes in the order they are written, the first in the lowest byte. Equals
//   for (int i = 7; i >= 0; --i, value /= 10) word |= std::uint64_t{'0' + value % 10} << 8 * i;
// splitting value into halves, then pairs, then digits, each step for all parts
// at once: the quotients by 100 and by 10 come from multiplications exact for
// parts that small.
constexpr std::uint64_t formatEightDigits(std::uint32_t value) {
  std::uint64_t parts = value / 10000 | std::uint64_t{value % 10000} << 32U;
  const std::uint64_t hundreds = (parts * 5243 >> 19U) & 0x0000007f0000007f;
  parts = hundreds | (parts - hundreds * 100) << 16U;
  const std::uint64_t tens = (parts * 103 >> 10U) & 0x000f000f000f000f;
  parts = tens | (parts - tens * 10) << 8U;
  return parts + 0x3030303030303030;
}

// The number of decimal digits of value, below 10^8, 0 counting as one. Equals
// std::to_string(value).size(), by a binary search of the powers of ten: sorted
// output keeps neighbours the same length, so each comparison is predicted.
constexpr int digitCount(std::uint32_t value) {
  if (value < 10000) {
    if (value < 100) {
      return value < 10 ? 1 : 2;
    }
    return value < 1000 ? 3 : 4;
  }
  if (value < 1000000) {
    return value < 100000 ? 5 : 6;
  }
  return value < 10000000 ? 7 : 8;
}

// Writes the eight bytes of word at out, the lowest first. Compilers make this
// one store where the byte order allows.
inline void storeEightBytes(char* out, std::uint64_t word) {
  for (std::size_t i = 0; i < 8; ++i) {
    out[i] = static_cast<char>(word >> (8 * i));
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

// Writes value in decimal at out and returns the end of it. Assumes room for 11
// bytes, which may be written past the end returned. Equals
//   std::to_chars(out, out + 11, value).ptr
// writing the last eight digits at once, and the two before them, if any, from digitPairs.
inline char* formatNumber(char* out, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    // The least 32-bit value has no positive counterpart; modulo 2^32 it does.
    magnitude = 0U - magnitude;
  }
  constexpr std::uint32_t tenToTheEight = 100000000;
  if (magnitude < tenToTheEight) {
    const int leadingZeros = 8 - digitCount(magnitude);
    storeEightBytes(out, formatEightDigits(magnitude) >> (8 * leadingZeros));
    return out + 8 - leadingZeros;
  }
  // At most 21: one digit or two.
  const std::uint32_t high = magnitude / tenToTheEight;
  const std::uint32_t low = magnitude - high * tenToTheEight;
  if (high >= 10) {
    std::memcpy(out, &digitPairs[2 * std::size_t{high}], 2);
    out += 2;
  } else {
    *out++ = static_cast<char>('0' + high);
  }
  storeEightBytes(out, formatEightDigits(low));
  return out + 8;
}

// NOLINTEND(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)

// The width of the longest number that formatNumber writes, with its space.
constexpr std::size_t maxNumberWidth = std::string_view("-2147483648 ").size();

// As many of the longest numbers as fit in 64 KiB and no byte more, so that a
// write past it shows in a memory check.
constexpr std::size_t outputBufferSize = (std::size_t{64} << 10U) / maxNumberWidth * maxNumberWidth;

// The failure of a write or close of standard output, for reason, an errno value.
std::runtime_error outputError(int reason) {
  return std::runtime_error(std::string("cannot write the output: ") + std::strerror(reason));
}

// Writes bytes to standard output, or throws outputError.
void writeOutput(std::string_view bytes) {
  if (const int reason = writeAll(standardOutput, bytes); reason != 0) {
    throw outputError(reason);
  }
}

// Writes elements[0, count) to standard output, each followed by one space,
// formatted into buffer, which holds at least maxNumberWidth bytes, and written
// each time it holds as many numbers as it surely has room for.
void printArray(const std::int32_t* elements, std::int32_t count, std::span<char> buffer) {
  // No number is then split across writes, and none needs a test of the room left.
  const auto numbersPerWrite = static_cast<std::ptrdiff_t>(buffer.size() / maxNumberWidth);
  const std::int32_t* const end = elements + std::max(count, 0);
  for (const std::int32_t* next = elements; next != end;) {
    const std::int32_t* const writeEnd = next + std::min(end - next, numbersPerWrite);
    char* used = buffer.data();
    for (; next != writeEnd; ++next) {
      used = formatNumber(used, *next);
      *used++ = ' ';
    }
    writeOutput({buffer.data(), static_cast<std::size_t>(used - buffer.data())});
  }
}

// ---------------------------------------------------------------------------
// Failures and memory

// Writes "insertionSort: message" and a line end to standard error in one write,
// so that runs sharing standard error never mix their lines, built without the
// heap, so that it still goes out when memory has run out.
void writeErrorLine(std::string_view message) noexcept {
  constexpr std::string_view prefix = "insertionSort: ";
  std::array<char, 512> line{};
  // Room is kept for the line end however long the message is.
  const std::size_t messageLength = std::min(message.size(), line.size() - prefix.size() - 1);
  char* end = std::copy(prefix.begin(), prefix.end(), line.begin());
  end = std::copy_n(message.data(), messageLength, end);
  *end++ = '\n';
  // A failure here has nowhere left to be told.
  static_cast<void>(
      writeAll(standardError, {line.data(), static_cast<std::size_t>(end - line.data())}));
}

// The new-handler: ends the run when memory runs out anywhere but in the storage
// for the numbers. It throws nothing, as under the tightest limits even the
// exception object cannot be had.
// GCOVR_EXCL_START: _Exit skips writing out the coverage counters; the memory tests run it.
void failOutOfMemory() {
  writeErrorLine("not enough memory");
  std::_Exit(1);
}
// GCOVR_EXCL_STOP

// Obtains storage for count numbers, an empty one for a count below 1, left
// unfilled, or throws std::runtime_error when there is not enough memory.
std::unique_ptr<std::int32_t[]> allocateElements(std::int32_t count) {
  // Without the new-handler for this one request, so that a count too large for
  // the memory at hand is named in the error line.
  const std::new_handler handler = std::set_new_handler(nullptr);
  // Unfilled, a huge count with short input costs only what is read.
  const auto length = static_cast<std::size_t>(std::max(count, 0));
  std::unique_ptr<std::int32_t[]> elements(new (std::nothrow) std::int32_t[length]);
  std::set_new_handler(handler);
  if (!elements) {
    throw std::runtime_error("not enough memory for " + std::to_string(count) + " elements");
  }
  adviseHugePages(elements.get(), sizeof(std::int32_t) * length);
  return elements;
}

#if !defined(INSERTIONSORT_TEST_PLATFORM)

// Runs the dialogue once. Exits 0 after printing the sorted numbers, or 1 after
// one line on standard error when the input, the output or memory fails.
int main() {
  // First of all, so that running out of memory anywhere is reported.
  std::set_new_handler(failOutOfMemory);
  try {
    prepareStandardInput();
    // Both buffers before the first line, so that a run that has printed its
    // last line needs no more memory. On the heap, so that a small stack will
    // do, and unfilled, as each is written before it is read.
    const std::unique_ptr<char[]> inputStorage(new char[inputBufferSize]);
    const std::unique_ptr<char[]> outputStorage(new char[outputBufferSize]);
    InputBuffer input = {.buffer = {inputStorage.get(), inputBufferSize},
                         .next = inputStorage.get(),
                         .end = inputStorage.get(),
                         .ended = false};
    // Each line is written before the next read, so that it shows first.
    writeOutput("Enter the number of element: ");
    const std::int32_t count = readInteger(input, {.element = std::nullopt});
    const auto elements = allocateElements(count);
    writeOutput("Input the elements of array\n");
    inputArray(elements.get(), count, input);
    insertionSort(elements.get(), count);
    writeOutput("printing the sorted array\n");
    printArray(elements.get(), count, {outputStorage.get(), outputBufferSize});
    if (const int reason = closeOutput(); reason != 0) {
      throw outputError(reason);
    }
    leaveUnusedInput(static_cast<std::size_t>(input.end - input.next));
  } catch (const std::runtime_error& failure) {
    writeErrorLine(failure.what());
    return 1;
  }
  return 0;
}

#endif
