// SPDX-License-Identifier: MIT
// The floor under the sort's time: the shifts insertionSort makes on an input,
// made instead by the C library's memmove, one call for each pass.
//
//   shiftFloor <input
//
// Reads the program's input, the count and then the numbers, finds where each
// pass of the insertion sort puts its key, and then times, best of five, the
// same passes with the elements before the key moved by one memmove each. It
// prints the number of shifts, that time and the time per shift.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

int main() {
  std::int32_t count = 0;
  std::cin >> count;
  std::vector<std::int32_t> numbers(static_cast<std::size_t>(std::max(count, 0)));
  for (std::int32_t& number : numbers) {
    std::cin >> number;
  }
  // Where each pass puts its key, from the textbook sort.
  std::vector<std::int32_t> sorted = numbers;
  std::vector<std::int32_t> landing(numbers.size());
  std::int64_t shifts = 0;
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    const std::int32_t key = sorted[i];
    std::size_t j = i;
    for (; j > 0 && sorted[j - 1] > key; --j) {
      sorted[j] = sorted[j - 1];
    }
    sorted[j] = key;
    landing[i] = static_cast<std::int32_t>(j);
    shifts += static_cast<std::int64_t>(i - j);
  }
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    std::vector<std::int32_t> elements = numbers;
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 1; i < elements.size(); ++i) {
      const std::int32_t key = elements[i];
      const auto j = static_cast<std::size_t>(landing[i]);
      std::memmove(&elements[j + 1], &elements[j], (i - j) * sizeof(std::int32_t));
      elements[j] = key;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (elements != sorted) {
      std::fprintf(stderr, "shiftFloor: the replay did not sort the numbers\n");
      return 1;
    }
    best = round == 0 ? took.count() : std::min(best, took.count());
  }
  std::printf("%lld shifts by memmove in %.1f ms, %.3f ns a shift\n",
              static_cast<long long>(shifts), best * 1e3,
              shifts > 0 ? best * 1e9 / static_cast<double>(shifts) : 0.0);
  return 0;
}
