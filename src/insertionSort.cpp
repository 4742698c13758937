// SPDX-License-Identifier: MIT
// insertionSort: asks how many numbers follow, reads them, sorts them by straight insertion and
// prints them on one line. It uses only the C library, and no heap but the numbers' array.

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

// For the vector scans, each compiled for its own instruction set and run only where that exists.
#if defined(__x86_64__)
#include <immintrin.h>
#if __has_include(<sys/platform/x86.h>)
// glibc's header is C and returns _Bool, which clang's <stdbool.h> makes bool only in GNU mode.
#define _Bool bool  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#include <sys/platform/x86.h>
#undef _Bool
#endif
#endif

#if defined(_WIN32)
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

// main, insertionSort and inputArray have external linkage so that profilers find them by name;
// .ci/run's check on emulated processors finds insertionSortAvx2 among the local symbols.

// ---------------------------------------------------------------------------
// The sort

namespace {
// Up to four turns of shiftGreater's loop, below, without its test of j, which j >= 3 makes true:
// returns true with j lowered by 4 when all four moved, else false with j at the one that stopped.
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

// Moves elements[j], elements[j - 1] and so on one place right while each is greater than key;
// returns the index of the first that is not, or -1. Equals, in steps of shiftNextFour,
//   while (j >= 0 && elements[j] > key) { elements[j + 1] = elements[j]; --j; }
inline std::int32_t shiftGreater(std::int32_t* elements, std::int32_t j, std::int32_t key) {
  constexpr std::int32_t elementsPerStep = 4;
  while (j >= elementsPerStep - 1) {
    if (!shiftNextFour(elements, j, key)) {
      return j;
    }
  }
  while (j >= 0 && elements[j] > key) {
    elements[j + 1] = elements[j];
    --j;
  }
  return j;
}

// The vector scans move a whole vector one place right with one store while all its elements are
// greater than the key, having compared the first alone, so that a pass that shifts nothing costs
// one comparison. Only the first vector's store is unaligned, as one across a cache line costs two
// accesses; it and the stop's are masked, so each element passed over is stored once, no other.
#if defined(__x86_64__)
// The count of elements from element up to the first multiple of alignment bytes, a power of two.
inline std::int32_t elementsToBoundary(const std::int32_t* element, std::uintptr_t alignment) {
  const auto address = reinterpret_cast<std::uintptr_t>(element);  // NOLINT(*-reinterpret-cast)
  return static_cast<std::int32_t>((0U - address) % alignment / sizeof(std::int32_t));
}
// The lane where the scan stops: the highest of allLanes clear in greater, which has one clear.
constexpr std::int32_t stopLane(unsigned greater, unsigned allLanes) {
  return static_cast<std::int32_t>(std::bit_width(~greater & allLanes)) - 1;
}
// The eight elements from first, which needs no alignment.
[[gnu::target("avx2")]] inline __m256i loadAvx2(const std::int32_t* first) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));  // NOLINT(*-reinterpret-cast)
}
// Stores block's eight lanes from first, which is on a 32-byte boundary.
[[gnu::target("avx2")]] inline void storeAlignedAvx2(std::int32_t* first, __m256i block) {
  _mm256_store_si256(reinterpret_cast<__m256i*>(first), block);  // NOLINT(*-reinterpret-cast)
}
// Stores lanes lowest to 7 of block at first + lowest to first + 7, and nothing else.
[[gnu::target("avx2")]] inline void storeLanesFromAvx2(std::int32_t* first, __m256i block,
                                                       std::int32_t lowest) {
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  _mm256_maskstore_epi32(first, _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(lowest - 1)), block);
}
// The lanes of a comparison's result that are true, one bit each, lane 0 lowest.
[[gnu::target("avx2")]] inline unsigned trueLanesAvx2(__m256i comparison) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(comparison)));
}

// One step of shiftGreaterAvx2 over elements[j - 7] to elements[j]: if all are greater than the
// key, moves lanes lowest up one place right and returns true, j lowered by 8 - lowest; else moves
// those above the highest that is not and returns false with j at it. Assumes j >= 7, and if
// lowest is 0 a 32-byte boundary at elements + j - 6; it then equals at most 8 turns of
// shiftGreater's loop.
[[gnu::target("avx2")]] inline bool shiftNextEightAvx2(std::int32_t* elements, std::int32_t& j,
                                                       __m256i keys, std::int32_t lowest) {
  constexpr std::int32_t lanes = 8;
  constexpr unsigned allLanes = (1U << lanes) - 1;
  std::int32_t* const first = elements + j - (lanes - 1);
  const __m256i block = loadAvx2(first);
  const unsigned greater = trueLanesAvx2(_mm256_cmpgt_epi32(block, keys));
  if (greater != allLanes) {
    const std::int32_t stop = stopLane(greater, allLanes);
    storeLanesFromAvx2(first + 1, block, stop + 1);
    j -= lanes - 1 - stop;
    return false;
  }
  if (lowest == 0) {
    storeAlignedAvx2(first + 1, block);
  } else {
    storeLanesFromAvx2(first + 1, block, lowest);
  }
  j -= lanes - lowest;
  return true;
}

