/*
 * The fixture's environment.
 *
 * Run unattended:
 *
 *     TOVIK_ONE=in.txt ./program
 *
 *   TOVIK_ONE=FILE   the first variable, whose text goes on
 *                    to a second line
 *   TOVIK_TWO=N      the second
 */
