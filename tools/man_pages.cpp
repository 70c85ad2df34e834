// The headers' comments as manual pages: the reader of the header's form (man_pages.h)
// and the roff writer.
#include "man_pages.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>

namespace man {
namespace {

// Strips spaces and tabs from both ends, plus a trailing '\r'; a line of only blanks gives an
// empty string.
std::string trim(std::string_view s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// Appends WORDS to S, a space between them.
void append(std::string& s, std::string_view words, std::string_view separator = " ") {
    if (!s.empty()) s += separator;
    s += words;
}

// Counts leading spaces only. A line of nothing but spaces gives its whole length, so an empty
// line gives 0.
size_t indent_of(const std::string& s) {
    size_t n = s.find_first_not_of(' ');
    return n == std::string::npos ? s.size() : n;
}

std::vector<std::string> split_lines(std::string_view source) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in{std::string(source)};
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// A preformatted run as a list of terms, when every line is "TERM  text" or a
// continuation indented to its entry's text; else empty.
std::vector<std::pair<std::string, std::string>> as_terms(const std::vector<std::string>& lines) {
    // A term, at least two spaces, then text: for "PATH  the path" the term is PATH and the text
    // starts at column 6.
    static const std::regex entry(R"(^(\S+)( {2,})(\S.*)$)");
    std::vector<std::pair<std::string, std::string>> terms;
    size_t text_column = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        if (std::regex_match(line, m, entry)) {
            terms.emplace_back(m[1].str(), m[3].str());
            text_column = m[1].length() + m[2].length();
        } else if (!terms.empty() && indent_of(line) == text_column && line.size() > text_column) {
            append(terms.back().second, std::string_view(line).substr(text_column));
        } else {
            // Any other line means the run is not a term list, so it stays preformatted.
            return {};
        }
    }
    // A single entry is kept as preformatted text, not as a list.
    if (terms.size() < 2) return {};
    return terms;
}

// Splits a paragraph's lines into blocks: consecutive unindented lines are prose, consecutive
// indented ones are preformatted. An indented run inside prose therefore yields three blocks.
Paragraph make_paragraph(const std::vector<std::string>& lines) {
    Paragraph paragraph;
    for (const std::string& line : lines) {
        const bool pre = indent_of(line) > 0;
        const Block::Kind kind = pre ? Block::Kind::preformatted : Block::Kind::prose;
        if (paragraph.empty() || paragraph.back().kind != kind)
            paragraph.push_back(Block{kind, {}, {}});
        paragraph.back().lines.push_back(line);
    }
    for (Block& block : paragraph) {
        if (block.kind != Block::Kind::preformatted) continue;
        // The block's smallest indent is removed from each of its lines, so lines indented 4 and 8
        // become 0 and 4. This keeps the relative layout and lets as_terms see entries at column
        // 0.
        size_t margin = std::string::npos;
        for (const std::string& l : block.lines) margin = std::min(margin, indent_of(l));
        for (std::string& l : block.lines) l.erase(0, margin);
        block.terms = as_terms(block.lines);
        if (!block.terms.empty()) {
            // A block read as terms keeps only its pairs, which write_text prints as a tagged
            // list.
            block.kind = Block::Kind::terms;
            block.lines.clear();
        }
    }
    return paragraph;
}

// The prose of a text as sentences, and the text without those that begin with
// "Returns" (each such paragraph of one prose block is taken apart into sentences).
void take_returns(const Text& text, Text& rest, std::vector<std::string>& returns) {
    // A sentence ends at a period followed by whitespace or by the end of the text, and takes the
    // whitespace after it; empty matches are skipped below.
    static const std::regex sentence(R"([^.]*(\.(?=\s|$)|$)\s*)");
    for (const Paragraph& paragraph : text) {
        // Paragraphs with several blocks or a non-prose block pass through untouched, so "Returns"
        // sentences are only taken from plain prose paragraphs.
        if (paragraph.size() != 1 || paragraph[0].kind != Block::Kind::prose) {
            rest.push_back(paragraph);
            continue;
        }
        std::string joined;
        for (const std::string& l : paragraph[0].lines) append(joined, trim(l));
        std::string kept;
        for (std::sregex_iterator it(joined.begin(), joined.end(), sentence), end; it != end;
             ++it) {
            std::string s = trim(it->str());
            if (s.empty()) continue;
            if (s.starts_with("Returns ")) {
                returns.push_back(s);
            } else {
                append(kept, s);
            }
        }
        // The remaining sentences become one prose line. A paragraph made only of "Returns"
        // sentences disappears.
        if (!kept.empty()) rest.push_back(Paragraph{Block{Block::Kind::prose, {kept}, {}}});
    }
}

// The first sentence or clause of a text's first prose, as a NAME line's summary.
std::string summary_of(const Text& text) {
    // Uses only the first prose block in the text. It ends at the first ';', or at a period
    // followed by a space or the end: "Opens a window; blocks." gives "opens a window".
    for (const Paragraph& paragraph : text) {
        for (const Block& block : paragraph) {
            if (block.kind != Block::Kind::prose) continue;
            std::string joined;
            for (const std::string& l : block.lines) append(joined, trim(l));
            size_t end = joined.size();
            for (size_t i = 0; i < joined.size(); ++i) {
                if (joined[i] == ';' ||
                    (joined[i] == '.' && (i + 1 == joined.size() || joined[i + 1] == ' '))) {
                    end = i;
                    break;
                }
            }
            std::string s = joined.substr(0, end);
            // The first letter is lowered only when the second is lowercase, so a leading "OK" or
            // "X11" keeps its case.
            if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) &&
                std::islower(static_cast<unsigned char>(s[1]))) {
                s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
            }
            return s;
        }
    }
    return "";
}