// Equals shiftGreater(elements, j, key), with AVX2: the first vector, then four vectors a step
// while all 32 elements are greater, then one vector a step.
[[gnu::target("avx2")]] inline std::int32_t shiftGreaterAvx2(std::int32_t* elements, std::int32_t j,
                                                             std::int32_t key) {
  if (j < 0 || elements[j] <= key) {
    return j;
  }
  elements[j + 1] = elements[j];
  --j;
  constexpr std::int32_t lanes = 8;
  constexpr unsigned allLanes = (1U << lanes) - 1;
  if (j < lanes - 1) {
    return shiftGreater(elements, j, key);
  }
  const __m256i keys = _mm256_set1_epi32(key);
  if (!shiftNextEightAvx2(elements, j, keys,
                          elementsToBoundary(elements + j - (lanes - 2), sizeof(__m256i)))) {
    return j;
  }
  // Stores from here on are aligned; a four-vector step leaves a stop to the single steps.
  for (; j >= 4 * lanes - 1; j -= 4 * lanes) {
    std::int32_t* const lowestFrom = elements + j - (4 * lanes - 1);
    std::int32_t* const secondFrom = lowestFrom + lanes;
    std::int32_t* const thirdFrom = secondFrom + lanes;
    std::int32_t* const highestFrom = thirdFrom + lanes;
    const __m256i lowest = loadAvx2(lowestFrom);
    const __m256i second = loadAvx2(secondFrom);
    const __m256i third = loadAvx2(thirdFrom);
    const __m256i highest = loadAvx2(highestFrom);
    const __m256i allGreater = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(lowest, keys), _mm256_cmpgt_epi32(second, keys)),
        _mm256_and_si256(_mm256_cmpgt_epi32(third, keys), _mm256_cmpgt_epi32(highest, keys)));
    if (trueLanesAvx2(allGreater) != allLanes) {
      break;
    }
    storeAlignedAvx2(highestFrom + 1, highest);
    storeAlignedAvx2(thirdFrom + 1, third);
    storeAlignedAvx2(secondFrom + 1, second);
    storeAlignedAvx2(lowestFrom + 1, lowest);
  }
  while (j >= lanes - 1) {
    if (!shiftNextEightAvx2(elements, j, keys, 0)) {
      return j;
    }
  }
  return shiftGreater(elements, j, key);
}

// insertionSort using the AVX2 scan, for processors that support it.
[[gnu::target("avx2")]] void insertionSortAvx2(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    const std::int32_t j = shiftGreaterAvx2(elements, i - 1, key);
    elements[j + 1] = key;
  }
}

// gcovr leaves out the AVX-512 scan where the coverage build's processor lacks AVX-512.
// AVX512_EXCL_START

// The mask of lanes lowest to 15 of a 16-lane vector.
constexpr __mmask16 lanesFromAvx512(std::int32_t lowest) {
  constexpr unsigned allLanes = std::numeric_limits<__mmask16>::max();
  return static_cast<__mmask16>(allLanes << static_cast<unsigned>(lowest));
}

// shiftNextEightAvx2 for sixteen lanes, elements[j - 15] to elements[j]: assumes j >= 15, and if
// lowest is 0 a 64-byte boundary at elements + j - 14, where it equals at most 16 such turns.
[[gnu::target("avx512f")]] inline bool shiftNextSixteenAvx512(std::int32_t* elements,
                                                              std::int32_t& j, __m512i keys,
                                                              std::int32_t lowest) {
  constexpr std::int32_t lanes = 16;
  constexpr unsigned allLanes = (1U << lanes) - 1;
  std::int32_t* const first = elements + j - (lanes - 1);
  const __m512i block = _mm512_loadu_si512(first);
  const unsigned greater = _mm512_cmpgt_epi32_mask(block, keys);
  if (greater != allLanes) {
    const std::int32_t stop = stopLane(greater, allLanes);
    _mm512_mask_storeu_epi32(first + 1, lanesFromAvx512(stop + 1), block);
    j -= lanes - 1 - stop;
    return false;
  }
  if (lowest == 0) {
    _mm512_store_si512(first + 1, block);
  } else {
    _mm512_mask_storeu_epi32(first + 1, lanesFromAvx512(lowest), block);
  }
  j -= lanes - lowest;
  return true;
}

