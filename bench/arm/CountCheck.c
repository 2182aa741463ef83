/* The instruction counter's own check, cross-built for armel: runs a loop of exactly two
 * instructions per turn (subtract and branch) the number of times its argument says.
 * Two runs whose arguments have the same number of digits differ only in the loop, so
 * their counts must differ by exactly twice the difference of the arguments. */
#include <stdlib.h>

int main(int argc, char** argv) {
  unsigned turns = argc > 1 ? (unsigned)strtoul(argv[1], NULL, 10) : 0;
  if (turns == 0) return 0;
  __asm__ volatile(
      "1: subs %0, %0, #1\n"
      "   bne 1b\n"
      : "+r"(turns)
      :
      : "cc");
  return 0;
}
