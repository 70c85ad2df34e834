// The statements' text and the parser of one line (script_format.h).
#include "script_format.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace {

const Statement* statement_of_kind(int32_t kind) {
    for (const Statement& s : kStatements)
        if (s.kind == kind) return &s;
    return nullptr;
}

const Statement* statement_of_letter(char letter) {
    for (const Statement& s : kStatements)
        if (s.letter == letter) return &s;
    return nullptr;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Finds the next run of digits (and of '-', for signed numbers) from *pos on and
// converts it: an optional leading minus, then the digits up to the first other
// character, saturated to the 32-bit range. Leaves *pos after the whole run.
bool next_number(std::string_view line, size_t* pos, bool signed_numbers, int32_t* value) {
    auto in_run = [signed_numbers](char c) { return is_digit(c) || (signed_numbers && c == '-'); };
    size_t i = *pos;
    while (i < line.size() && !in_run(line[i])) ++i;
    if (i >= line.size()) return false;
    size_t end = i;
    while (end < line.size() && in_run(line[end])) ++end;
    bool negative = line[i] == '-';
    int64_t magnitude = 0;
    for (size_t d = i + (negative ? 1 : 0); d < end && is_digit(line[d]); ++d) {
        magnitude = magnitude * 10 + (line[d] - '0');
        if (magnitude > int64_t(INT32_MAX) + 1) magnitude = int64_t(INT32_MAX) + 1;
    }
    int64_t v = negative ? -magnitude : magnitude;
    *value = int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    *pos = end;
    return true;
}

void append(StatementText& t, std::string_view s) {
    std::memcpy(t.text + t.size, s.data(), s.size());
    t.size += s.size();
}

void append(StatementText& t, int32_t n) {
    t.size = size_t(std::to_chars(t.text + t.size, t.text + sizeof t.text, n).ptr - t.text);
}

}  // namespace

StatementText script_statement_text(const PendingEvent& event, int32_t periodic_count) {
    StatementText t;
    const Statement* s = statement_of_kind(event.kind);
    if (!s) return t;
    int32_t first = event.kind == GX_EVENT_MOUSE ? event.x
                    : event.kind == GX_EVENT_KEY ? int32_t(event.key)
                                                 : periodic_count;
    append(t, s->head);
    append(t, first);
    if (s->numbers == 2) {
        append(t, s->between);
        append(t, event.y);
    }
    append(t, s->tail);
    append(t, kLineEnd);
    return t;
}

ParsedLine script_parse_line(std::string_view line) {
    ParsedLine p;
    if (line.size() <= kKindIndex) return p;
    const Statement* s = statement_of_letter(line[kKindIndex]);
    if (!s) return p;
    int32_t numbers[2] = {};
    size_t pos = kKindIndex;
    for (int i = 0; i < s->numbers; ++i)
        if (!next_number(line, &pos, s->signed_numbers, &numbers[i])) return p;
    p.usable = true;
    p.event.kind = s->kind;
    switch (s->kind) {
        case GX_EVENT_MOUSE:
            p.event.x = numbers[0];
            p.event.y = numbers[1];
            break;
        case GX_EVENT_KEY:
            p.event.key = int8_t(uint8_t(uint32_t(numbers[0]) & 0xFF));
            break;
        default:  // periodic: a run of digits, so at least 0
            p.periodic_count = numbers[0];
            break;
    }
    return p;
}