// Equals shiftGreater(elements, j, key), with AVX-512: the first vector, then one vector a step
// loaded and stored on 64-byte boundaries, then at most one vector loaded from anywhere.
[[gnu::target("avx512f")]] inline std::int32_t shiftGreaterAvx512(std::int32_t* elements,
                                                                  std::int32_t j,
                                                                  std::int32_t key) {
  if (j < 0 || elements[j] <= key) {
    return j;
  }
  elements[j + 1] = elements[j];
  --j;
  constexpr std::int32_t lanes = 16;
  constexpr unsigned allLanes = (1U << lanes) - 1;
  if (j < lanes - 1) {
    return shiftGreater(elements, j, key);
  }
  const __m512i keys = _mm512_set1_epi32(key);
  if (!shiftNextSixteenAvx512(elements, j, keys,
                              elementsToBoundary(elements + j - (lanes - 2), sizeof(__m512i)))) {
    return j;
  }
  // Stores from here on are aligned, and each step builds its vector from two aligned loads.
  if (j >= 2 * lanes - 2) {
    __m512i upper = _mm512_load_si512(elements + j - (lanes - 2));
    for (; j >= 2 * lanes - 2; j -= lanes) {
      std::int32_t* const movedTo = elements + j - (lanes - 2);
      const __m512i lower = _mm512_load_si512(movedTo - lanes);
      // lower's top lane, then upper's but its top one: the zero-masking form with every lane kept,
      // as GCC 12 warns that the plain form's placeholder is uninitialised (GCC bug 105593).
      const __m512i moved =
          _mm512_maskz_alignr_epi32(static_cast<__mmask16>(allLanes), upper, lower, lanes - 1);
      const unsigned movedGreater = _mm512_cmpgt_epi32_mask(moved, keys);
      if (movedGreater != allLanes) {
        const std::int32_t stop = stopLane(movedGreater, allLanes);
        _mm512_mask_store_epi32(movedTo, lanesFromAvx512(stop + 1), moved);
        return j - (lanes - 1) + stop;
      }
      _mm512_store_si512(movedTo, moved);
      upper = lower;
    }
  }
  // Where the lower load would reach in front of elements[0], a last vector step loads unaligned.
  if (j >= lanes - 1 && !shiftNextSixteenAvx512(elements, j, keys, 0)) {
    return j;
  }
  return shiftGreater(elements, j, key);
}

// insertionSort using the AVX-512 scan, for processors that support it.
[[gnu::target("avx512f")]] void insertionSortAvx512(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    const std::int32_t j = shiftGreaterAvx512(elements, i - 1, key);
    elements[j + 1] = key;
  }
}
// AVX512_EXCL_STOP

// Whether this processor and the operating system can run each vector scan, from glibc's cheap
// record, which GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,-AVX2 trims, or else the compiler's check.
#if defined(CPU_FEATURE_ACTIVE)
bool hasAvx2() { return CPU_FEATURE_ACTIVE(AVX2); }
bool hasAvx512() { return CPU_FEATURE_ACTIVE(AVX512F); }
#else
bool hasAvx2() { return __builtin_cpu_supports("avx2") != 0; }
bool hasAvx512() { return __builtin_cpu_supports("avx512f") != 0; }
#endif
#endif

// insertionSort with the plain scan, for every other processor.
void insertionSortPlain(std::int32_t* elements, std::int32_t count) {
  for (std::int32_t i = 1; i < count; ++i) {
    const std::int32_t key = elements[i];
    const std::int32_t j = shiftGreater(elements, i - 1, key);
    elements[j + 1] = key;
  }
}

using SortFunction = void (*)(std::int32_t* elements, std::int32_t count);

// The widest scan that this processor and the operating system support: AVX-512, AVX2 or plain.
SortFunction sortForThisProcessor() {
#if defined(__x86_64__)
  if (hasAvx512()) {
    return insertionSortAvx512;  // AVX512_EXCL_LINE
  }
  if (hasAvx2()) {
    return insertionSortAvx2;
  }
#endif
  return insertionSortPlain;
}

}  // namespace

// Sorts elements[0, count) in place, ascending and stable; a count below 2 leaves it untouched.
void insertionSort(std::int32_t* elements, std::int32_t count) {
  sortForThisProcessor()(elements, count);
}

// ---------------------------------------------------------------------------
// Numbers in decimal, for the output and for the error line

