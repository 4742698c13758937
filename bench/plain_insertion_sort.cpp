// SPDX-License-Identifier: MIT
// The textbook straight insertion sort with the textbook stream input and
// output: the yardstick the benchmark holds the program's own sort against.

#include <cstddef>
#include <iostream>
#include <vector>

int main() {
  std::ios::sync_with_stdio(false);
  int count = 0;
  std::cin >> count;
  std::vector<int> numbers(static_cast<std::size_t>(count > 0 ? count : 0));
  for (int& number : numbers) {
    std::cin >> number;
  }
  int* const a = numbers.data();
  for (int i = 1; i < count; ++i) {
    const int key = a[i];
    int j = i - 1;
    while (j >= 0 && a[j] > key) {
      a[j + 1] = a[j];
      --j;
    }
    a[j + 1] = key;
  }
  for (const int number : numbers) {
    std::cout << number << ' ';
  }
}
