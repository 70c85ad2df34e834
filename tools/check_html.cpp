// The HTML report: DIR/index.html with the table of verdicts, and a page per
// submission, DIR/LABEL.html, with each script's result and the pictures of its
// difference, copied into DIR/pictures/LABEL/ so that the report stands alone.
#include <algorithm>
#include <filesystem>

#include "check_reports.h"

namespace fs = std::filesystem;

namespace {

// verdict_cell gives each cell its verdict's name as class, so these td rules colour the table by
// verdict; the figures wrap side by side, each at least 280px wide and at most 603px.
constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:1.5em;color:#222}"
    "table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.3em .7em;text-align:left}"
    "td.pass{background:#d8f0d8}td.wrong{background:#f8d8d0}td.crash{background:#f0b8b8}"
    "td.timeout{background:#f8e8b0}td.refused{background:#e0e0e8}"
    "pre{background:#f4f4f4;padding:.6em;white-space:pre-wrap}"
    "div.pictures{display:flex;flex-wrap:wrap;gap:1em}"
    "figure{flex:1 1 280px;max-width:603px;margin:0}figcaption{font-size:90%;color:#555}"
    "img{width:100%;border:1px solid #999}";

// A label or script name as a file name: letters, digits, '.', '-' and '_' kept.
std::string file_name(const std::string& name) {
    // Every other byte, a space or a slash included, becomes '_': "group 1/a" gives "group_1_a",
    // so the name stays a single file inside the report's directory.
    std::string s = name;
    for (char& ch : s)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '-' && ch != '_')
            ch = '_';
    return s;
}

// A submission's page; never index.html, which is the table's.
std::string page_name(const std::string& label) {
    std::string name = file_name(label);
    // A label that comes out as "index" gets "index_.html", so its page cannot overwrite the
    // table, which write_html writes last.
    return (name == "index" ? name + "_" : name) + ".html";
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
           markup_escaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n" +
           body + "</body>\n</html>\n";
}

std::string verdict_cell(const Result& r, const std::string& link) {
    std::string name = verdict_name(r.verdict);
    std::string text = link.empty() ? name : "<a href=\"" + link + "\">" + name + "</a>";
    return "<td class=\"" + name + "\">" + text + "</td>";
}

// Copies the result's pictures into the report; the figures that show them.
std::string figures(const std::string& dir, const std::string& label, const Script& s,
                    const Result& r) {
    struct Shown {
        const std::string& path;
        const char* caption;
    };
    // Each picture lands at pictures/LABEL/STEM-FILE, relative to dir, so the img src works from
    // DIR/LABEL.html: script "move.scr" and a picture named "expected.png" give
    // "pictures/LABEL/move-expected.png".
    std::string html, folder = "pictures/" + file_name(label);
    std::error_code ec;
    // Shown holds references into r, which outlives the loop; an empty path is a picture this
    // result does not have.
    for (const Shown& p : {Shown{r.expected_png, "expected (the reference)"},
                           Shown{r.actual_png, "actual (the submission)"},
                           Shown{r.difference_png, "difference (red: the pixels that differ)"}}) {
        if (p.path.empty()) continue;
        std::string name = folder + "/" + file_name(fs::path(s.name).stem().string()) + "-" +
                           fs::path(p.path).filename().string();
        // Errors go to ec and are not reported: a folder that cannot be made makes the copy fail,
        // and a picture that cannot be copied is left out of the page rather than shown broken.
        fs::create_directories(dir + "/" + folder, ec);
        if (!fs::copy_file(p.path, dir + "/" + name, fs::copy_options::overwrite_existing, ec))
            continue;
        html += "<figure><img src=\"" + markup_escaped(name) + "\" alt=\"" + p.caption +
                "\"><figcaption>" + p.caption + "</figcaption></figure>\n";
    }
    // When no picture was copied there is no empty div.
    return html.empty() ? "" : "<div class=\"pictures\">\n" + html + "</div>\n";
}

std::string submission_page(const std::string& dir, const Class& c, const Submission& sub) {
    std::string body = "<p><a href=\"index.html\">All submissions</a></p>\n<h1>" +
                       markup_escaped(sub.label) + "</h1>\n<p>" + markup_escaped(sub.given) +
                       "</p>\n";
    // sub.results is indexed like c.scripts, so it must hold one result per script.
    for (size_t i = 0; i < c.scripts.size(); ++i) {
        const Script& s = c.scripts[i];
        const Result& r = sub.results[i];
        // The id is the same file_name of the script that index_page puts after '#', so each cell
        // of the table lands on this heading.
        body += "<h2 id=\"" + file_name(s.name) + "\">" + markup_escaped(s.name) + ": " +
                verdict_name(r.verdict) + "</h2>\n";
        // A pass shows only its heading: no details, pictures or standard error.
        if (r.verdict == Verdict::kPass) continue;
        body += "<pre>" + markup_escaped(result_details(r, false)) + "</pre>\n" +
                figures(dir, sub.label, s, r);
        if (!r.stderr_tail.empty())
            body += "<p>The end of its standard error:</p>\n<pre>" + markup_escaped(r.stderr_tail) +
                    "</pre>\n";
    }
    return page(sub.label + ": tovik-check", body);
}

std::string index_page(const CheckOptions& o, const Class& c) {
    std::string body = "<h1>tovik-check</h1>\n<p>Reference: " + markup_escaped(o.reference) +
                       "<br>Scripts: " + markup_escaped(o.scripts) + "</p>\n";
    for (const std::string& refusal : c.reference_refusals)
        body += "<p class=\"refused\">" + markup_escaped(refusal) + "</p>\n";
    body += "<table>\n<tr><th>submission</th>";
    for (const Script& s : c.scripts) body += "<th>" + markup_escaped(s.name) + "</th>";
    body += "<th>passed</th></tr>\n";
    for (const Submission& sub : c.submissions) {
        std::string link = page_name(sub.label);
        body += "<tr><td><a href=\"" + link + "\">" + markup_escaped(sub.label) + "</a></td>";
        long passed = 0;
        for (size_t i = 0; i < c.scripts.size(); ++i) {
            const Result& r = sub.results[i];
            // The bool adds 1 for each pass, giving for example 3/5 in the last column.
            passed += r.verdict == Verdict::kPass;
            body += verdict_cell(r, link + "#" + file_name(c.scripts[i].name));
        }
        body += "<td>" + std::to_string(passed) + "/" + std::to_string(c.scripts.size()) +
                "</td></tr>\n";
    }
    return page("tovik-check", body + "</table>\n");
}

}  // namespace

bool write_html(const std::string& dir, const CheckOptions& o, const Class& c) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        say(dir + ": " + ec.message());
        return false;
    }
    // Submission pages go first, copying their pictures as they are built; the first page that
    // cannot be written ends the report before the index is written.
    for (const Submission& sub : c.submissions)
        if (!write_file(dir + "/" + page_name(sub.label), submission_page(dir, c, sub)))
            return false;
    return write_file(dir + "/index.html", index_page(o, c));
}