namespace {
// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)
// The eight ASCII digits of value < 10^8, with leading zeros, the first in the lowest byte. Equals
//   std::uint64_t word = 0;
//   for (int i = 7; i >= 0; --i, value /= 10) word |= std::uint64_t{'0' + value % 10} << 8 * i;
// by SWAR (SIMD within a register), halves, pairs, then digits at once: x * 5243 >> 19 is x / 100
// below 43,699, so for any half, and x * 103 >> 10 is x / 10 below 179, so for any pair.
constexpr std::uint64_t formatEightDigits(std::uint32_t value) {
  std::uint64_t parts = value / 10000 | std::uint64_t{value % 10000} << 32U;
  const std::uint64_t hundreds = (parts * 5243 >> 19U) & 0x0000007f0000007f;
  parts = hundreds | (parts - hundreds * 100) << 16U;
  const std::uint64_t tens = (parts * 103 >> 10U) & 0x000f000f000f000f;
  parts = tens | (parts - tens * 10) << 8U;
  return parts + 0x3030303030303030;
}

// The number of decimal digits of value, below 10^8, 0 counting as one. Equals
//   std::to_string(value).size()  // <string>
// by a binary search over the powers of ten, whose branches predict well on sorted output.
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

// Writes word's eight bytes at out, lowest first, whatever the byte order: one store where that is
// the word's own, as g++ -O2 keeps the loop a byte at a time.
inline void storeEightBytes(char* out, std::uint64_t word) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &word, sizeof word);
  } else {
    for (std::size_t i = 0; i < 8; ++i) {
      out[i] = static_cast<char>(word >> (8 * i));
    }
  }
}

// The two digits of each number below 100, side by side: those of n at 2 * n.
constexpr std::array<char, 200> digitPairs = [] {
  std::array<char, 200> pairs{};
  for (std::size_t number = 0; number < 100; ++number) {
    pairs[2 * number] = static_cast<char>('0' + number / 10);
    pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
  }
  return pairs;
}();
constexpr std::size_t maxNumberLength = std::string_view("-2147483648").size();

// Writes value in decimal at out, which has room for maxNumberLength bytes, all of which it may
// write, and returns the number's end. Equals
//   std::to_chars(out, out + maxNumberLength, value).ptr  // <charconv>
inline char* formatNumber(char* out, std::int32_t value) {
  auto magnitude = static_cast<std::uint32_t>(value);
  if (value < 0) {
    *out++ = '-';
    // -2^31's magnitude fits in a uint32_t but not in an int32_t.
    magnitude = 0U - magnitude;
  }
  constexpr std::uint32_t tenToTheEight = 100000000;
  if (magnitude < tenToTheEight) {
    const int leadingZeros = 8 - digitCount(magnitude);
    storeEightBytes(out, formatEightDigits(magnitude) >> (8 * leadingZeros));
    return out + 8 - leadingZeros;
  }
  // high is at most 21: one digit or two.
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

// ---------------------------------------------------------------------------
// The error line

// A failure's message or line; snprintf into it allocates nothing and cuts what does not fit.
using Message = std::array<char, 256>;

// Writes fail's line into line and returns its length: "insertionSort: ", message, then ": " and
// reason if there is one, and a line end, which a cut never removes.
std::size_t formatErrorLine(Message& line, const char* message, const char* reason) {
  // Room for the line end where snprintf would put its terminating null.
  const int length = std::snprintf(line.data(), line.size(), "insertionSort: %s%s%s", message,
                                   reason != nullptr ? ": " : "", reason != nullptr ? reason : "");
  const std::size_t used = std::min(static_cast<std::size_t>(std::max(length, 0)), line.size() - 1);
  line[used] = '\n';
  return used + 1;
}

// What bytes.remove_prefix(count) leaves, for count <= bytes.size(), without its assertion, which
// in a checked libstdc++ (-D_GLIBCXX_ASSERTIONS) keeps a call into libstdc++.so.
constexpr std::string_view withoutFirst(std::string_view bytes, std::size_t count) {
  return {bytes.data() + count, bytes.size() - count};
}

constexpr const char* cannotRead = "cannot read the input";
constexpr const char* cannotWrite = "cannot write the output";
// For a write that returns 0, which sets no errno; retrying it could loop forever.
constexpr const char* nothingWritten = "nothing was written";

// ---------------------------------------------------------------------------
// The platform layer: the program's only system calls, since the standard library says too little
// about available input, file offsets and write errors. A failure that matters exits through fail.

constexpr int standardInput = 0;
constexpr int standardOutput = 1;
constexpr int standardError = 2;

// Puts standard input in binary mode, where the platform has a text mode.
void prepareStandardInput();
// Waits for input or its end, then reads what is available into buffer; returns 0 only at the end.
std::size_t readAvailable(std::span<char> buffer);
// Whether readAvailable would not block.
bool inputAvailable();
// Steps a regular file's offset back over the last unused bytes read, for the next reader.
void leaveUnusedInput(std::size_t unused);
// Writes all of bytes to standard output.
void writeOutput(std::string_view bytes);
// Closes standard output; some file systems, such as NFS, report a failed write only then.
void closeOutput();
// Asks for huge pages for memory, where the system has them.
void adviseHugePages(void* memory, std::size_t size);
// Writes the error line in one write, so runs sharing standard error never interleave; exits 1.
[[noreturn]] void fail(const char* message, const char* reason = nullptr);

#if defined(INSERTIONSORT_TEST_PLATFORM)  // A test that includes this file defines its own.
#elif defined(_WIN32)
// The Windows handle behind standard input.
HANDLE standardInputHandle() { return reinterpret_cast<HANDLE>(_get_osfhandle(standardInput)); }

void prepareStandardInput() {
  // In text mode \r\n arrives as one byte, so the bytes read would not match the file's offset; \r
  // is white space anyway. A console stays in text mode, where Ctrl-Z ends the input.
  if (_isatty(standardInput) == 0) {
    _setmode(standardInput, _O_BINARY);
  }
}

std::size_t readAvailable(std::span<char> buffer) {
  const int length = _read(standardInput, buffer.data(), static_cast<unsigned>(buffer.size()));
  if (length < 0) {
    fail(cannotRead, std::strerror(errno));
  }
  return static_cast<std::size_t>(length);
}

bool inputAvailable() {
  const HANDLE input = standardInputHandle();
  switch (GetFileType(input)) {
    case FILE_TYPE_DISK:
      return true;
    case FILE_TYPE_PIPE: {
      DWORD waiting = 0;
      return PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr) != 0 && waiting > 0;
    }
    default:
      // A console: more typed text may never come, so do not wait for it.
      return false;
  }
}

