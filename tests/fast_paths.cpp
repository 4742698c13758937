// SPDX-License-Identifier: MIT
// The program's fast paths, checked over their whole domain against the
// standard library or a plain loop: the number writer, the digit test and the
// eight-digit conversion, the digit count, the byte classes, the range test,
// the sort's scan and the sort with each of its scans, plain, AVX2 and
// AVX-512, each that this machine has. No output of the program can show a
// fast path that gives up on every number, or a scan that also moves equal
// elements: both print the same numbers, so these are checked here, at the
// functions themselves.
//
//   insertionSortFastPaths [whole|sanitized|emulated|unoptimised]
//   insertionSortFastPaths sizes
//   insertionSortFastPaths scan [plain|AVX2|AVX-512]
//
// The first names the build: every build but a whole one checks a share of
// each block of the sweeps of 2^32 and 10^8 values, with their edges always,
// and shorter long lists; the rest run whole. A check that runs past its
// bound stops the test, named with the value it last started on. The
// second prints the program's buffer sizes, for the tests of the built
// program, which aim rows at their edges. The third prints the scan that
// insertionSort runs and fails unless it is the one the processor's own
// report and GLIBC_TUNABLES call for; with a name it tells whether that scan
// runs, exiting 77, skipped, where running the tests again under the tunable
// would not change the scan (checkScanChoice).

#define INSERTIONSORT_TEST_PLATFORM
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../src/insertionSort.cpp"
#include "shown.h"

#if defined(__linux__)
#include <sched.h>
#endif

// GCC says AddressSanitizer is on with __SANITIZE_ADDRESS__, clang with
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define INSERTIONSORT_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define INSERTIONSORT_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(INSERTIONSORT_ADDRESS_SANITIZER)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// The fast paths read and write nothing, and none fails, so none of the
// platform's calls is made.
void prepareStandardInput() { std::abort(); }
std::size_t readAvailable(std::span<char> /*buffer*/) { std::abort(); }
bool inputAvailable() { std::abort(); }
void leaveUnusedInput(std::size_t /*unused*/) { std::abort(); }
void writeOutput(std::string_view /*bytes*/) { std::abort(); }
void closeOutput() { std::abort(); }
void adviseHugePages(void* /*memory*/, std::size_t /*size*/) { std::abort(); }
void fail(const char* /*message*/, const char* /*reason*/) { std::abort(); }

// ---------------------------------------------------------------------------
// Reporting and sweeping

std::mutex reportLock;
std::atomic<std::uint64_t> failures{0};

// Counts a mismatch and prints the first few of them, so that a broken fast path
// shows its cases without burying the log.
void mismatch(const std::string& what) {
  constexpr std::uint64_t shownFailures = 20;
  if (failures.fetch_add(1) < shownFailures) {
    const std::lock_guard lock(reportLock);
    std::fprintf(stderr, "FAIL %s\n", what.c_str());
  }
}

// The processors this run may use: a run pinned to a few must not share them
// among more threads than it has, and the machine's count is not that.
unsigned usableProcessors() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<unsigned>(std::max(CPU_COUNT(&allowed), 1));
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1U);
}

// The longest one check may take in any build, several times what the
// slowest takes on one processor: one that runs past it, as a scan or a digit
// loop that never ends would, stops the test, named with where it was.
constexpr std::chrono::seconds checkBound{120};

// The check running, since when, and the value it last started on,
// for the watchdog; `finished` once every check has run.
struct Running {
  std::mutex lock;
  std::condition_variable finishedChanged;
  const char* name = nullptr;
  std::chrono::steady_clock::time_point since;
  std::atomic<std::uint64_t> value{0};
  bool finished = false;
};

Running running;

// Records the value a check starts on, for the watchdog's report.
void at(std::uint64_t value) { running.value.store(value, std::memory_order_relaxed); }

// Stops the test with one line when a check has run past checkBound.
void watch() {
  std::unique_lock lock(running.lock);
  while (!running.finished) {
    if (running.name != nullptr && std::chrono::steady_clock::now() - running.since > checkBound) {
      std::fprintf(stderr, "FAIL %s still running after %lld s, at %llu\n", running.name,
                   static_cast<long long>(checkBound.count()),
                   static_cast<unsigned long long>(running.value.load()));
      std::fflush(stderr);
      std::_Exit(1);
    }
    running.finishedChanged.wait_for(lock, std::chrono::milliseconds(100));
  }
}

// Calls checkRun(start, end) for runs of the values from first below count
// that cover all of them, or the first 1/share of each block of them, spread over the
// usable processors in blocks that each takes in turn, so that a processor
// slowed by others holds up only the block in its hands.
template <typename CheckRun>
void sweep(std::uint64_t first, std::uint64_t count, std::uint64_t share,
           const CheckRun& checkRun) {
  constexpr std::uint64_t blockLength = std::uint64_t{1} << 16U;
  std::atomic<std::uint64_t> nextBlock{0};
  const auto work = [&] {
    for (;;) {
      const std::uint64_t start = first + nextBlock.fetch_add(1) * blockLength;
      if (start >= count) {
        return;
      }
      at(start);
      checkRun(start, std::min(start + std::max(blockLength / share, std::uint64_t{1}), count));
    }
  };
  std::vector<std::thread> threads;
  for (unsigned thread = 1; thread < usableProcessors(); ++thread) {
    threads.emplace_back(work);
  }
  work();
  for (std::thread& thread : threads) {
    thread.join();
  }
}