bool is_banner(const std::string& line) {
    static const std::regex banner(R"(^/\* -{5,} \*/$)");
    return std::regex_match(trim(line), banner);
}

// ---- The header ------------------------------------------------------------------

struct Reader {
    // Holds the header's lines and the index of the line being read; each parse function advances
    // at past what it consumes.
    std::vector<std::string> lines;
    size_t at = 0;

    bool done() const { return at >= lines.size(); }
    const std::string& line() const { return lines[at]; }

    // The comment that starts here, its lines up to the one with "*/".
    std::vector<std::string> comment() {
        std::vector<std::string> out;
        while (!done()) {
            out.push_back(lines[at]);
            // at moves past the closing line, so the caller continues after the comment. An
            // unclosed comment takes every remaining line.
            if (lines[at++].find("*/") != std::string::npos) break;
        }
        return out;
    }
    bool next_is_blank() const { return done() || trim(lines[at]).empty(); }
};

Constant parse_define(const std::string& line) {
    static const std::regex define(R"(^#define\s+(\w+)\s+(.*?)\s*(/\*\s*(.*?)\s*\*/)?\s*$)");
    std::smatch m;
    // A define the regex rejects gives an empty name, which parse_header skips.
    if (!std::regex_match(line, m, define)) return {};
    return Constant{m[1].str(), m[2].str(), m[4].str()};
}

// An enum from its first line on: its constants (with their values, counted on from
// the last one given) and its typedef name.
void parse_enum(Reader& r, Item& item) {
    static const std::regex entry(
        R"(^\s*(\w+)\s*(=\s*([^,/]*?))?\s*,?\s*(/\*\s*(.*?)\s*\*/)?\s*$)");
    static const std::regex close(R"(^\s*\}\s*(\w*)\s*;)");
    // The value for an entry without "=": one past the entry before, starting at 0.
    long next = 0;
    for (++r.at; !r.done(); ++r.at) {
        std::smatch m;
        const std::string& line = r.line();
        if (std::regex_search(line, m, close)) {
            item.type_name = m[1].str();
            ++r.at;
            return;
        }
        // Lines that are neither entries nor the closing brace, such as comment lines, are
        // skipped.
        if (!std::regex_match(line, m, entry)) continue;
        // "A," "B = 5," "C," give "0", "5" and "6". A given value that is not a number, such as "X
        // | Y", is kept as written, and counting goes on as if it were one past the entry before.
        std::string value = m[3].matched ? trim(m[3].str()) : std::to_string(next);
        try {
            next = std::stol(value) + 1;
        } catch (...) {
            ++next;
        }
        item.constants.push_back(Constant{m[1].str(), value, m[5].str()});
    }
}

