// The script file's statements: one table that the writer formats and the reader
// parses, so that what is written is what is read back.
//
//   TOVIK_MOUSE(x, y);     one click at library coordinates
//   TOVIK_KBD(k);          one character, as a signed 8-bit number
//   TOVIK_PERIODIC(n);     n periodic events in a row
//
// Each statement is written on a line of its own, ending in a carriage return and
// a line feed. The reader does not check a statement's text: a line's kind is the
// letter at kKindIndex, right after the prefix every statement shares, and its
// numbers are found by scanning for runs of digits (and '-', where the statement
// has signed numbers). Nothing here touches the library's state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library_state.h"

constexpr std::string_view kStatementPrefix = "TOVIK_";
constexpr size_t kKindIndex = kStatementPrefix.size();  // where the reader finds the kind letter
constexpr std::string_view kLineEnd = "\r\n";

struct Statement {
    int32_t kind;              // the event it stands for
    std::string_view head;     // the text before the first number
    std::string_view between;  // between the two numbers (only with two)
    std::string_view tail;     // after the last number, before the line end
    char letter;               // the letter at kKindIndex that the reader goes by
    int numbers;               // 1 or 2
    bool signed_numbers;       // a '-' belongs to a number's run (a count has none)
};

inline constexpr Statement kStatements[] = {
    {GX_EVENT_MOUSE, "TOVIK_MOUSE(", ", ", ");", 'M', 2, true},
    {GX_EVENT_KEY, "TOVIK_KBD(", "", ");", 'K', 1, true},
    {GX_EVENT_PERIODIC, "TOVIK_PERIODIC(", "", ");", 'P', 1, false},
};

// The writer's text and the reader's letter are the same character: every
// statement begins with the shared prefix, its letter follows it, and no two
// statements share a letter or a kind.
constexpr bool statements_agree() {
    for (const Statement& s : kStatements) {
        if (!s.head.starts_with(kStatementPrefix) || s.head.size() <= kKindIndex ||
            s.head[kKindIndex] != s.letter || s.numbers < 1 || s.numbers > 2 ||
            (s.numbers == 1 && !s.between.empty()))
            return false;
        for (const Statement& t : kStatements)
            if (&s != &t && (s.letter == t.letter || s.kind == t.kind)) return false;
    }
    return true;
}
static_assert(statements_agree(), "each statement's own letter must follow the shared prefix");

// One statement's text with its line end; empty for a kind without a statement
// (a quit). Long enough for two numbers of the 32-bit range.
struct StatementText {
    char text[64];
    size_t size = 0;
    std::string_view view() const { return {text, size}; }
};

// The statement of a delivered event: a click's x and y, a character's key as a
// signed 8-bit number, or for a periodic event the count of the run.
StatementText script_statement_text(const PendingEvent& event, int32_t periodic_count);

// What one line of a script stands for.
struct ParsedLine {
    bool usable = false;  // false: the line ends the playback
    // Its kind and that kind's own fields (a click: x and y; a character: key);
    // the other fields are 0.
    PendingEvent event;
    int32_t periodic_count = 0;  // a periodic statement's n (at least 0)
};

// Parses one line, given without its line end. Looks at nothing beyond the line;
// numbers saturate to the 32-bit range, and a key is a number's low 8 bits.
ParsedLine script_parse_line(std::string_view line);