// Runs one fast path's checks, cases of them, and prints how long they took, so
// that the log tells what each sweep covered and cost.
template <typename Checks>
void checkFastPath(const char* name, const std::string& cases, const Checks& checks) {
  const std::uint64_t failuresBefore = failures.load();
  const auto start = std::chrono::steady_clock::now();
  {
    const std::lock_guard lock(running.lock);
    running.name = name;
    running.since = start;
    running.value = 0;
  }
  checks();
  {
    const std::lock_guard lock(running.lock);
    running.name = nullptr;
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("%-18s %-52s %7.2f s%s\n", name, cases.c_str(), took.count(),
              failures.load() == failuresBefore ? "" : "  FAILED");
  std::fflush(stdout);
}

constexpr std::uint64_t tenToTheEight = 100000000;
constexpr std::uint64_t twoToThe31 = std::uint64_t{1} << 31U;

// ---------------------------------------------------------------------------
// Writing

// The values whose neighbours change a number's length or its split into a
// high part and eight digits, where a share of the sweep may miss them.
std::vector<std::int64_t> lengthEdges() {
  std::vector<std::int64_t> edges = {0, 1, std::numeric_limits<std::int32_t>::max(),
                                     std::numeric_limits<std::int32_t>::min()};
  for (std::int64_t power = 10; power <= 1000000000; power *= 10) {
    edges.insert(edges.end(), {power - 1, power, power + 1});
  }
  for (std::int64_t high = 1; high <= 21; ++high) {
    edges.insert(edges.end(), {high * 100000000 - 1, high * 100000000, high * 100000000 + 1});
  }
  return edges;
}

// formatNumber writes what std::to_chars writes, and into its 11 bytes only.
void checkFormatNumber(std::int32_t value) {
  constexpr char untouched = '#';
  std::array<char, 12> written{};
  written.back() = untouched;
  const char* const end = formatNumber(written.data(), value);
  std::array<char, 11> expected{};
  const char* const expectedEnd = std::to_chars(expected.begin(), expected.end(), value).ptr;
  const std::string_view got(written.data(), static_cast<std::size_t>(end - written.data()));
  const std::string_view want(expected.data(),
                              static_cast<std::size_t>(expectedEnd - expected.data()));
  if (got != want || written.back() != untouched) {
    mismatch("formatNumber(" + std::to_string(value) + ") wrote \"" + shown(got) + "\"" +
             (written.back() == untouched ? "" : " and a byte past its room"));
  }
}

// The decimal text of a magnitude and of its negative, counted up one at a
// time as on paper: the last digit gains one, each 9 turning to 0 and carrying
// one to the digit before it. It stands in for std::to_chars in the sweep of
// every value, where the library's own conversion would take most of the
// time, and is itself checked against it wherever a run of it ends.
class DecimalCounter {
 public:
  // Starts at magnitude, from std::to_chars.
  explicit DecimalCounter(std::uint32_t magnitude) {
    text_.fill('0');
    text_[0] = '-';
    length_ = static_cast<std::size_t>(
        std::to_chars(text_.data() + 1, text_.data() + 11, magnitude).ptr - text_.data() - 1);
  }
  // Counts one up.
  void increment() {
    std::size_t place = length_;
    for (; place > 0 && text_.at(place) == '9'; --place) {
      text_.at(place) = '0';
    }
    if (place == 0) {
      text_[1] = '1';
      text_.at(++length_) = '0';
    } else {
      ++text_.at(place);
    }
  }
  // Appends the magnitude's text, or its negative's, and a space at out, with
  // 16 bytes of room there.
  char* appendPositive(char* out) const {
    std::memcpy(out, text_.data() + 1, 11);
    out[length_] = ' ';
    return out + length_ + 1;
  }
  char* appendNegative(char* out) const {
    std::memcpy(out, text_.data(), 12);
    out[length_ + 1] = ' ';
    return out + length_ + 2;
  }
  // The magnitude's text.
  [[nodiscard]] std::string_view positive() const { return {text_.data() + 1, length_}; }

 private:
  std::array<char, 16> text_{};
  std::size_t length_ = 0;
};

// formatNumber for each magnitude in [first, last), 1 to 2^31 - 1, and its
// negative, written one after another, each with a space, as printArray does,
// into a line of positives and one of negatives, against the same lines from
// a DecimalCounter. A line that differs is checked value by value.
void checkFormatNumberRun(std::uint64_t first, std::uint64_t last) {
  constexpr std::uint64_t lineLength = 256;
  constexpr std::size_t room = lineLength * 12 + 16;
  std::array<char, room> positives{};
  std::array<char, room> negatives{};
  std::array<char, room> expectedPositives{};
  std::array<char, room> expectedNegatives{};
  DecimalCounter counter(static_cast<std::uint32_t>(first));
  for (std::uint64_t lineStart = first; lineStart < last; lineStart += lineLength) {
    const std::uint64_t lineEnd = std::min(lineStart + lineLength, last);
    char* positive = positives.data();
    char* negative = negatives.data();
    char* expectedPositive = expectedPositives.data();
    char* expectedNegative = expectedNegatives.data();
    for (std::uint64_t magnitude = lineStart; magnitude < lineEnd; ++magnitude) {
      const auto value = static_cast<std::int32_t>(magnitude);
      positive = formatNumber(positive, value);
      *positive++ = ' ';
      negative = formatNumber(negative, -value);
      *negative++ = ' ';
      expectedPositive = counter.appendPositive(expectedPositive);
      expectedNegative = counter.appendNegative(expectedNegative);
      counter.increment();
    }
    const auto text = [](const std::array<char, room>& line, const char* end) {
      return std::string_view(line.data(), static_cast<std::size_t>(end - line.data()));
    };
    if (text(positives, positive) != text(expectedPositives, expectedPositive) ||
        text(negatives, negative) != text(expectedNegatives, expectedNegative)) {
      for (std::uint64_t magnitude = lineStart; magnitude < lineEnd; ++magnitude) {
        checkFormatNumber(static_cast<std::int32_t>(magnitude));
        checkFormatNumber(-static_cast<std::int32_t>(magnitude));
      }
    }
  }
  std::array<char, 11> expected{};
  const char* const expectedEnd = std::to_chars(expected.begin(), expected.end(), last).ptr;
  if (counter.positive() !=
      std::string_view(expected.data(), static_cast<std::size_t>(expectedEnd - expected.data()))) {
    mismatch("the decimal counter from " + std::to_string(first) + " reached \"" +
             std::string(counter.positive()) + "\" at " + std::to_string(last));
  }
}

// The decimal digits of value, below 10^8, as std::to_chars writes them,
// padded with leading zeros to eight.
std::array<char, 8> eightDigits(std::uint32_t value, std::size_t& length) {
  std::array<char, 8> digits{};
  length = static_cast<std::size_t>(std::to_chars(digits.begin(), digits.end(), value).ptr -
                                    digits.data());
  std::array<char, 8> padded{};
  padded.fill('0');
  std::copy_n(digits.begin(), length, padded.end() - static_cast<std::ptrdiff_t>(length));
  return padded;
}

// digitCount of value, below 10^8, is the length std::to_chars writes, and
// formatEightDigits gives those digits behind leading zeros, the first lowest.
void checkDigitCountAndFormat(std::uint32_t value) {
  std::size_t length = 0;
  const std::array<char, 8> padded = eightDigits(value, length);
  if (digitCount(value) != static_cast<int>(length)) {
    mismatch("digitCount(" + std::to_string(value) + ") = " + std::to_string(digitCount(value)));
  }
  const std::uint64_t word = formatEightDigits(value);
  for (std::size_t i = 0; i < padded.size(); ++i) {
    if (static_cast<char>(word >> (8 * i)) != padded.at(i)) {
      mismatch("formatEightDigits(" + std::to_string(value) + ") byte " + std::to_string(i));
    }
  }
}

// ---------------------------------------------------------------------------
// Reading

// The eight digits of value, below 10^8, one a byte as digit values, the
// most significant in the lowest byte.
std::uint64_t digitValues(std::uint32_t value) {
  std::uint64_t word = 0;
  for (int place = 7; place >= 0; --place, value /= 10) {
    word |= std::uint64_t{value % 10} << (8 * place);
  }
  return word;
}

// parseEightDigits of the eight digits of value, below 10^8, is value.
void checkParseEightDigits(std::uint32_t value) {
  if (parseEightDigits(digitValues(value)) != value) {
    mismatch("parseEightDigits of the digits of " + std::to_string(value) + " gave " +
             std::to_string(parseEightDigits(digitValues(value))));
  }
}

// Whether character is a decimal digit, as the C library's classic locale says.
bool referenceDigit(char character) {
  return std::isdigit(static_cast<unsigned char>(character)) != 0;
}

// The bytes that follow the byte under test in a window: each class's edges,
// so that a carry or a borrow from them into it would show.
constexpr std::array<char, 7> followers = {' ', '\0', '/', '0', '9', ':', '\xff'};

// Eight bytes: digits before place (every digit at every place as rotation
// runs over 0 to 9), byte at place, follower after it.
std::array<char, 8> window(int place, int rotation, char byte, char follower) {
  std::array<char, 8> text{};
  for (int i = 0; i < 8; ++i) {
    text.at(static_cast<std::size_t>(i)) = i < place ? static_cast<char>('0' + (i + rotation) % 10)
                                           : i == place ? byte
                                                        : follower;
  }
  return text;
}

// loadDigitWord gives each digit its value and every other byte one above 9,
// in the order of the text; nonDigitFlags flags no digit before the first
// other byte and flags that one, each flag in its byte's upper half.
void checkDigitWindow(const std::array<char, 8>& text) {
  const std::uint64_t word = loadDigitWord(text.data());
  const std::uint64_t flags = nonDigitFlags(word);
  bool firstFound = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::uint64_t value = word >> (8 * i) & 0xffU;
    const std::uint64_t flag = flags >> (8 * i) & 0xffU;
    const bool digit = referenceDigit(text.at(i));
    if (digit ? value != static_cast<std::uint64_t>(text.at(i) - '0') : value <= 9) {
      mismatch("loadDigitWord(\"" + shown({text.data(), text.size()}) + "\") byte " +
               std::to_string(i) + " = " + std::to_string(value));
    }
    if (!firstFound && (digit ? flag != 0 : flag == 0)) {
      mismatch("nonDigitFlags of \"" + shown({text.data(), text.size()}) + "\" byte " +
               std::to_string(i) + " = " + std::to_string(flag));
    }
    firstFound = firstFound || !digit;
  }
  if ((flags & ~(everyByte * 0xf0U)) != 0) {
    mismatch("nonDigitFlags of \"" + shown({text.data(), text.size()}) +
             "\" outside the upper halves");
  }
}