// A call's declaration from its first line to the ';', without preprocessor lines and
// attributes, as one line.
Call parse_call(Reader& r) {
    static const std::regex name(R"((\w+)\s*\()");
    std::string declaration;
    for (; !r.done(); ++r.at) {
        std::string line = trim(r.line());
        // Preprocessor and "__attribute__" lines inside the declaration are left out of its text.
        if (line.starts_with("#")) continue;
        if (line.starts_with("__attribute__")) line.clear();
        // A lone ";" line is joined without a space, so "int f(void)" followed by ";" gives "int
        // f(void);".
        if (!line.empty()) append(declaration, line, line == ";" ? "" : " ");
        // The ';' is looked for in the raw line, so an attribute line ending in ';' still ends the
        // declaration.
        if (r.line().find(';') != std::string::npos) {
            ++r.at;
            break;
        }
    }
    std::smatch m;
    // The name is the first word directly before a '('; without one, the name is empty.
    std::regex_search(declaration, m, name);
    return Call{m[1].str(), declaration};
}

}  // namespace

Text parse_comment(const std::vector<std::string>& lines) {
    std::vector<std::string> body;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        size_t end = line.find("*/");
        if (end != std::string::npos) line.erase(end);
        size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) {
            line.clear();
        } else if (i == 0 && line.compare(start, 2, "/*") == 0) {
            line.erase(0, start + 2);
        } else if (line[start] == '*') {
            line.erase(0, start + 1);
        }
        // Only one space is removed, so text indented further keeps its indent and becomes
        // preformatted in make_paragraph.
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (i == 0 && line.empty()) continue;  // "/*" alone
        body.push_back(line);
    }
    while (!body.empty() && body.back().empty()) body.pop_back();

    Text text;
    std::vector<std::string> paragraph;
    for (const std::string& line : body) {
        if (line.empty()) {
            if (!paragraph.empty()) text.push_back(make_paragraph(paragraph));
            paragraph.clear();
        } else {
            paragraph.push_back(line);
        }
    }
    if (!paragraph.empty()) text.push_back(make_paragraph(paragraph));
    return text;
}

