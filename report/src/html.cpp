// Report layer: the report as an HTML page for people, from the report's
// model. One self-contained file: plain HTML and CSS, no script, no outside
// asset; readable in a browser window of 1280 by 800 and printable. Every
// text is escaped, since names and values come from the user's files. Pure.
#include <string>

#include "document.h"

namespace orv::report {

namespace {

// Goes into the page unescaped, as CSS needs its quotes and angle brackets as they are. The
// outcome-... classes must match the outcome names that changeGroup puts into its section tags. In
// print, the table-header-group rule repeats a table's head on each page it runs over.
constexpr const char kStyle[] = R"(
:root { color-scheme: light; }
body { font: 14px/1.45 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: #1d2125;
       max-width: 1220px; margin: 0 auto; padding: 18px 24px 40px; background: #fff; }
h1 { font-size: 21px; line-height: 1.3; margin: 4px 0 14px; padding: 10px 14px; border-radius: 6px;
     background: #e8f3ea; border-left: 6px solid #2e7d32; }
h1.failed { background: #fbeaea; border-left-color: #c62828; }
h2 { font-size: 17px; margin: 26px 0 8px; border-bottom: 1px solid #d0d4d8; padding-bottom: 3px; }
h3 { font-size: 15px; margin: 16px 0 6px; }
h3 .count, h2 .count { color: #5f6b76; font-weight: normal; }
table { border-collapse: collapse; width: 100%; margin: 4px 0 10px; table-layout: auto; }
th, td { text-align: left; vertical-align: top; padding: 3px 8px; border-bottom: 1px solid #e3e6e9; }
th { background: #f3f5f7; font-weight: 600; white-space: nowrap; }
table.facts th { width: 13em; background: none; color: #4a5560; font-weight: normal; }
td.num { text-align: right; white-space: nowrap; width: 4em; }
code, .code { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; font-size: 12.5px;
              overflow-wrap: anywhere; }
.outcome-written h3 { color: #2e7d32; }
.outcome-warned h3 { color: #a15c00; }
.outcome-dropped h3 { color: #c62828; }
.none { color: #6b757f; font-style: italic; margin: 2px 0 8px; }
.reason { color: #3a434b; }
ul.plain { margin: 4px 0 10px; padding-left: 20px; }
footer { margin-top: 30px; color: #6b757f; font-size: 12px; }
@media print {
  body { max-width: none; padding: 0; font-size: 10pt; }
  h1 { background: none; border: 1px solid #888; }
  h2 { break-after: avoid; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
}
)";

// Every character that could open markup or end an attribute is escaped.
std::string escape(const std::string &text) {
    // One pass over the source text, so the ampersands of the replacements are not escaped again.
    // Escaping a text twice would show: a "<" would reach the reader as "&lt;". The bytes of
    // multi-byte UTF-8 characters match no case and pass through unchanged.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// A member as text: strings as they are, numbers and the rest in JSON form,
// null as `none`.
std::string plain(const Document &value, const std::string &none = "") {
    // The result is plain text, not HTML: callers escape it or go through cell(). The number 256
    // gives "256" and true gives "true"; an empty string stays empty, as `none` stands in for null
    // alone.
    if (value.is_null()) return none;
    if (value.is_string()) return value.get<std::string>();
    // The replace handler puts the Unicode replacement character in place of invalid UTF-8, where
    // the default handler would throw and lose the page.
    return value.dump(-1, ' ', false, Document::error_handler_t::replace);
}

std::string cell(const Document &value, const std::string &none = "") { return escape(plain(value, none)); }
// Null and empty text give no tags at all, so that Page::facts sees an empty value and leaves the
// row out.
std::string codeCell(const Document &value) {
    std::string text = plain(value);
    return text.empty() ? "" : "<code>" + escape(text) + "</code>";
}

// Collects the page in one string, in the order of the calls. raw() adds its argument as it
// stands, so text from the report must be escaped before it gets there; text(), heading() and
// none() take plain text and escape it themselves, and must not be given HTML.
class Page {
public:
    void raw(const std::string &html) { out_ += html; }
    void text(const std::string &plainText) { out_ += escape(plainText); }
    void heading(int level, const std::string &title, size_t count) {
        raw("<h" + std::to_string(level) + ">");
        text(title);
        raw(" <span class=\"count\">(" + std::to_string(count) + ")</span></h" + std::to_string(level) + ">\n");
    }
    void none(const std::string &what) { raw("<p class=\"none\">" + escape(what) + "</p>\n"); }
    // A two-column table of facts; rows whose value is empty are left out.
    void facts(const std::vector<std::pair<std::string, std::string>> &rows) {
        raw("<table class=\"facts\">\n");
        for (const auto &[label, html] : rows)
            if (!html.empty()) raw("<tr><th>" + escape(label) + "</th><td>" + html + "</td></tr>\n");
        raw("</table>\n");
    }
    // Moves the page out instead of copying it, so it is called once, as the last step.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// A null seed gives "", which drops its row from the table. When the seed is an object, a version
// line that is not a string is left out and the path stands alone.
std::string seedText(const Document &seed) {
    if (!seed.is_object()) return "";
    std::string html = codeCell(seed["path"]);
    if (seed["versionLine"].is_string()) html += " &mdash; version line <code>" + cell(seed["versionLine"]) + "</code>";
    return html;
}

std::string deviceText(const Document &device) {
    if (!device.is_object()) return "";
    std::string html = "<code>" + cell(device["name"]) + "</code>";
    if (device["familySeed"].is_string()) html += ", family seed <code>" + cell(device["familySeed"]) + "</code>";
    if (device["originalChipType"].is_string())
        html += ", chip type <code>" + cell(device["originalChipType"]) + "</code> kept";
    return html;
}

// The platform's parameters as "name = value" pairs, nested ones dotted.
void platformPairs(const Document &object, const std::string &prefix, std::string &html) {
    // `html` is shared by all levels of the recursion, so the check for a line break also works
    // between a nested pair and the one before it. {"a": {"b": 1}, "c": 2} gives "a.b = 1" and "c
    // = 2" on two lines; a nested object without members adds nothing.
    for (auto it = object.begin(); it != object.end(); ++it) {
        std::string key = prefix + it.key();
        if (it->is_object()) {
            platformPairs(*it, key + ".", html);
            continue;
        }
        if (!html.empty()) html += "<br>";
        html += "<code>" + escape(key) + " = " + escape(plain(*it)) + "</code>";
    }
}

// An empty list gives "", so its row disappears from the facts table; stepsText below says "none"
// instead, to keep its row.
std::string listText(const Document &list) {
    std::string html;
    for (const Document &item : list) html += (html.empty() ? "" : ", ") + codeCell(item);
    return html;
}

std::string stepsText(const Document &steps) {
    std::string html;
    for (const Document &step : steps) html += (html.empty() ? "" : " &rarr; ") + cell(step);
    return html.empty() ? "none" : html;
}

std::string resultText(const Document &report) {
    // The word comes from the program's own verdict, not from the converter's status, and the two
    // can differ: a run with status 0 whose new database does not load can read "failed", then
    // converter status 0, then the failure on a line of its own.
    std::string html = report["succeeded"].get<bool>() ? "succeeded" : "failed";
    const Document &status = report["status"];
    if (status.is_number_integer()) {
        html += " &mdash; converter status " + cell(status);
        if (!report["message"].get<std::string>().empty()) html += ": " + cell(report["message"]);
    }
    if (report["updateStatus"].is_number_integer()) html += " &mdash; update result " + cell(report["updateStatus"]);
    if (report["failure"].is_string()) html += "<br>" + cell(report["failure"]);
    return html;
}

void runSection(Page &page, const Document &report) {
    std::string platform;
    if (report["platform"].is_object()) platformPairs(report["platform"], "", platform);
    const Document &modules = report["extensionModules"];
    // Rows that came out empty vanish, so the table fits runs in which the converter did not
    // start. The steps are passed as "" after a success, which limits that row to failed runs.
    page.facts({
        {"Application", codeCell(report["application"])},
        {"Result", resultText(report)},
        {"Version line", codeCell(report["versionLine"])},
        {"Original seed", seedText(report["seeds"]["original"])},
        {"New seed", seedText(report["seeds"]["new"])},
        {"Device", deviceText(report["device"])},
        {"Platform", platform},
        {"Extension modules taken out", listText(modules["removed"])},
        {"Extension modules put back", listText(modules["restored"])},
        {"Steps reached", report["succeeded"].get<bool>() ? "" : stepsText(report["steps"])},
        {"Tool", cell(report["tool"]) + " " + cell(report["toolVersion"])},
    });
}

void filesSection(Page &page, const Document &report) {
    page.raw("<h2>Files</h2>\n");
    const Document &db = report["newDatabase"];
    // Without a path the text stays empty and the whole row is left out, whatever the two flags
    // say. Loading is asked first, as in the headline, so that the table and the headline agree.
    std::string dbText = codeCell(db["path"]);
    if (!dbText.empty())
        dbText += db["loads"].get<bool>() ? " &mdash; written, loads"
                  : db["written"].get<bool>() ? " &mdash; written, does not load" : " &mdash; not written";
    std::string quarn;
    // Without a record of the Quarn run the row is left out. The exit status and the signal are
    // added when they are numbers, so a run may read "started, exit status 2" or "started, ended
    // by signal 9".
    if (report["quarn"].is_object()) {
        const Document &q = report["quarn"];
        quarn = q["started"].get<bool>() ? "started" : "could not be started";
        if (q["exitStatus"].is_number()) quarn += ", exit status " + cell(q["exitStatus"]);
        if (q["signal"].is_number()) quarn += ", ended by signal " + cell(q["signal"]);
    }
    page.facts({
        {"Script", codeCell(report["script"])},
        {"Backup", codeCell(report["backup"])},
        {"Quarn search path", codeCell(report["tcfopts"])},
        {"Chip-support sources", listText(report["pkbFiles"])},
        {"Your edited sources, kept", listText(report["pkbUserCopies"])},
        {"Quarn", quarn},
        {"New database", dbText},
    });
}

// One table of changes with the given outcome.
void changeGroup(Page &page, const Document &changes, const char *outcome, const char *title, bool withLine,
                 bool withReason) {
    // The matching changes are collected first because the heading shows their number before the
    // table begins. `outcome` is both the value compared and part of the class name written
    // unescaped, so it has to be a plain word such as the literals in changesSection.
    Document group = Document::array();
    for (const Document &change : changes)
        if (change.value("outcome", "") == outcome) group.push_back(change);
    page.raw(std::string("<section class=\"outcome-") + outcome + "\">\n");
    page.heading(3, title, group.size());
    // An empty group keeps its heading with a count of 0, so the reader sees that nothing was
    // dropped, say. The section must be closed on this path too.
    if (group.empty()) {
        page.none("none");
        page.raw("</section>\n");
        return;
    }
    page.raw("<table><thead><tr><th>Object</th><th>Field</th><th>Value</th>");
    // The two flags are asked again for each row below, in the same order; a column added to the
    // head alone would shift the cells against their titles.
    if (withLine) page.raw("<th>Line</th><th>Statement</th>");
    if (withReason) page.raw("<th>Reason</th>");
    page.raw("</tr></thead><tbody>\n");
    for (const Document &c : group) {
        page.raw("<tr><td><code>" + cell(c["object"]) + "</code></td><td><code>" + cell(c["field"]) +
                 "</code></td><td>" + codeCell(c["value"]) + "</td>");
        if (withLine) page.raw("<td class=\"num\">" + cell(c["line"]) + "</td><td>" + codeCell(c["statement"]) + "</td>");
        if (withReason) page.raw("<td class=\"reason\">" + cell(c["reason"]) + "</td>");
        page.raw("</tr>\n");
    }
    page.raw("</tbody></table>\n</section>\n");
}

void changesSection(Page &page, const Document &report) {
    const Document &changes = report["changes"];
    // Counts the whole list, while the groups below show three outcomes; a change with another
    // outcome would be in this number but in no table. What was lost comes first, then what needs
    // a look, then the rest.
    page.heading(2, "Changes", changes.size());
    changeGroup(page, changes, "dropped", "Dropped", false, true);
    changeGroup(page, changes, "warned", "Written with a warning", true, true);
    changeGroup(page, changes, "written", "Written", true, false);
}

// A table of objects: `columns` name the members shown after the object.
void objectTable(Page &page, const Document &list, const std::string &title,
                 const std::vector<std::pair<std::string, std::string>> &columns) {
    page.heading(3, title, list.size());
    if (list.empty()) {
        page.none("none");
        return;
    }
    page.raw("<table><thead><tr><th>Object</th><th>Module</th>");
    for (const auto &[member, label] : columns) page.raw("<th>" + escape(label) + "</th>");
    page.raw("</tr></thead><tbody>\n");
    for (const Document &o : list) {
        page.raw("<tr><td><code>" + cell(o["object"]) + "</code></td><td><code>" + cell(o["module"]) + "</code></td>");
        // value() turns a missing member into null and so into an empty cell; `object` and
        // `module` are read with [] and have to be present in each entry.
        for (const auto &[member, label] : columns) page.raw("<td>" + cell(o.value(member, Document(nullptr))) + "</td>");
        page.raw("</tr>\n");
    }
    page.raw("</tbody></table>\n");
}

void objectsSection(Page &page, const Document &report) {
    page.raw("<h2>Objects</h2>\n");
    objectTable(page, report["created"], "Created", {{"line", "Line"}});
    objectTable(page, report["notCreated"], "Not created", {{"reason", "Reason"}});
    Document removed = Document::array(), kept = Document::array();
    // What is not "removed" goes to the second table, the same split as the summary's removed and
    // notRemoved: of 5 removals with 3 removed, 3 and 2 are shown. This `kept` holds objects and
    // is not the report's "kept" list, which holds values and is shown by keptSection.
    for (const Document &r : report["removals"]) (r.value("outcome", "") == "removed" ? removed : kept).push_back(r);
    objectTable(page, removed, "Removed", {{"line", "Line"}});
    objectTable(page, kept, "Removed in the application, kept by the new seed", {{"reason", "Reason"}});
}

void keptSection(Page &page, const Document &report) {
    const Document &kept = report["kept"];
    page.heading(2, "Values the new seed holds already (no statement needed)", kept.size());
    if (kept.empty()) return page.none("none");
    page.raw("<table><thead><tr><th>Object</th><th>Field</th><th>Value</th></tr></thead><tbody>\n");
    for (const Document &k : kept)
        page.raw("<tr><td><code>" + cell(k["object"]) + "</code></td><td><code>" + cell(k["field"]) + "</code></td><td>" +
                 codeCell(k["value"]) + "</td></tr>\n");
    page.raw("</tbody></table>\n");
}

void rulesSection(Page &page, const Document &report) {
    const Document &rules = report["rules"];
    page.heading(2, "Statements of the converter's own rules", rules.size());
    if (rules.empty()) return page.none("none");
    page.raw("<table><thead><tr><th>Rule</th><th>About</th><th>Lines</th></tr></thead><tbody>\n");
    // The lines are a range with both ends included in the text, so a rule whose first and last
    // line are both 12 shows 12 twice.
    for (const Document &r : rules)
        page.raw("<tr><td>" + cell(r["rule"]) + "</td><td><code>" + cell(r["object"]) + "</code></td><td>" +
                 cell(r["firstLine"]) + "&ndash;" + cell(r["lastLine"]) + "</td></tr>\n");
    page.raw("</tbody></table>\n");
}

void differencesSection(Page &page, const Document &report) {
    const Document &diffs = report["differences"];
    // Not a list means not compared, and then the heading carries no count, since a 0 would claim
    // that the databases are equal. The reason is the recorded problem, or a general sentence when
    // there is none.
    if (!diffs.is_array()) {
        page.raw("<h2>Differences between the backup and the new database</h2>\n");
        page.none(report["differencesProblem"].is_string() ? report["differencesProblem"].get<std::string>()
                                                           : "not compared: there are not two databases to compare");
        return;
    }
    page.heading(2, "Differences between the backup and the new database", diffs.size());
    if (diffs.empty()) return page.none("none: the two hold the same values");
    page.raw("<table><thead><tr><th>What</th><th>Before</th><th>After</th></tr></thead><tbody>\n");
    for (const Document &d : diffs) {
        // `only` is null for a value that differs, so both comparisons fail and the two values are
        // shown, such as 256 and 512. An element only the backup has reads "present" before and
        // "absent" after. The texts are still plain here and are escaped when the row is written.
        std::string before = d["only"] == "backup" ? "present" : d["only"] == "new" ? "absent" : plain(d["before"]);
        std::string after = d["only"] == "backup" ? "absent" : d["only"] == "new" ? "present" : plain(d["after"]);
        page.raw("<tr><td><code>" + cell(d["what"]) + "</code></td><td><code>" + escape(before) +
                 "</code></td><td><code>" + escape(after) + "</code></td></tr>\n");
    }
    page.raw("</tbody></table>\n");
}

void messagesSection(Page &page, const Document &report) {
    const Document &messages = report["messages"];
    const Document &notes = report["notes"];
    // One count for both lists: 3 converter messages and 2 notes give 5. The notes include the one
    // MakeDocument adds when the converter's record could not be read.
    page.heading(2, "Messages", messages.size() + notes.size());
    if (messages.empty() && notes.empty()) return page.none("none");
    page.raw("<ul class=\"plain\">\n");
    for (const Document &m : messages) page.raw("<li><code>" + cell(m) + "</code></li>\n");
    for (const Document &n : notes) page.raw("<li>" + cell(n) + "</li>\n");
    page.raw("</ul>\n");
}

}  // namespace

std::string Html(const Facts &facts) {
    // The headline, the title and all sections come from this one document, so they cannot
    // contradict each other through separate readings of the facts.
    Document report = MakeDocument(facts);
    std::string headline = report["headline"].get<std::string>();
    Page page;
    // The charset must stay UTF-8, the encoding MakeDocument gives the program's texts, and stands
    // before the title so that the browser knows it when it reads the first text.
    page.raw("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    page.raw("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>");
    page.text(headline);
    page.raw("</title>\n<style>");
    page.raw(kStyle);
    page.raw("</style>\n</head>\n<body>\n");
    // The colour follows `succeeded` and not the headline's wording, so a run that converted the
    // application but failed afterwards is still marked as failed.
    page.raw(std::string("<h1 id=\"headline\"") + (report["succeeded"].get<bool>() ? "" : " class=\"failed\"") + ">");
    page.text(headline);
    page.raw("</h1>\n");
    runSection(page, report);
    // A failure's messages say why: they come first.
    bool failed = !report["succeeded"].get<bool>();
    // Together with the opposite test after keptSection this writes the messages exactly once, at
    // the top or at the end.
    if (failed) messagesSection(page, report);
    changesSection(page, report);
    objectsSection(page, report);
    differencesSection(page, report);
    filesSection(page, report);
    rulesSection(page, report);
    keptSection(page, report);
    if (!failed) messagesSection(page, report);
    page.raw("<footer>Migration report of ");
    page.text(plain(report["tool"]) + " " + plain(report["toolVersion"]));
    page.raw(" (Orvane host tools); the same facts as JSON: <code>" + escape(plain(report["tool"])) +
             " --report FILE.json</code>.</footer>\n</body>\n</html>\n");
    return page.take();
}

}  // namespace orv::report