// What readIntegerFast must do at text, its whole lookahead: take an optional
// sign and 1 to 15 digits that make a 32-bit integer, giving the integer and
// the bytes taken; take nothing otherwise.
std::optional<std::pair<std::int32_t, std::size_t>> fastPathReference(std::string_view text) {
  const std::size_t digitsStart = text[0] == '-' || text[0] == '+' ? 1 : 0;
  const std::size_t digitsEnd =
      std::min(text.find_first_not_of("0123456789", digitsStart), text.size());
  if (digitsEnd - digitsStart < 1 || digitsEnd - digitsStart > 15) {
    return std::nullopt;
  }
  std::int32_t value = 0;
  // from_chars takes a minus sign but no plus sign.
  const char* const from = text.data() + (text[0] == '-' ? 0 : digitsStart);
  if (std::from_chars(from, text.data() + digitsEnd, value).ec != std::errc{}) {
    return std::nullopt;
  }
  return std::pair{value, digitsEnd};
}

// readIntegerFast over the whole of a buffer of its lookahead, no more, so
// that a sanitizer sees a read past it: it takes every integer it should,
// with its value, and stops just after it; or it takes nothing and changes
// nothing.
void checkFastPath(std::vector<char>& lookahead, std::string_view text) {
  std::copy(text.begin(), text.end(), lookahead.begin());
  const char* next = lookahead.data();
  constexpr std::int32_t untouched = 1234567;
  std::int32_t value = untouched;
  const bool taken = readIntegerFast(next, value);
  const auto expected = fastPathReference({lookahead.data(), lookahead.size()});
  const auto used = static_cast<std::size_t>(next - lookahead.data());
  const bool right = expected ? taken && value == expected->first && used == expected->second
                              : !taken && value == untouched && used == 0;
  if (!right) {
    mismatch("readIntegerFast(\"" + shown(text) + "\") = " + (taken ? "true" : "false") + ", " +
             std::to_string(value) + " after " + std::to_string(used) + " bytes; want " +
             (expected ? std::to_string(expected->first) + " after " +
                             std::to_string(expected->second) + " bytes"
                       : "nothing taken"));
  }
}

