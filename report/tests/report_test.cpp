// The report library: the first line for every way a run ends, the JSON and
// the HTML page from the same facts (every text of a user's file escaped,
// every byte made UTF-8), the formats a name asks for, and the file written
// whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "orvreport.h"
#include "testutil.h"

namespace {

using Json = nlohmann::ordered_json;
using orv::report::Facts;

// A converter's record with `status` and the changes given (outcomes only).
std::string record(int status, const std::vector<std::string> &outcomes, const char *newVersion = "5.20.4") {
    // Each outcome becomes one change, in the order given, and decides which members are null:
    // "dropped" has no line and no statement, "written" has no reason, and "warned" carries all
    // three.
    Json changes = Json::array();
    for (const std::string &outcome : outcomes)
        changes.push_back({{"object", "MEM"}, {"module", "MEM"}, {"kind", "module"}, {"field", "X"},
                           {"value", "1"}, {"outcome", outcome}, {"line", outcome == "dropped" ? Json() : Json(3)},
                           {"statement", outcome == "dropped" ? Json() : Json("orvane.MEM.X = 1;")},
                           {"reason", outcome == "written" ? Json() : Json("because")}});
    // A null `newVersion` makes the whole seed member null, not just its version; the headline
    // must then say "the new seed" in place of "the 5.20.4 seed".
    Json seed = newVersion ? Json{{"path", "/i/k95xx.cdb"}, {"versionLine", "k95xx.cdb 5.20.4"}, {"version", newVersion}}
                           : Json();
    return Json{{"status", status}, {"newSeed", seed}, {"changes", changes}}.dump();
}

// `loads` sets both the written and the loads flag, so a database that was written but does not
// load needs newDatabaseWritten raised afterwards. The new database has the same path as the
// application.
Facts facts(const std::string &converterRecord, bool succeeded, bool loads = true) {
    Facts f;
    f.tool = "cdbupd";
    f.application = "/work/k95xx_blinky.cdb";
    f.converterRecord = converterRecord;
    f.succeeded = succeeded;
    f.newDatabase = f.application;
    f.newDatabaseWritten = loads;
    f.newDatabaseLoads = loads;
    return f;
}

TEST(Headline, SaysWhatHappened) {
    Facts notRun = facts("", false);
    notRun.failure = "--root /x: No such file or directory";
    Facts noDatabase = facts(record(0, {"written"}), false, false);
    noDatabase.failure = "the original database is back under its own name";
    // Starts with both database flags false and raises only the first: this run must say "does not
    // load", whereas noDatabase keeps both false and must say that no database was written.
    Facts broken = facts(record(0, {}), false, false);
    broken.newDatabaseWritten = true;
    Facts upToDate = facts("", true);
    upToDate.upToDate = true;
    // Thirteen "written" and one "warned" give the 14 changes written in the headline: a warned
    // change was written too, and is counted again as a warning. The two dropped ones count only
    // as dropped.
    std::vector<std::string> blinky(13, "written");
    blinky.insert(blinky.end(), {"warned", "dropped", "dropped"});
    struct Case {
        Facts facts;
        const char *headline;
    } cases[] = {
        {facts(record(0, blinky), true),
         "k95xx_blinky.cdb was converted to the 5.20.4 seed: 14 changes written, 2 dropped, 1 warning; the new "
         "database loads"},
        {facts(record(0, {"written", "warned", "warned"}), true),
         "k95xx_blinky.cdb was converted to the 5.20.4 seed: 3 changes written, 0 dropped, 2 warnings; the new "
         "database loads"},
        {facts(record(0, {"written"}, nullptr), true),
         "k95xx_blinky.cdb was converted to the new seed: 1 change written, 0 dropped, 0 warnings; the new database "
         "loads"},
        {facts(record(20, {}), false), "k95xx_blinky.cdb was not converted: Old seed CDB not found (status 20)"},
        {facts(record(1, {}), false), "k95xx_blinky.cdb was not converted: Internal error, possible bug (status 1)"},
        {noDatabase,
         "k95xx_blinky.cdb was converted to the 5.20.4 seed: 1 change written, 0 dropped, 0 warnings; Quarn wrote no "
         "new database; the original database is back under its own name"},
        {broken,
         "k95xx_blinky.cdb was converted to the 5.20.4 seed: 0 changes written, 0 dropped, 0 warnings; the new "
         "database does not load"},
        {notRun, "k95xx_blinky.cdb was not converted: --root /x: No such file or directory"},
        {upToDate, "k95xx_blinky.cdb is up to date: nothing was converted"},
    };
    // The function, the JSON member and the page title must agree on every headline. The title can
    // be compared unescaped because none of these texts holds a character that HTML escapes.
    for (const Case &c : cases) {
        EXPECT_EQ(orv::report::Headline(c.facts), c.headline);
        Json j = Json::parse(orv::report::Json(c.facts));
        EXPECT_EQ(j["headline"], c.headline);
        std::string html = orv::report::Html(c.facts);
        EXPECT_NE(html.find(std::string("<title>") + c.headline + "</title>"), std::string::npos);
    }
}

// Names and values come from the user's files: nothing of them becomes
// markup, and bytes that are no UTF-8 are read as Windows-1252 characters.
TEST(Report, TextsOfUserFilesAreEscapedAndUtf8) {
    Json rec = Json::parse(record(0, {"dropped"}));
    rec["changes"][0]["value"] = "\"</td><script>alert(1)</script>\"";
    rec["changes"][0]["reason"] = "it refers to <b>X</b> & 'Y'";
    Facts f = facts(rec.dump(), true);
    // The stray byte goes into the facts and not into the record, because dump() throws on text
    // that is no UTF-8. Both formats must give it as the two bytes c3 a9.
    f.application = "/work/<img src=x onerror=alert(1)>\xe9.cdb";  // a Windows-1252 é
    f.notes = {"a note with \"quotes\""};
    std::string html = orv::report::Html(f);
    // The search covers the entire page, so a script, img or b element in the page's own markup
    // would fail here too, even with the user's text escaped.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;/td&gt;&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("it refers to &lt;b&gt;X&lt;/b&gt; &amp; &#39;Y&#39;"), std::string::npos);
    EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;\xc3\xa9.cdb"), std::string::npos);
    EXPECT_NE(html.find("a note with &quot;quotes&quot;"), std::string::npos);

    Json j = Json::parse(orv::report::Json(f));   // throws on text that is no UTF-8
    EXPECT_EQ(j["application"], "/work/<img src=x onerror=alert(1)>\xc3\xa9.cdb");
    // JSON needs no HTML escaping, so the markup must come back exactly as it went in.
    EXPECT_EQ(j["changes"][0]["value"], "\"</td><script>alert(1)</script>\"");
}

TEST(Report, AConverterRecordThatCannotBeReadIsSaid) {
    // Broken record text must not make the report throw: the status is null, the changes are an
    // empty array and not null, and a single note gives the reason.
    Facts f = facts("{not json", false);
    Json j = Json::parse(orv::report::Json(f));
    EXPECT_EQ(j["status"], nullptr);
    EXPECT_EQ(j["notes"], Json::array({"the converter's record could not be read"}));
    EXPECT_EQ(j["changes"], Json::array());
}

TEST(Report, FormatsAndFiles) {
    struct Case {
        const char *name;
        bool known;
        orv::report::Format format;
    } cases[] = {
        {"r.json", true, orv::report::Format::kJson}, {"/a/b/r.html", true, orv::report::Format::kHtml},
        {"r.htm", false, {}},  {"r.JSON", false, {}}, {"r.json.old", false, {}},
        {".json", false, {}},  {"", false, {}},
    };
    // The bare ".json" is refused because a name must be longer than its ending (5 > 5 is false),
    // and "r.JSON" because the match is case-sensitive. For refused names `format` is not
    // compared, since FormatFor leaves it untouched.
    for (const Case &c : cases) {
        orv::report::Format format{};
        EXPECT_EQ(orv::report::FormatFor(c.name, format), c.known) << c.name;
        if (c.known) {
            EXPECT_EQ(format, c.format) << c.name;
        }
    }

    testutil::Scratch scratch;
    Facts f = facts(record(0, {"written"}), true);
    std::string json = scratch.path("r.json");
    testutil::writeFile(json, "an older report, longer than the new one will be ............................"
                              "...........................................................................");
    // An empty string means success. Comparing the whole file with Json(f) also shows that nothing
    // of the older text stays behind.
    EXPECT_EQ(orv::report::Write(json, f), "");
    EXPECT_EQ(testutil::readFile(json), orv::report::Json(f));
    EXPECT_EQ(orv::report::Write(scratch.path("r.txt"), f), "the report's name must end in .json or .html");
    EXPECT_FALSE(testutil::fileExists(scratch.path("r.txt")));
    ::mkdir(scratch.path("folder.html").c_str(), 0755);
    // A failed write returns the system's text for the error number: here the target is a folder,
    // and in the next check its parent folder does not exist.
    EXPECT_EQ(orv::report::Write(scratch.path("folder.html"), f), "Is a directory");
    EXPECT_EQ(orv::report::Write(scratch.path("missing/r.html"), f), "No such file or directory");
}

}  // namespace
