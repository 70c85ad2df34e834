// The manual pages of the interface, made from the comments of the public headers
// (tovik-manpages, tools/manpages.cpp, which the build runs).
//
// What the header's form is taken to be (library/include/tovik.h keeps it):
//   - a comment at the top: its first line "NAME: summary" names the library, the rest
//     is the overview;
//   - banner sections: a line of dashes in a comment, the section's title in a
//     comment, a line of dashes again;
//   - in a section, a comment followed by a blank line is a note on the whole section;
//     a comment directly above declarations describes them: one or more calls (one
//     page, the others' names linked to it), #defines, or an enum (whose typedef name,
//     if any, is kept);
//   - in a comment, a line indented past the comment's margin is preformatted (a table,
//     an example), and a preformatted run whose lines are "TERM  text" with the text's
//     continuations indented under it is a list of terms.
#ifndef TOVIK_TOOLS_MAN_PAGES_H
#define TOVIK_TOOLS_MAN_PAGES_H

#include <string>
#include <string_view>
#include <vector>

namespace man {

// A run of lines of one kind within a paragraph: prose (refilled by the formatter),
// preformatted (kept line by line, indentation relative to the run), or a list of terms.
struct Block {
    enum class Kind { prose, preformatted, terms } kind = Kind::prose;
    std::vector<std::string> lines;                          // prose, preformatted
    std::vector<std::pair<std::string, std::string>> terms;  // term, its text
};
using Paragraph = std::vector<Block>;
using Text = std::vector<Paragraph>;

struct Constant {
    std::string name, value, comment;
};
struct Call {
    std::string name, declaration;  // declaration: one line, ending in ';'
};

struct Item {
    enum class Kind { note, constants, calls } kind = Kind::note;
    Text text;  // the comment
    std::vector<Constant> constants;
    std::string type_name;  // an enum's typedef name
    std::vector<Call> calls;
};
struct Section {
    std::string title;
    std::vector<Item> items;
};
struct Header {
    std::string name, summary;  // from the top comment's first line
    Text overview;
    std::vector<Section> sections;
};

// The text of a comment, given its lines as in the source (from the one with "/*" to
// the one with "*/").
Text parse_comment(const std::vector<std::string>& lines);
Header parse_header(std::string_view source);
// The headless header's account of the unattended run and its environment variables:
// its top comment from the paragraph that introduces the first one on.
Text environment_text(std::string_view headless_source);

struct Page {
    std::string file;  // man3/NAME.3, relative to the pages' directory
    std::string text;
};
// tovik(3) (named by the header), a page for each group of calls, and a link page for
// each further name of a group.
std::vector<Page> write_pages(const Header& header, const Text& environment,
                              const std::string& version);

// Text for roff: backslashes and minus signs escaped, a leading control character kept.
std::string roff_escape(std::string_view text);

}  // namespace man

#endif  // TOVIK_TOOLS_MAN_PAGES_H