// Digit strings of each length from 0 to 16 for the fast path: every digit at
// every place, and the range's edges behind leading zeros.
std::vector<std::string> digitStrings() {
  std::vector<std::string> strings;
  for (std::size_t length = 0; length <= 16; ++length) {
    for (std::size_t rotation = 0; rotation < (length == 0 ? 1 : 10); ++rotation) {
      std::string digits;
      for (std::size_t i = 0; i < length; ++i) {
        digits += static_cast<char>('0' + (i + rotation) % 10);
      }
      strings.push_back(digits);
    }
    for (const std::string_view edge : {"1", "9", "99999999", "100000000", "2147483647",
                                        "2147483648", "2147483649", "4294967296"}) {
      if (edge.size() <= length) {
        strings.push_back(std::string(length - edge.size(), '0') + std::string(edge));
      }
    }
  }
  return strings;
}

// One read of the fast path for each sign, digit string, byte behind the
// digits and the two fillers that either end the digits there or run them on
// to the end of the lookahead.
void checkFastPathWindows() {
  std::vector<char> lookahead(static_cast<std::size_t>(fastPathLookahead));
  for (const std::string_view sign : {"", "-", "+"}) {
    for (const std::string& digits : digitStrings()) {
      for (int byte = 0; byte < 256; ++byte) {
        at(static_cast<std::uint64_t>(byte));
        for (const char filler : {' ', '5'}) {
          std::string text = std::string(sign) + digits + static_cast<char>(byte);
          if (text.size() <= lookahead.size()) {
            text.resize(lookahead.size(), filler);
            checkFastPath(lookahead, text);
          }
        }
      }
    }
  }
}

// applySign at the range's edges, with each sign, and past them as far as the
// byte-at-a-time reading goes: one digit after a magnitude that still fits.
void checkApplySign() {
  struct Case {
    bool negative;
    std::int64_t magnitude;
    std::optional<std::int32_t> value;
  };
  const std::array cases = {
      Case{false, 0, 0},
      Case{true, 0, 0},
      Case{false, 2147483646, 2147483646},
      Case{false, 2147483647, 2147483647},
      Case{false, 2147483648, std::nullopt},
      Case{false, 2147483649, std::nullopt},
      Case{true, 2147483647, -2147483647},
      Case{true, 2147483648, std::numeric_limits<std::int32_t>::min()},
      Case{true, 2147483649, std::nullopt},
      Case{false, 21474836479, std::nullopt},
      Case{true, 21474836489, std::nullopt},
      Case{false, std::int64_t{1} << 40U, std::nullopt},
      Case{true, std::int64_t{1} << 40U, std::nullopt},
  };
  for (const Case& row : cases) {
    constexpr std::int32_t untouched = 1234567;
    std::int32_t value = untouched;
    const bool fits = applySign(row.negative, row.magnitude, value);
    if (fits != row.value.has_value() || value != row.value.value_or(untouched)) {
      mismatch(std::string("applySign(") + (row.negative ? "-" : "+") +
               std::to_string(row.magnitude) + ") = " + (fits ? "true, " : "false, ") +
               std::to_string(value));
    }
  }
}

// ---------------------------------------------------------------------------
// The sort's scan

// Storage for a scan of length elements with scanKey: guards in front, each
// greater than any key, then the elements, then the key's own place. The
// element at stop is equal to scanKey or smaller; every one above it is
// greater, so that a scan that does not stop there, or runs into the guards,
// moves what it must not. Below the stop the elements are greater too, or, with
// mixedBelow, in turn smaller, equal and greater, so that a scan that stops at
// any element but the highest that is not greater moves what it must not.
constexpr std::size_t guards = 8;
constexpr std::int32_t key = 0;

std::vector<std::int32_t> scanStorage(std::int32_t length, std::int32_t stop, bool equal,
                                      std::int32_t scanKey = key, bool mixedBelow = false) {
  std::vector<std::int32_t> storage(guards + static_cast<std::size_t>(length) + 1,
                                    std::numeric_limits<std::int32_t>::max());
  for (std::int32_t i = 0; i <= length; ++i) {
    std::int32_t& element = storage[guards + static_cast<std::size_t>(i)];
    if (i == stop) {
      element = equal ? scanKey : scanKey - 1;
    } else if (i < stop && mixedBelow) {
      element = scanKey - 1 + i % 3;
    } else {
      element = scanKey + 1 + i;
    }
  }
  return storage;
}

// The textbook scan, which the contract names, for up to turns elements.
std::int32_t referenceScan(std::int32_t* elements, std::int32_t j, std::int32_t turns,
                           std::int32_t scanKey = key) {
  for (; turns > 0 && j >= 0 && elements[j] > scanKey; --turns, --j) {
    elements[j + 1] = elements[j];
  }
  return j;
}

std::string scanCase(const char* name, std::int32_t j, std::int32_t stop, bool equal) {
  return std::string(name) + " from j = " + std::to_string(j) + " with " +
         (stop < 0 ? std::string("all greater")
                   : (equal ? "an equal" : "a smaller") + std::string(" element at ") +
                         std::to_string(stop));
}