void leaveUnusedInput(std::size_t unused) {
  if (GetFileType(standardInputHandle()) == FILE_TYPE_DISK) {
    static_cast<void>(_lseeki64(standardInput, -static_cast<__int64>(unused), SEEK_CUR));
  }
}

// Standard output and error stay in text mode, so that their lines end in \r\n.
void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const int written = _write(standardOutput, bytes.data(), static_cast<unsigned>(bytes.size()));
    if (written > 0) {
      bytes = withoutFirst(bytes, static_cast<std::size_t>(written));
    } else if (written == 0) {
      fail(cannotWrite, nothingWritten);
    } else {
      fail(cannotWrite, std::strerror(errno));
    }
  }
}

void closeOutput() {
  if (_close(standardOutput) != 0) {
    fail(cannotWrite, std::strerror(errno));
  }
}

void adviseHugePages(void* /*memory*/, std::size_t /*size*/) {}

void fail(const char* message, const char* reason) {
  Message line{};
  const std::size_t length = formatErrorLine(line, message, reason);
  // If this write fails there is nowhere left to report it.
  static_cast<void>(_write(standardError, line.data(), static_cast<unsigned>(length)));
  std::exit(1);
}
#else
void prepareStandardInput() {}  // POSIX has no text mode.

std::size_t readAvailable(std::span<char> buffer) {
  for (;;) {
    const ssize_t length = ::read(standardInput, buffer.data(), buffer.size());
    if (length >= 0) {
      return static_cast<std::size_t>(length);
    }
    if (const int reason = errno; reason != EINTR) {  // EINTR: a signal, not an error; read again.
      fail(cannotRead, std::strerror(reason));
    }
  }
}

bool inputAvailable() {
  pollfd input = {standardInput, POLLIN, 0};
  // poll reports the end of the input and errors as ready too; a read would not wait on those.
  return ::poll(&input, 1, 0) > 0;
}

void leaveUnusedInput(std::size_t unused) {
  struct stat status = {};
  if (::fstat(standardInput, &status) == 0 && S_ISREG(status.st_mode)) {
    static_cast<void>(::lseek(standardInput, -static_cast<off_t>(unused), SEEK_CUR));
  }
}

void writeOutput(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(standardOutput, bytes.data(), bytes.size());
    if (written > 0) {
      bytes = withoutFirst(bytes, static_cast<std::size_t>(written));
    } else if (written == 0) {
      fail(cannotWrite, nothingWritten);
    } else if (const int reason = errno; reason != EINTR) {  // EINTR: a signal, not an error.
      fail(cannotWrite, std::strerror(reason));
    }
  }
}

void closeOutput() {
  if (::close(standardOutput) != 0) {
    fail(cannotWrite, std::strerror(errno));
  }
}

// Filling a large array then faults once per huge page rather than per page; a refusal is no error.
void adviseHugePages([[maybe_unused]] void* memory, [[maybe_unused]] std::size_t size) {
#if defined(MADV_HUGEPAGE)
  // x86-64's huge page, and arm64's with 4 KiB pages; a smaller array holds none whole.
  constexpr std::size_t hugePage = std::size_t{2} << 20U;
  if (size < hugePage) {
    return;
  }
  // madvise takes whole pages, found from the address as an integer; partial ones are left out.
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<std::uintptr_t>(memory);  // NOLINT(*-reinterpret-cast)
  const std::uintptr_t first = (start + page - 1) / page * page;
  const std::uintptr_t last = (start + size) / page * page;
  if (first < last) {
    static_cast<void>(
        ::madvise(static_cast<char*>(memory) + (first - start), last - first, MADV_HUGEPAGE));
  }
#endif
}

