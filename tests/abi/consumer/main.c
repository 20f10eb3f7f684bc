/* main.c - a plain C program built against the installed library's package files. */
#include <stdio.h>
#include <zuved_oza.h>

int main(void) {
  ZuvedRoutine table[ZUVED_ENTRY_COUNT] = {0};
  VwGetRtns(table, ZUVED_ENTRY_COUNT);
  printf("%s\n", VwDezId[0].filterName);
  return table[ZUVED_ENTRY_STREAM_OPEN] == 0;
}