// Reads the header in one pass. Its first comment is the overview, and each banner starts a
// section. Inside sections, comments and declarations are gathered into items; declarations before
// the first section are ignored.
Header parse_header(std::string_view source) {
    Header header;
    Reader r{split_lines(source)};
    while (!r.done() && trim(r.line()).empty()) ++r.at;
    if (!r.done() && trim(r.line()).starts_with("/*")) {
        header.overview = parse_comment(r.comment());
        if (!header.overview.empty() && !header.overview[0].empty()) {
            std::vector<std::string>& first = header.overview[0][0].lines;
            // A first line such as "tovik: A library." gives the name "tovik", lowercased, and the
            // summary without its final period. That line is then removed, and so is the whole
            // first paragraph when its first block held nothing else.
            static const std::regex title(R"(^(\S+): (.*?)\.?$)");
            std::smatch m;
            if (!first.empty() && std::regex_match(first[0], m, title)) {
                header.name = m[1].str();
                std::transform(header.name.begin(), header.name.end(), header.name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                header.summary = m[2].str();
                first.erase(first.begin());
                if (first.empty()) header.overview.erase(header.overview.begin());
            }
        }
    }

    Section* section = nullptr;
    Text pending;          // the comment above the declarations that follow
    Item* open = nullptr;  // the item that declarations directly below join
    while (!r.done()) {
        const std::string line = trim(r.line());
        // A section title takes three lines: a banner, a comment holding the title, and another
        // banner.
        if (is_banner(line) && r.at + 2 < r.lines.size() && is_banner(r.lines[r.at + 2])) {
            header.sections.push_back(
                Section{trim(parse_comment({r.lines[r.at + 1]}).at(0).at(0).lines.at(0)), {}});
            section = &header.sections.back();
            r.at += 3;
            open = nullptr;
            pending.clear();
            continue;
        }
        if (line.empty()) {
            // A blank line ends the group, so the next define or call starts a new item; a pending
            // comment is kept.
            open = nullptr;
            ++r.at;
            continue;
        }
        if (line.starts_with("/*")) {
            Text text = parse_comment(r.comment());
            // A comment followed by a blank line describes the whole section and becomes a note.
            // One followed directly by declarations is held as their text.
            if (section && r.next_is_blank()) {
                section->items.push_back(Item{Item::Kind::note, text, {}, {}, {}});
                open = nullptr;
            } else {
                pending = text;
                open = nullptr;
            }
            continue;
        }
        if (!section) {
            ++r.at;
            continue;
        }
        const bool define = line.starts_with("#define ");
        const bool enumeration = line.starts_with("enum") || line.starts_with("typedef enum");
        // A call is a line holding '(' that is not a define, an enum, a preprocessor line, a
        // closing brace or an extern declaration.
        const bool call = !define && !enumeration && line[0] != '#' && line[0] != '}' &&
                          !line.starts_with("extern") && line.find('(') != std::string::npos;
        if (define) {
            Constant c = parse_define(line);
            ++r.at;
            if (c.name.empty() || c.name.back() == '_') continue;
            // Consecutive defines join one constants item. The pending comment goes to that item
            // and is then cleared.
            if (!open || open->kind != Item::Kind::constants) {
                section->items.push_back(Item{Item::Kind::constants, pending, {}, {}, {}});
                pending.clear();
                open = &section->items.back();
            }
            open->constants.push_back(c);
        } else if (enumeration) {
            // Each enum is an item of its own, even when it directly follows defines.
            section->items.push_back(Item{Item::Kind::constants, pending, {}, {}, {}});
            pending.clear();
            open = &section->items.back();
            parse_enum(r, *open);
        } else if (call) {
            Call c = parse_call(r);
            // Consecutive calls with no blank line between them share one item and its comment.
            if (!open || open->kind != Item::Kind::calls) {
                section->items.push_back(Item{Item::Kind::calls, pending, {}, {}, {}});
                pending.clear();
                open = &section->items.back();
            }
            open->calls.push_back(c);
        } else {
            ++r.at;
        }
    }
    return header;
}

// Takes the first comment of the headless header and keeps its paragraphs from the first one that
// mentions "TOVIK_" or holds a term list. Without such a paragraph, the environment text is empty.
Text environment_text(std::string_view headless_source) {
    Reader r{split_lines(headless_source)};
    while (!r.done() && trim(r.line()).empty()) ++r.at;
    if (r.done() || !trim(r.line()).starts_with("/*")) return {};
    Text text = parse_comment(r.comment());
    auto mentions = [](const Paragraph& p) {
        for (const Block& b : p) {
            for (const std::string& l : b.lines)
                if (l.find("TOVIK_") != std::string::npos) return true;
            if (!b.terms.empty()) return true;
        }
        return false;
    };
    size_t first = 0;
    while (first < text.size() && !mentions(text[first])) ++first;
    if (first == text.size()) return {};
    // The prose that introduces an example or a list ("...:") belongs with it.
    if (first > 0 && text[first][0].kind != Block::Kind::prose) {
        const Paragraph& before = text[first - 1];
        if (before.back().kind == Block::Kind::prose && !before.back().lines.empty() &&
            before.back().lines.back().back() == ':')
            --first;
    }
    return Text(text.begin() + static_cast<long>(first), text.end());
}

// ---- roff ----------------------------------------------------------------------

std::string roff_escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A backslash is written as "\e", which roff prints as a backslash, and '-' as "\-", which
        // roff prints as a minus rather than a hyphen.
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    // A line starting with a period or an apostrophe would be read as a roff request; the
    // zero-width "\&" makes it text.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

namespace {

// Each paragraph opens with ".PP". Prose lines are trimmed, since leading space forces a break in
// roff. Preformatted blocks go between ".nf" and ".fi", indented 4, so their lines and spacing
// stay as written.
void write_text(std::ostream& out, const Text& text) {
    for (const Paragraph& paragraph : text) {
        out << ".PP\n";
        for (const Block& block : paragraph) {
            switch (block.kind) {
                case Block::Kind::prose:
                    for (const std::string& l : block.lines) out << roff_escape(trim(l)) << "\n";
                    break;
                case Block::Kind::preformatted:
                    out << ".RS 4\n.nf\n";
                    for (const std::string& l : block.lines) out << roff_escape(l) << "\n";
                    out << ".fi\n.RE\n";
                    break;
                case Block::Kind::terms:
                    for (const auto& [term, what] : block.terms)
                        out << ".TP\n.B " << roff_escape(term) << "\n" << roff_escape(what) << "\n";
                    out << ".PP\n";
                    break;
            }
        }
    }
}

// An item's constants: those with comments as a list, the others in columns.
void write_constants(std::ostream& out, const Item& item) {
    // If any one constant has a comment, all of them go in a tagged list with their values.
    write_text(out, item.text);
    const bool described = std::any_of(item.constants.begin(), item.constants.end(),
                                       [](const Constant& c) { return !c.comment.empty(); });
    if (described) {
        for (const Constant& c : item.constants) {
            out << ".TP\n.BR " << roff_escape(c.name) << " \" (" << roff_escape(c.value) << ")\"\n"
                << roff_escape(c.comment) << "\n";
        }
        out << ".PP\n";
        return;
    }
    // width is the longest name plus value plus one, so each cell is width+1 characters with its
    // value right-aligned. For width 4, "A" and "10" give "A  10".
    size_t width = 0;
    for (const Constant& c : item.constants)
        width = std::max(width, c.name.size() + c.value.size() + 1);
    // Up to 8 constants fit in one column; more go in two, filled column by column. Nine constants
    // make 5 rows: row 0 holds constants 0 and 5, and row 4 holds only constant 4.
    const size_t columns = item.constants.size() > 8 ? 2 : 1;
    const size_t rows = (item.constants.size() + columns - 1) / columns;
    out << ".PP\n.RS 4\n.nf\n";
    for (size_t row = 0; row < rows; ++row) {
        std::string line;
        for (size_t col = 0; col < columns && col * rows + row < item.constants.size(); ++col) {
            const Constant& c = item.constants[col * rows + row];
            std::string cell =
                c.name + " " + std::string(width - c.name.size() - c.value.size(), ' ') + c.value;
            append(line, cell, "    ");
        }
        out << roff_escape(line) << "\n";
    }
    out << ".fi\n.RE\n";
}

void write_title(std::ostream& out, const std::string& name, const std::string& version) {
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // .TH takes the uppercased name, section 3, an empty date, "tovik" with the version as source,
    // and the manual's title.
    out << ".TH " << roff_escape(upper) << " 3 \"\" \"tovik " << version
        << "\" \"TOVIK Library Functions\"\n";
    out << ".nh\n";  // no hyphenation: the text is full of names to be copied
}

void write_link_line(std::ostream& out) {
    out << "Link with \\fB\\-ltovik\\fR, the desktop library (\\fBpkg\\-config \\-\\-libs "
           "tovik\\fR,\n"
           "CMake \\fBtovik::tovik\\fR), or with \\fB\\-ltovik\\-headless\\fR, the headless one\n"
           "(\\fBtovik\\-headless\\fR, \\fBtovik::headless\\fR).\n";
}

// Builds one call item's page. The NAME line lists every name of the item with the summary of its
// comment. The description is the comment without its "Returns" sentences, which go under RETURN
// VALUE, followed by every note and constants item of the section.
std::string call_page(const Header& header, const Section& section, const Item& item,
                      const std::string& version) {
    std::ostringstream out;
    // A calls item always holds at least one call, since parse_header creates it just before
    // adding one.
    write_title(out, item.calls[0].name, version);
    out << ".SH NAME\n";
    for (size_t i = 0; i < item.calls.size(); ++i)
        out << (i ? ", " : "") << roff_escape(item.calls[i].name);
    out << " \\- " << roff_escape(summary_of(item.text)) << "\n";
    out << ".SH SYNOPSIS\n.nf\n.B #include <" << header.name << ".h>\n.PP\n";
    for (const Call& c : item.calls) out << ".B " << roff_escape(c.declaration) << "\n";
    out << ".fi\n.PP\n";
    write_link_line(out);

    Text description;
    std::vector<std::string> returns;
    take_returns(item.text, description, returns);
    out << ".SH DESCRIPTION\n";
    write_text(out, description);
    // What the section says of all its calls, and the constants they take.
    for (const Item& other : section.items) {
        if (other.kind == Item::Kind::note) write_text(out, other.text);
        if (other.kind == Item::Kind::constants) write_constants(out, other);
    }
    if (!returns.empty()) {
        out << ".SH RETURN VALUE\n";
        for (const std::string& s : returns) out << roff_escape(s) << "\n";
    }
    out << ".SH SEE ALSO\n.BR " << header.name << " (3)";
    for (const Item& other : section.items) {
        // SEE ALSO lists the overview page and the calls of the section's other call items.
        if (other.kind != Item::Kind::calls || &other == &item) continue;
        for (const Call& c : other.calls) out << ",\n.BR " << roff_escape(c.name) << " (3)";
    }
    out << "\n";
    return out.str();
}

// Builds the header's own page. It holds the overview, then for each section a tagged list of its
// call groups with summaries, followed by its notes and constants. The environment text comes next
// if present, and every call is listed as a reference.
std::string overview_page(const Header& header, const Text& environment,
                          const std::string& version) {
    std::ostringstream out;
    write_title(out, header.name, version);
    out << ".SH NAME\n"
        << roff_escape(header.name) << " \\- " << roff_escape(header.summary) << "\n";
    out << ".SH SYNOPSIS\n.nf\n.B #include <" << header.name << ".h>\n.PP\n"
        << ".B cc program.c $(pkg\\-config \\-\\-cflags \\-\\-libs tovik)\n"
        << ".B cc program.c $(pkg\\-config \\-\\-cflags \\-\\-libs tovik\\-headless)\n.fi\n";
    out << ".SH DESCRIPTION\n";
    write_text(out, header.overview);
    for (const Section& section : header.sections) {
        out << ".SS " << roff_escape(section.title) << "\n";
        bool listed = false;
        for (const Item& item : section.items) {
            if (item.kind != Item::Kind::calls) continue;
            if (!listed) out << ".PP\n";
            listed = true;
            out << ".TP\n";  // the names on the tag's one line
            for (size_t i = 0; i < item.calls.size(); ++i)
                out << (i ? ", " : "") << "\\fB" << roff_escape(item.calls[i].name) << "\\fR(3)";
            // summary_of returns the sentence without its period, so one is added here.
            out << "\n" << roff_escape(summary_of(item.text)) << ".\n";
        }
        if (listed) out << ".PP\n";
        for (const Item& item : section.items) {
            if (item.kind == Item::Kind::note) write_text(out, item.text);
            if (item.kind == Item::Kind::constants) write_constants(out, item);
        }
    }
    if (!environment.empty()) {
        out << ".SH ENVIRONMENT\n";
        write_text(out, environment);
    }
    out << ".SH SEE ALSO\n";
    bool first = true;
    for (const Section& section : header.sections) {
        for (const Item& item : section.items) {
            for (const Call& c : item.calls) {
                out << (first ? "" : ",\n") << ".BR " << roff_escape(c.name) << " (3)";
                first = false;
            }
        }
    }
    out << (first ? "" : ",\n")
        << ".BR tovik\\-replay (1),\n.BR beetles (6),\n.BR tovik\\-atlas (1)\n";
    return out.str();
}

}  // namespace

// The overview page comes first. Each call item gets a full page named after its first call, and
// its other names get one-line ".so" pages that include it. For example, foo and foo_ex give
// man3/foo.3 and a man3/foo_ex.3 holding ".so man3/foo.3".
std::vector<Page> write_pages(const Header& header, const Text& environment,
                              const std::string& version) {
    std::vector<Page> pages;
    pages.push_back(
        Page{"man3/" + header.name + ".3", overview_page(header, environment, version)});
    for (const Section& section : header.sections) {
        for (const Item& item : section.items) {
            if (item.kind != Item::Kind::calls) continue;
            const std::string file = "man3/" + item.calls[0].name + ".3";
            pages.push_back(Page{file, call_page(header, section, item, version)});
            for (size_t i = 1; i < item.calls.size(); ++i)
                pages.push_back(Page{"man3/" + item.calls[i].name + ".3", ".so " + file + "\n"});
        }
    }
    return pages;
}

}  // namespace man