void fail(const char* message, const char* reason) {
  Message line{};
  const std::size_t length = formatErrorLine(line, message, reason);
  // There is nowhere left to report a failed write; one interrupted by a signal is retried.
  while (::write(standardError, line.data(), length) < 0 && errno == EINTR) {
  }
  std::exit(1);
}
#endif

}  // namespace

// ---------------------------------------------------------------------------
// Reading the integers

// Buffered standard input: the unread bytes [next, end) of buffer, and whether the input has ended,
// after which nothing reads again, so that a terminal is not waited on. External for inputArray.
struct InputBuffer {
  std::span<char> buffer;
  const char* next;
  const char* end;
  bool ended;
};

namespace {
// Larger reads would save system calls but no time (docs/performance.md).
constexpr std::size_t inputBufferSize = std::size_t{64} << 10U;
// Reads what standard input has available into the buffer, waiting only when nothing is; returns
// false at the end of the input. Assumes next == end, as unread bytes are overwritten.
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

// The white space of the classic locale: space, \t, \n, \v, \f and \r. Equals, by a bit mask,
//   character == ' ' || (character >= '\t' && character <= '\r')
constexpr bool isSpace(char character) {
  constexpr std::uint64_t spaces =
      1ULL << ' ' | 1ULL << '\t' | 1ULL << '\n' | 1ULL << '\v' | 1ULL << '\f' | 1ULL << '\r';
  const auto byte = static_cast<unsigned char>(character);
  return byte <= ' ' && (spaces >> byte & 1U) != 0;
}
// std::isdigit without its locale, and without its undefined behaviour for a negative char.
constexpr bool isDigit(char character) { return character >= '0' && character <= '9'; }

// The first byte of [next, end) that is not white space, or end.
inline const char* skipSpace(const char* next, const char* end) {
  while (next != end && isSpace(*next)) {
    ++next;
  }
  return next;
}

// What is being read, for its error message: element *element, from 1, of count, or the count.
struct Subject {
  std::optional<std::int32_t> element;
  std::int32_t count = 0;
};
enum class ReadFailure { inputEnded, notAnInteger, outOfRange };

// Exits with the error line of a failed read of subject; badWord is the word in quotes.
[[noreturn]] void failRead(ReadFailure failure, const Subject& subject, const char* badWord = "") {
  if (failure == ReadFailure::inputEnded && !subject.element) {
    fail("input ended before the number of elements");
  }
  // value_or, as *subject.element's assertion calls into libstdc++.so in a checked libstdc++.
  const std::int32_t element = subject.element.value_or(0);
  Message message{};
  if (failure == ReadFailure::inputEnded) {
    static_cast<void>(std::snprintf(message.data(), message.size(),
                                    "input ended after %" PRId32 " of %" PRId32 " elements",
                                    element - 1, subject.count));
    fail(message.data());
  }
  const char* const problem = failure == ReadFailure::notAnInteger
                                  ? " is not a whole number: "
                                  : " is out of range (-2147483648 to 2147483647)";
  if (subject.element) {
    static_cast<void>(std::snprintf(message.data(), message.size(),
                                    "element %" PRId32 " of %" PRId32 "%s%s", element,
                                    subject.count, problem, badWord));
  } else {
    static_cast<void>(std::snprintf(message.data(), message.size(), "the number of elements%s%s",
                                    problem, badWord));
  }
  fail(message.data());
}

// Writes a bad word's byte at out (room for 4) as the error line shows it and returns the end:
// printable ASCII as itself, " and \ escaped, any other byte as \xNN, sparing the terminal.
char* escapeByte(char* out, char character) {
  const auto byte = static_cast<unsigned char>(character);
  if (byte == '"' || byte == '\\') {
    *out++ = '\\';
  }
  if (byte >= ' ' && byte <= '~') {
    *out++ = character;
    return out;
  }
  constexpr std::string_view hexDigits = "0123456789abcdef";
  *out++ = '\\';
  *out++ = 'x';
  *out++ = hexDigits[byte / 16];
  *out++ = hexDigits[byte % 16];
  return out;
}

// The most characters of a bad word that the error line shows, after escaping.
constexpr std::size_t longestShown = 32;
// A bad word in quotes, cut with "...", and a terminating null.
using QuotedWord = std::array<char, 1 + longestShown + 3 + 1 + 1>;

// The bad word at input.next, after sign, quoted, up to white space or the end of what is available
// without waiting; cut with "..." after the last byte that fits whole in 32 escaped characters.
QuotedWord quoteBadWord(std::string_view sign, InputBuffer& input) {
  QuotedWord quoted{};
  char* out = quoted.data();
  *out++ = '"';
  char* const start = out;
  out = std::copy(sign.begin(), sign.end(), out);
  while ((input.next != input.end || (inputAvailable() && refill(input))) &&
         !isSpace(*input.next)) {
    std::array<char, 4> escaped{};
    char* const escapedEnd = escapeByte(escaped.data(), *input.next);
    if (static_cast<std::size_t>((out - start) + (escapedEnd - escaped.data())) > longestShown) {
      out = std::copy_n("...", 3, out);
      break;
    }
    out = std::copy(escaped.data(), escapedEnd, out);
    ++input.next;
  }
  *out++ = '"';
  *out = '\0';
  return quoted;
}

// Sets value to magnitude with its sign and returns true if that fits in 32 bits; else returns
// false and leaves value alone.
constexpr bool applySign(bool negative, std::int64_t magnitude, std::int32_t& value) {
  using limits = std::numeric_limits<std::int32_t>;
  const std::int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue < limits::min() || signedValue > limits::max()) {
    return false;
  }
  value = static_cast<std::int32_t>(signedValue);
  return true;
}