// shiftGreater for each length from 0 to 24, six steps of four and the
// rest, with the element that stops it at each place, or none.
void checkShiftGreater() {
  for (std::int32_t length = 0; length <= 24; ++length) {
    at(static_cast<std::uint64_t>(length));
    for (std::int32_t stop = -1; stop < length; ++stop) {
      for (const bool equal : {true, false}) {
        std::vector<std::int32_t> storage = scanStorage(length, stop, equal);
        std::vector<std::int32_t> expected = storage;
        const std::int32_t stopped = shiftGreater(storage.data() + guards, length - 1, key);
        const std::int32_t expectedStop =
            referenceScan(expected.data() + guards, length - 1, length);
        if (stopped != expectedStop || storage != expected) {
          mismatch(scanCase("shiftGreater", length - 1, stop, equal) + " returned " +
                   std::to_string(stopped) +
                   (storage == expected ? "" : " and moved other elements"));
        }
      }
    }
  }
}

// shiftNextFour from each j from 3 to 11 with the element that stops it at
// each of its four places, or below them, or none: it moves no more than four.
void checkShiftNextFour() {
  for (std::int32_t j = 3; j <= 11; ++j) {
    at(static_cast<std::uint64_t>(j));
    for (std::int32_t stop = -1; stop <= j; ++stop) {
      for (const bool equal : {true, false}) {
        std::vector<std::int32_t> storage = scanStorage(j + 1, stop, equal);
        std::vector<std::int32_t> expected = storage;
        std::int32_t stepped = j;
        const bool allMoved = shiftNextFour(storage.data() + guards, stepped, key);
        const std::int32_t expectedStep = referenceScan(expected.data() + guards, j, 4);
        if (allMoved != (expectedStep == j - 4) || stepped != expectedStep || storage != expected) {
          mismatch(scanCase("shiftNextFour", j, stop, equal) + " returned " +
                   (allMoved ? "true" : "false") + " at " + std::to_string(stepped) +
                   (storage == expected ? "" : " and moved other elements"));
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The sort with each scan

// The sort with each of its scans, and whether this machine can run it.
struct ScanPath {
  const char* name;
  const char* notRun;  // the line printed where the machine lacks the path
  bool (*available)();
  std::int32_t (*shift)(std::int32_t*, std::int32_t, std::int32_t);
  void (*sort)(std::int32_t*, std::int32_t);
};

bool always() { return true; }

// The status of a check that cannot run here, which CTest shows as skipped.
constexpr int skippedStatus = 77;

const std::array scanPaths = {
    ScanPath{"plain", "", always, shiftGreater, insertionSortPlain},
#if defined(__x86_64__)
    ScanPath{"AVX2", "not run: no AVX2", hasAvx2, shiftGreaterAvx2, insertionSortAvx2},
    ScanPath{"AVX-512", "not run: no AVX-512", hasAvx512, shiftGreaterAvx512, insertionSortAvx512},
#endif
};

// A page of memory between two that fault when touched, so that a check that
// puts its storage against either end of the page catches any read or write
// outside it, in every build.
std::span<std::int32_t> fencedPage() {
#if defined(_WIN32)
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  const std::size_t page = system.dwPageSize;
  auto* const pages =
      static_cast<char*>(VirtualAlloc(nullptr, 3 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old = 0;
  if (pages == nullptr || VirtualProtect(pages, page, PAGE_NOACCESS, &old) == 0 ||
      VirtualProtect(pages + 2 * page, page, PAGE_NOACCESS, &old) == 0) {
    std::abort();
  }
#else
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const mapped = mmap(nullptr, 3 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) {
    std::abort();
  }
  auto* const pages = static_cast<char*>(mapped);
  if (mprotect(pages + page, page, PROT_READ | PROT_WRITE) != 0) {
    std::abort();
  }
#endif
  return {reinterpret_cast<std::int32_t*>(pages + page), page / sizeof(std::int32_t)};
}

// Under AddressSanitizer, marks the words [first, end) as not to be touched,
// or lifts the mark, so that a read of them is reported. A fence catches only
// what crosses into its page, and an aligned load that reaches in front of the
// elements stays within their 64-byte block, so it never does. Elsewhere this
// does nothing.
void guardWords([[maybe_unused]] std::int32_t* first, [[maybe_unused]] std::int32_t* end,
                [[maybe_unused]] bool guarded) {
#if defined(INSERTIONSORT_ADDRESS_SANITIZER)
  const auto size = static_cast<std::size_t>(end - first) * sizeof(std::int32_t);
  if (guarded) {
    ASAN_POISON_MEMORY_REGION(first, size);
  } else {
    ASAN_UNPOISON_MEMORY_REGION(first, size);
  }
#endif
}

// A check that touches a fence stops the test here, named with where it was.
extern "C" void fenceTouched(int /*signal*/) {
  std::fprintf(stderr, "FAIL %s faulted, most likely on memory outside its storage, at %llu\n",
               running.name != nullptr ? running.name : "a check",
               static_cast<unsigned long long>(running.value.load()));
  std::fflush(stderr);
  std::_Exit(1);
}

// The longest scan checked whole: past the first vector, a step of four AVX2
// vectors or two aligned AVX-512 ones, the step after it and the tail of the
// widest path, so that each stop meets each lane of each of them.
constexpr std::int32_t longestScan = 4 * 16 + 9;

// Each path's scan from every j below longestScan, with the element that stops
// it at each place, or none, equal to the key or smaller, against the textbook
// scan: with the key 0, and with the key -100, which the elements above the
// stop exceed while still below 0, and with the elements below the stop mixed.
// The elements lie at each offset from a 64-byte boundary, which moves every
// stop between the first vector, the aligned steps and the tail. They lie
// against the page's front fence, or against its back fence with the key's
// place last, but for the offset, which is filled with guard words; at offset
// 0 a scan stopped by its first element has the fence right in front of that
// element: it reads nothing below it.
void checkScan(const ScanPath& path) {
  constexpr std::int32_t guard = std::numeric_limits<std::int32_t>::max();
  constexpr std::ptrdiff_t perVector = 16;
  const std::span<std::int32_t> page = fencedPage();
  for (std::int32_t length = 0; length <= longestScan; ++length) {
    at(static_cast<std::uint64_t>(length));
    for (std::int32_t stop = -1; stop < length; ++stop) {
      for (const bool equal : {true, false}) {
        for (const auto& [scanKey, mixedBelow] :
             {std::pair{key, false}, std::pair{-100, false}, std::pair{-100, true}}) {
          const std::vector<std::int32_t> storage =
              scanStorage(length, stop, equal, scanKey, mixedBelow);
          std::vector<std::int32_t> expected = storage;
          const std::int32_t expectedStop =
              referenceScan(expected.data() + guards, length - 1, length, scanKey);
          // The elements the scan may touch, and the key's place: a scan
          // stopped by its first element may read that element alone.
          const std::ptrdiff_t span = static_cast<std::ptrdiff_t>(storage.size() - guards);
          const std::int32_t lowest = stop >= 0 && stop == length - 1 ? stop : 0;
          for (std::ptrdiff_t offset = 0; offset < perVector; ++offset) {
            for (const bool againstBack : {false, true}) {
              std::int32_t* const pageEnd = page.data() + page.size();
              std::int32_t* const elements =
                  againstBack ? pageEnd - offset - span : page.data() + offset - lowest;
              // Guard words fill the offset and a vector beyond the elements
              // on the side away from the fence.
              std::int32_t* const watchedFirst =
                  againstBack ? elements + lowest - perVector : page.data();
              std::int32_t* const watchedEnd = againstBack ? pageEnd : elements + span + perVector;
              std::fill(watchedFirst, watchedEnd, guard);
              std::copy(storage.begin() + guards + lowest, storage.end(), elements + lowest);
              guardWords(watchedFirst, elements + lowest, true);
              guardWords(elements + span, watchedEnd, true);
              const std::int32_t stopped = path.shift(elements, length - 1, scanKey);
              guardWords(watchedFirst, watchedEnd, false);
              const bool same = std::equal(elements + lowest, elements + span,
                                           expected.begin() + guards + lowest);
              const auto isGuard = [](std::int32_t word) { return word == guard; };
              const bool guardsKept = std::all_of(watchedFirst, elements + lowest, isGuard) &&
                                      std::all_of(elements + span, watchedEnd, isGuard);
              if (stopped != expectedStop || !same || !guardsKept) {
                mismatch(std::string(path.name) + " " + scanCase("scan", length - 1, stop, equal) +
                         " for the key " + std::to_string(scanKey) +
                         (mixedBelow ? ", mixed below the stop," : "") +
                         (againstBack ? " at the back fence" : " at the front fence") +
                         ", offset " + std::to_string(offset) + ", returned " +
                         std::to_string(stopped) + (same ? "" : " and moved other elements") +
                         (guardsKept ? "" : " and wrote outside its elements"));
              }
            }
          }
        }
      }
    }
  }
}

// The textbook sort, which insertionSort's contract names.
void referenceSort(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t pass = elements[i];
    std::int32_t j = i - 1;
    for (; j >= 0 && elements[j] > pass; --j) {
      elements[j + 1] = elements[j];
    }
    elements[j + 1] = pass;
  }
}

// Each path's sort of lists of every length up to longestScan, from small
// alphabets, so that ties and runs of equal values meet every lane edge, at
// every offset from a 64-byte boundary, between guard words greater than every
// value, against the textbook sort; then long random lists, whose length a
// slower build divides by share.
void checkSort(const ScanPath& path, std::uint64_t share) {
  constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t guard = std::numeric_limits<std::int32_t>::max();
  const std::array<std::vector<std::int32_t>, 3> alphabets = {{
      {0, 1},
      {-1, 0, 1},
      {least, -1, 0, guard - 1},
  }};
  // Elements to a 64-byte boundary: the widest vector's.
  constexpr std::size_t perVector = 16;
  constexpr std::size_t guardWords = perVector;
  constexpr int listsPerCase = 12;
  std::vector<std::int32_t> storage(perVector - 1 + guardWords + perVector - 1 + longestScan +
                                    guardWords);
  const std::size_t toBoundary = (perVector - reinterpret_cast<std::uintptr_t>(storage.data()) /
                                                  sizeof(std::int32_t) % perVector) %
                                 perVector;
  std::mt19937 random(12345);
  for (std::int32_t length = 0; length <= longestScan; ++length) {
    at(static_cast<std::uint64_t>(length));
    for (const std::vector<std::int32_t>& alphabet : alphabets) {
      std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
      for (int list = 0; list < listsPerCase; ++list) {
        std::vector<std::int32_t> numbers(static_cast<std::size_t>(length));
        for (std::int32_t& number : numbers) {
          number = alphabet[pick(random)];
        }
        // Sorted and reversed lists too: each pass then shifts none or all of
        // the elements before its key.
        if (list == 0) {
          std::sort(numbers.begin(), numbers.end());
        } else if (list == 1) {
          std::sort(numbers.rbegin(), numbers.rend());
        }
        std::vector<std::int32_t> expected = numbers;
        referenceSort(expected.data(), length);
        for (std::size_t offset = 0; offset < perVector; ++offset) {
          std::fill(storage.begin(), storage.end(), guard);
          const auto elements =
              storage.begin() + static_cast<std::ptrdiff_t>(toBoundary + guardWords + offset);
          std::copy(numbers.begin(), numbers.end(), elements);
          path.sort(&*elements, length);
          const auto elementsEnd = elements + length;
          if (!std::equal(expected.begin(), expected.end(), elements) ||
              std::find_if(storage.begin(), elements,
                           [](std::int32_t word) { return word != guard; }) != elements ||
              std::find_if(elementsEnd, storage.end(),
                           [](std::int32_t word) { return word != guard; }) != storage.end()) {
            std::string shownList = std::string(path.name) + " sort of";
            for (const std::int32_t number : numbers) {
              shownList += ' ';
              shownList += std::to_string(number);
            }
            mismatch(shownList + " at offset " + std::to_string(offset));
          }
        }
      }
    }
  }
  const std::size_t longLength = std::max<std::size_t>(20000 / share, 2000);
  for (const std::vector<std::int32_t>& alphabet : alphabets) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::int32_t> any(least, guard);
    for (const bool small : {true, false}) {
      std::vector<std::int32_t> numbers(longLength);
      for (std::int32_t& number : numbers) {
        number = small ? alphabet[pick(random)] : any(random);
      }
      std::vector<std::int32_t> expected = numbers;
      std::sort(expected.begin(), expected.end());
      path.sort(numbers.data(), static_cast<std::int32_t>(numbers.size()));
      if (numbers != expected) {
        mismatch(std::string(path.name) + " sort of " + std::to_string(longLength) +
                 (small ? " numbers from a small alphabet" : " random numbers"));
      }
    }
  }
}

// The share of the large sweeps that each kind of build checks, the first
// 1/share of each block, such that each takes seconds there: a sanitizer
// costs about 3 times, an emulator 10 to 30, an unoptimised build about 20.
std::optional<std::uint64_t> shareFor(std::string_view build) {
  constexpr std::array<std::pair<std::string_view, std::uint64_t>, 4> shares = {{
      {"whole", 1},
      {"sanitized", 32},
      {"emulated", 128},
      {"unoptimised", 256},
  }};
  for (const auto& [name, share] : shares) {
    if (name == build) {
      return share;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Which sort insertionSort runs

// Whether GLIBC_TUNABLES, as this test was started with it, takes feature out
// of glibc's record of the processor: -feature in the list of its last
// glibc.cpu.hwcaps setting, the one glibc keeps, among settings that colons
// separate.
bool tunablesRemove(std::string_view feature) {
  const char* const tunables = std::getenv("GLIBC_TUNABLES");
  std::string_view rest = tunables != nullptr ? tunables : "";
  constexpr std::string_view hwcaps = "glibc.cpu.hwcaps=";
  std::string_view list;
  while (!rest.empty()) {
    const std::string_view setting = rest.substr(0, rest.find(':'));
    rest.remove_prefix(std::min(rest.size(), setting.size() + 1));
    if (setting.starts_with(hwcaps)) {
      list = setting.substr(hwcaps.size());
    }
  }
  while (!list.empty()) {
    const std::string_view item = list.substr(0, list.find(','));
    list.remove_prefix(std::min(list.size(), item.size() + 1));
    if (item.size() == feature.size() + 1 && item[0] == '-' && item.substr(1) == feature) {
      return true;
    }
  }
  return false;
}

// Whether the processor, by its own report to the compiler's CPUID check, has
// the instructions of the scan named. Where glibc's record is missing, the
// program asks the same check, so there the test sees only that the choice
// follows it.
bool processorHas([[maybe_unused]] std::string_view scan) {
#if defined(__x86_64__)
  if (scan == "AVX-512") {
    return __builtin_cpu_supports("avx512f") != 0;
  }
  if (scan == "AVX2") {
    return __builtin_cpu_supports("avx2") != 0;
  }
#endif
  return scan == "plain";
}

// The scan that insertionSort must run here: the widest the processor has,
// less those that GLIBC_TUNABLES takes away when withTunables is set. Only
// glibc's record of the processor, which the program reads where there is
// one, obeys the tunables.
std::string_view expectedScan(bool withTunables) {
#if !defined(CPU_FEATURE_ACTIVE)
  withTunables = false;
#endif
  if (processorHas("AVX-512") && !(withTunables && tunablesRemove("AVX512F"))) {
    return "AVX-512";
  }
  if (processorHas("AVX2") && !(withTunables && tunablesRemove("AVX2"))) {
    return "AVX2";
  }
  return "plain";
}

// insertionSortFastPaths scan [NAME]: prints the scan that insertionSort runs
// and returns 1 unless it is expectedScan's. With NAME and no GLIBC_TUNABLES,
// returns 0 when NAME runs and skippedStatus when another does. Under
// GLIBC_TUNABLES, returns skippedStatus when the tunable leaves the scan that
// runs without it, as a group run again under it would repeat itself; else 0
// when NAME runs and 1 when another does.
int checkScanChoice(const char* named) {
  const std::string_view wanted = named != nullptr ? named : "";
  if (named != nullptr && std::none_of(scanPaths.begin(), scanPaths.end(),
                                       [&](const ScanPath& path) { return path.name == wanted; })) {
    std::fprintf(stderr, "no scan named %s\n", named);
    return 2;
  }
  const SortFunction sort = sortForThisProcessor();
  const auto runs = std::find_if(scanPaths.begin(), scanPaths.end(),
                                 [&](const ScanPath& path) { return path.sort == sort; });
  const std::string_view runsName = runs != scanPaths.end() ? runs->name : "unknown";
  const std::string_view expected = expectedScan(true);
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  tunables = tunables != nullptr && *tunables != '\0' ? tunables : nullptr;
  if (runsName != expected) {
    std::printf(
        "FAIL insertionSort runs the %.*s scan; expected the %.*s scan, which this "
        "processor calls for with GLIBC_TUNABLES %s\n",
        static_cast<int>(runsName.size()), runsName.data(), static_cast<int>(expected.size()),
        expected.data(), tunables != nullptr ? tunables : "unset");
    return 1;
  }
  std::printf("insertionSort runs the %.*s scan, as expected\n", static_cast<int>(runsName.size()),
              runsName.data());
  if (named == nullptr || (tunables == nullptr && runsName == wanted)) {
    return 0;
  }
  if (runsName == expectedScan(false)) {
    std::printf("not run: the %.*s scan runs here without GLIBC_TUNABLES too\n",
                static_cast<int>(runsName.size()), runsName.data());
    return skippedStatus;
  }
  if (runsName != wanted) {
    std::printf("FAIL the %s scan was named, but insertionSort runs the %.*s scan\n", named,
                static_cast<int>(runsName.size()), runsName.data());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::span arguments(argv, static_cast<std::size_t>(argc));
  if (arguments.size() == 2 && std::string_view(arguments[1]) == "sizes") {
    // The tests of the built program aim rows at these edges.
    std::printf("inputBufferSize %zu\noutputBufferSize %zu\nmaxNumberWidth %zu\n", inputBufferSize,
                outputBufferSize, maxNumberWidth);
    return 0;
  }
  if ((arguments.size() == 2 || arguments.size() == 3) &&
      std::string_view(arguments[1]) == "scan") {
    return checkScanChoice(arguments.size() == 3 ? arguments[2] : nullptr);
  }
  const std::optional<std::uint64_t> share =
      shareFor(arguments.size() == 2 ? arguments[1] : "whole");
  if (arguments.size() > 2 || !share) {
    std::fprintf(stderr,
                 "usage: insertionSortFastPaths [whole|sanitized|emulated|unoptimised|sizes]\n"
                 "       insertionSortFastPaths scan [plain|AVX2|AVX-512]\n");
    return 2;
  }
  const std::string shareNote =
      *share == 1 ? "" : ", 1/" + std::to_string(*share) + " of each 65536";
  std::printf("%u threads\n", usableProcessors());
  std::thread watchdog(watch);

  checkFastPath("formatNumber", "every 32-bit value" + shareNote + ", and the edges", [&] {
    sweep(1, twoToThe31, *share, checkFormatNumberRun);
    for (const std::int64_t edge : lengthEdges()) {
      for (const std::int64_t value : {edge, -edge}) {
        if (value >= std::numeric_limits<std::int32_t>::min() &&
            value <= std::numeric_limits<std::int32_t>::max()) {
          checkFormatNumber(static_cast<std::int32_t>(value));
        }
      }
    }
  });
  const auto belowTenToTheEight = [&](const auto& check) {
    sweep(0, tenToTheEight, *share, [&](std::uint64_t first, std::uint64_t last) {
      for (std::uint64_t value = first; value < last; ++value) {
        check(static_cast<std::uint32_t>(value));
      }
    });
    for (const std::int64_t edge : lengthEdges()) {
      if (edge >= 0 && static_cast<std::uint64_t>(edge) < tenToTheEight) {
        check(static_cast<std::uint32_t>(edge));
      }
    }
  };
  checkFastPath("digitCount+format8", "every value below 10^8" + shareNote + ", and the edges",
                [&] { belowTenToTheEight(checkDigitCountAndFormat); });
  checkFastPath("parseEightDigits", "every eight-digit string" + shareNote + ", and the edges",
                [&] { belowTenToTheEight(checkParseEightDigits); });
  checkFastPath("digit test", "every byte at every place behind 0 to 8 digits", [] {
    for (int place = 0; place <= 8; ++place) {
      for (int rotation = 0; rotation < 10; ++rotation) {
        for (int byte = 0; byte < 256; ++byte) {
          for (const char follower : followers) {
            checkDigitWindow(window(place, rotation, static_cast<char>(byte), follower));
          }
        }
      }
    }
  });
  checkFastPath("readIntegerFast", "each sign, 0-16 digits, every byte behind them",
                checkFastPathWindows);
  checkFastPath("isSpace, isDigit", "every byte", [] {
    for (int byte = 0; byte < 256; ++byte) {
      const auto character = static_cast<char>(byte);
      if (isSpace(character) !=
          (std::string_view(" \t\n\v\f\r").find(character) != std::string_view::npos)) {
        mismatch("isSpace(" + std::to_string(byte) + ")");
      }
      if (isDigit(character) != referenceDigit(character)) {
        mismatch("isDigit(" + std::to_string(byte) + ")");
      }
    }
  });
  checkFastPath("escapeByte", "every byte", [] {
    for (int byte = 0; byte < 256; ++byte) {
      const auto character = static_cast<char>(byte);
      const std::string expected = quotedByte(character);
      // Room past the four bytes it may write, so that a byte written there shows.
      std::array<char, 8> written{};
      written.fill('#');
      const char* const end = escapeByte(written.data(), character);
      const std::string_view got(written.data(), static_cast<std::size_t>(end - written.data()));
      if (got != expected || got.size() > 4 ||
          std::string_view(end, static_cast<std::size_t>(written.data() + written.size() - end))
                  .find_first_not_of('#') != std::string_view::npos) {
        mismatch("escapeByte(" + std::to_string(byte) + ") = \"" + shown(got) + "\"");
      }
    }
  });
  checkFastPath("applySign", "the range's edges with each sign, and past them", checkApplySign);
  checkFastPath("shiftGreater", "lengths 0-24, the stop at each place, equal or smaller",
                checkShiftGreater);
  checkFastPath("shiftNextFour", "j 3-11, the stop at each place, equal or smaller",
                checkShiftNextFour);
  // A scan that touches a fence faults; the handler names it.
  static_cast<void>(std::signal(SIGSEGV, fenceTouched));
  for (const ScanPath& path : scanPaths) {
    const std::string scanName = std::string(path.name) + " scan";
    const std::string sortName = std::string(path.name) + " sort";
    if (!path.available()) {
      std::printf("%-18s %s\n", scanName.c_str(), path.notRun);
      std::printf("%-18s %s\n", sortName.c_str(), path.notRun);
      continue;
    }
    checkFastPath(scanName.c_str(), "j -1 to 72, each stop, two keys, 16 offsets",
                  [&] { checkScan(path); });
    checkFastPath(sortName.c_str(), "lengths 0-73 at 16 offsets, ties; long lists",
                  [&] { checkSort(path, *share); });
  }

  {
    const std::lock_guard lock(running.lock);
    running.finished = true;
  }
  running.finishedChanged.notify_one();
  watchdog.join();
  if (failures.load() != 0) {
    std::printf("%llu mismatches\n", static_cast<unsigned long long>(failures.load()));
    return 1;
  }
  return 0;
}
