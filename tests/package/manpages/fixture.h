/*
 * FIXTURE: a header in the form the manual pages are made from.
 *
 * An overview line with a backslash \n and a line that begins with a dot:
 * .TH is text here, not a request.
 */
// A declaration on two lines, as the reader must take it:
// clang-format off
#ifndef FIXTURE_H
#define FIXTURE_H

/* ------------------------------------------------------------------------- */
/* Pairs                                                                      */
/* ------------------------------------------------------------------------- */

/* A note on every call of the section. */

/* Opens a pair; fx_close_pair closes it. Returns 1. */
int fx_open_pair(int a,
                 int b);
int fx_close_pair(void);

#define FX_MODE_A 1 /* the first mode */
#define FX_MODE_B 2 /* the second mode */

/* Formats a line, printf-like. Returns the length. */
int fx_format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

#endif  // FIXTURE_H
// clang-format on