// Reads the next integer as `std::cin >> value` reads an int in the classic locale, across reads if
// need be; exits through failRead once the input surely ends first or holds no 32-bit integer.
std::int32_t readInteger(InputBuffer& input, const Subject& subject) {
  while ((input.next = skipSpace(input.next, input.end)) == input.end) {
    if (!refill(input)) {
      failRead(ReadFailure::inputEnded, subject);
    }
  }
  const bool negative = *input.next == '-';
  const bool hasSign = negative || *input.next == '+';
  input.next += hasSign ? 1 : 0;
  constexpr std::int64_t radix = 10;
  std::int64_t magnitude = 0;
  std::int32_t value = 0;
  bool sawDigit = false;
  do {
    for (; input.next != input.end && isDigit(*input.next); ++input.next) {
      magnitude = magnitude * radix + (*input.next - '0');
      // More digits only make the magnitude larger, so fail now rather than wait for them.
      if (!applySign(negative, magnitude, value)) {
        failRead(ReadFailure::outOfRange, subject);
      }
      sawDigit = true;
    }
  } while (input.next == input.end && refill(input));
  if (!sawDigit) {
    // The sign as a string literal: a refill may have overwritten its byte.
    const std::string_view sign = !hasSign ? "" : negative ? "-" : "+";
    failRead(ReadFailure::notAnInteger, subject, quoteBadWord(sign, input).data());
  }
  return value;
}

// NOLINTBEGIN(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)
constexpr std::uint64_t everyByte = 0x0101010101010101;

// The eight bytes at text, each XORed with '0', which maps digits to their values, as one word, the
// first lowest whatever the byte order. Equals, from word = 0,
//   for (int i = 0; i < 8; ++i) word |= std::uint64_t{std::uint8_t(text[i] ^ '0')} << 8 * i;
inline std::uint64_t loadDigitWord(const char* text) {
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

// Marks the first non-digit byte of a loadDigitWord word, perhaps later ones too, in its high
// nibble: 0 if all eight are digits, else countr_zero(flags) / 8 is the i of
//   int i = 0; while ((word >> 8 * i & 0xff) <= 9) ++i;
// A digit plus 6 stays below 16, with no carry out; the first non-digit, at least 10 with no carry
// in, plus 6 reaches 16, and where that wraps past 255 the byte, kept by the OR, is at least 16.
constexpr std::uint64_t nonDigitFlags(std::uint64_t word) {
  return ((word + everyByte * 6) | word) & everyByte * 0xf0;
}

// The value of eight decimal digits, a byte each, most significant first. Equals, from value = 0,
//   for (int i = 0; i < 8; ++i) value = value * 10 + (digits >> 8 * i & 0xff);
// by SWAR: one multiplication gives each pair of digits its value, two weight and sum the pairs.
constexpr std::int64_t parseEightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8U);
  digits = ((digits & 0x000000ff000000ff) * (100 + (1000000ULL << 32U)) +
            ((digits >> 16U) & 0x000000ff000000ff) * (1 + (10000ULL << 32U))) >>
           32U;
  return static_cast<std::int64_t>(digits);
}

// If digits starts with 1 to 15 digits that, signed by negative, make a 32-bit integer, sets value,
// moves next past them and returns true; else returns false and changes nothing. Assumes 16
// readable bytes at digits. Equals readInteger's digit loop for the numbers it takes.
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
    // The zero bytes shifted in are leading zeros, and the digits land in parseEightDigits' places.
    magnitude = parseEightDigits(first << (8 * (8 - length)));
    digitsEnd = digits + length;
  } else {
    std::uint64_t second = loadDigitWord(digits + 8);
    std::uint64_t secondFlags = nonDigitFlags(second);
    if (secondFlags == 0) {
      return false;
    }
    magnitude = parseEightDigits(first);
    // A byte at a time, each a predicted branch: the next number's start waits on no arithmetic.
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

// How many bytes readIntegerFast may read from its start: a sign and 16 digits.
constexpr std::ptrdiff_t fastPathLookahead = 17;
// readInteger's fast path, equal to it where it returns true: if next starts with a sign or none
// and 1 to 15 digits making a 32-bit integer, sets value, moves next past them and returns true;
// else changes nothing. Assumes next is not at white space, with fastPathLookahead bytes readable.
[[gnu::always_inline]] inline bool readIntegerFast(const char*& next, std::int32_t& value) {
  // One call per sign: a predicted branch keeps the sign's load off the next number's path.
  if (*next == '-') {
    return readDigitsFast(next + 1, true, next, value);
  }
  if (*next == '+') {
    return readDigitsFast(next + 1, false, next, value);
  }
  return readDigitsFast(next, false, next, value);
}
// NOLINTEND(readability-magic-numbers,cppcoreguidelines-avoid-magic-numbers)
}  // namespace

// Fills elements[0, count) with the next count integers, read as readInteger does, or fails.
void inputArray(std::int32_t* elements, std::int32_t count, InputBuffer& input) {
  for (std::int32_t k = 0; k < count; ++k) {
    input.next = skipSpace(input.next, input.end);
    if (input.end - input.next >= fastPathLookahead && readIntegerFast(input.next, elements[k])) {
      continue;
    }
    elements[k] = readInteger(input, {.element = k + 1, .count = count});
  }
}

// ---------------------------------------------------------------------------
// Writing the integers

namespace {
// The width of the longest number that formatNumber writes, with its space.
constexpr std::size_t maxNumberWidth = maxNumberLength + 1;
// 64 KiB of the longest numbers, no byte spare, so that AddressSanitizer sees a write past the end.
constexpr std::size_t outputBufferSize = (std::size_t{64} << 10U) / maxNumberWidth * maxNumberWidth;

// Writes elements[0, count) to standard output, each followed by a space, through buffer, which
// holds at least maxNumberWidth bytes, in writes of buffer.size() / maxNumberWidth numbers.
void printArray(const std::int32_t* elements, std::int32_t count, std::span<char> buffer) {
  // Counting numbers, not bytes, saves checking the room left for each.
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
// Memory

// The uninitialised array for count numbers, so that a huge count with short input touches only the
// pages written; null for a count below 1. Exits through fail when memory is short.
std::int32_t* allocateElements(std::int32_t count) {
  if (count < 1) {
    return nullptr;
  }
  // Where size_t is 32 bits, the byte size of a large count would overflow.
  constexpr auto largestCount = std::numeric_limits<std::size_t>::max() / sizeof(std::int32_t);
  const auto length = static_cast<std::size_t>(count);
  auto* const elements =
      length <= largestCount
          ? static_cast<std::int32_t*>(std::malloc(sizeof(std::int32_t) * length))
          : nullptr;
  if (elements == nullptr) {
    Message message{};
    static_cast<void>(std::snprintf(message.data(), message.size(),
                                    "not enough memory for %" PRId32 " elements", count));
    fail(message.data());
  }
  adviseHugePages(elements, sizeof(std::int32_t) * length);
  return elements;
}

}  // namespace

#if !defined(INSERTIONSORT_TEST_PLATFORM)
// Runs the dialogue once: exits 0, or 1 through fail with one line on standard error.
int main() {
  prepareStandardInput();
  // Static: no allocation, no large stack; the kernel maps them as zero pages on first use.
  static std::array<char, inputBufferSize> inputStorage;
  static std::array<char, outputBufferSize> outputStorage;
  InputBuffer input = {inputStorage, inputStorage.data(), inputStorage.data(), false};
  // Each line is written before the next read, so the user sees it before the program waits.
  writeOutput("Enter the number of element: ");
  const std::int32_t count = readInteger(input, {.element = std::nullopt});
  std::int32_t* const elements = allocateElements(count);
  writeOutput("Input the elements of array\n");
  inputArray(elements, count, input);
  insertionSort(elements, count);
  writeOutput("printing the sorted array\n");
  printArray(elements, count, outputStorage);
  std::free(elements);
  // The offset goes back before the output ends, which a caller may take for the end of the run.
  leaveUnusedInput(static_cast<std::size_t>(input.end - input.next));
  closeOutput();
  return 0;
}

#endif
