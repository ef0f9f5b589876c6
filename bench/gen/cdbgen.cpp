// Benchmark input generator: writes a synthetic configuration database and
// the same content as JSON, deterministically from a seed number.
// Touches only the two output files it is given.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "orvcli.h"

namespace {

// Filled by parseArgs and then adjusted by main: a sizeMb above zero replaces instances, so a
// count given with --instances has no effect in that case.
struct Options {
    uint32_t seed = 1;
    int modules = 40;
    int instances = 100;     // per module
    int fields = 12;         // instance fields per module
    double sizeMb = 0;       // when set, instances per module grow to reach it
    std::string cdbPath;
    std::string jsonPath;
};

const char kHelp[] =
    "usage: cdbgen --cdb OUT.cdb [--json OUT.json] [--seed N] [--modules N]\n"
    "              [--instances N] [--fields N] [--size-mb S]\n"
    "Writes a synthetic database (and the same content as JSON). With --size-mb\n"
    "the instance count per module is chosen so the .cdb file is about S MB.\n";

// One instance parameter: the .cdb expression and its JSON counterpart.
struct Param {
    std::string cdb;
    std::string json;
};

// Equal options give equal bytes, because the standard fixes the number sequence of mt19937 and
// pick reduces it with a plain modulo. The library distributions may differ from one
// implementation to another. Adding, removing or reordering a draw changes everything generated
// after it.
class Generator {
public:
    explicit Generator(const Options &o) : opt(o), rng(o.seed) {}

    // json may be null, and then only the .cdb text is written. writeHeader leaves the JSON
    // "modules" array open and each writeModule adds one element, so the closing brackets can only
    // come after the loop.
    void write(FILE *cdb, FILE *json) {
        writeHeader(cdb, json);
        for (int m = 0; m < opt.modules; m++) writeModule(cdb, json, m);
        if (json) std::fputs("\n]}\n", json);
    }

    // Bytes of one instance on average, measured on a sample, to size the file.
    size_t sampleInstanceBytes() {
        // This draws from rng, so it must not run on the generator that writes the file. The
        // sample takes the short names of module 0, objects 0 to 49, and leaves out the module
        // headers, so the estimate tends to be a little low.
        std::string text;
        for (int i = 0; i < 50; i++) text += instanceText(0, i).first;
        return text.size() / 50;
    }

private:
    const Options &opt;
    std::mt19937 rng;

    // n must not be 0, since it is the divisor.
    uint32_t pick(uint32_t n) { return static_cast<uint32_t>(rng() % n); }

    static std::string moduleName(int m) { return "MOD" + std::to_string(m); }
    // Instances share one global scope in the database, so the module number is part of the name.
    // The "_obj" between the numbers keeps M1_obj11 apart from M11_obj1.
    static std::string instName(int m, int i) {
        return "M" + std::to_string(m) + "_obj" + std::to_string(i);
    }

    void writeHeader(FILE *cdb, FILE *json) {
        std::fprintf(cdb, "//! cdbgen 1.0\n//# bench.cdb 5.00 synthetic\n\n");
        // This text is itself the format string, so a percent sign added to it would have to be
        // doubled.
        std::fprintf(cdb,
                     "class Common {\n"
                     "    prop Visible :: 1\n"
                     "    prop Writable :: if $1 == nil { 0 } else { 1 }\n"
                     "    prop Label :: \"object\"\n"
                     "    global ENABLED :: 1\n"
                     "}\n\n");
        if (json) std::fprintf(json, "{\"version\":\"bench.cdb 5.00 synthetic\",\"modules\":[\n");
    }

    void writeModule(FILE *cdb, FILE *json, int m) {
        std::string name = moduleName(m);
        std::fprintf(cdb, "type %s {\n    isa Common\n", name.c_str());
        std::fprintf(cdb, "    global COUNT :: %d\n", opt.instances);
        // For m = 12 this writes 112.2. The JSON globals below repeat the same arithmetic and must
        // change with it.
        std::fprintf(cdb, "    global RATE :: %d.%d\n", 100 + m, m % 10);
        for (int f = 0; f < opt.fields; f++) {
            // The defaults cycle through six forms: f6 is 18 (case 0) and f7 is 0x700 (case 1).
            // Case 3 and the Total property read f0, which exists because parseArgs refuses fewer
            // than one field.
            switch (f % 6) {
            case 0: std::fprintf(cdb, "    inst f%d :: %d\n", f, f * 3); break;
            case 1: std::fprintf(cdb, "    inst f%d :: 0x%x\n", f, 0x100 * f); break;
            case 2: std::fprintf(cdb, "    inst f%d :: \"text%d\"\n", f, f); break;
            case 3: std::fprintf(cdb, "    inst f%d :: = .f0 + %d\n", f, f); break;
            case 4: std::fprintf(cdb, "    inst f%d :: %d.5 { prop Check :: $1 >= 0 && $1 < 1000 }\n", f, f); break;
            default: std::fprintf(cdb, "    inst f%d :: nil\n", f); break;
            }
        }
        std::fprintf(cdb,
                     "    prop Total :: $a = 0, scan ($b; %s) { $a += $b.f0 }, $a\n"
                     "    prop Loop :: $a = 0, $b = 0, while $b < $1 { $a += $b * 2 %% 7, $b++ }, $a\n"
                     "    prop Pick :: if $1 > 10 { \"big\" } else { if $1 > 0 { \"small\" } else { nil } }\n"
                     "}\n",
                     name.c_str());
        if (json) {
            std::fprintf(json, "%s{\"name\":\"%s\",\"globals\":{\"COUNT\":%d,\"RATE\":%d.%d},\"instances\":[\n",
                         m ? ",\n" : "", name.c_str(), opt.instances, 100 + m, m % 10);
        }
        for (int i = 0; i < opt.instances; i++) {
            // Both texts come from one call, whether or not JSON is wanted, so the .cdb file is
            // the same with and without --json.
            auto [text, jsonText] = instanceText(m, i);
            std::fputs(text.c_str(), cdb);
            if (json) {
                if (i) std::fputs(",\n", json);
                std::fputs(jsonText.c_str(), json);
            }
        }
        std::fputs("\n", cdb);
        // Closes the instance list and this module only; the module array stays open for the next
        // one.
        if (json) std::fputs("]}", json);
    }

    // Picks one of five kinds with about equal chance, whatever the field's default is. In JSON,
    // references, expressions and externs are wrapped in an object with one key, which tells them
    // apart from plain strings. The strings hold only letters, digits and underscores, so they
    // need no escaping.
    Param paramFor(int m, int i, int f) {
        switch (pick(5)) {
        case 0: {
            int v = static_cast<int>(pick(100000));
            return {std::to_string(v), std::to_string(v)};
        }
        case 1: {
            std::string s = "name_" + std::to_string(pick(1000)) + "_" + std::to_string(f);
            return {"\"" + s + "\"", "\"" + s + "\""};
        }
        case 2: {
            // The first object has no earlier one to refer to, and pick(0) would divide by zero.
            // Object 3 can refer to objects 0 to 2, so a reference names something already written
            // above it.
            if (i == 0) return {"0", "0"};
            std::string ref = instName(m, static_cast<int>(pick(static_cast<uint32_t>(i))));
            return {ref, "{\"ref\":\"" + ref + "\"}"};
        }
        case 3: {
            int a = static_cast<int>(pick(1000)), b = static_cast<int>(pick(1000));
            std::string e = std::to_string(a) + " * 4 + " + std::to_string(b);
            return {e, "{\"expr\":\"" + e + "\"}"};
        }
        default: {
            std::string e = "@sym_" + std::to_string(pick(500));
            return {e, "{\"extern\":\"" + e.substr(1) + "\"}"};
        }
        }
    }

    std::pair<std::string, std::string> instanceText(int m, int i) {
        std::string name = instName(m, i);
        std::string cdb = "object " + name + " :: " + moduleName(m) + " {";
        std::string json = "{\"name\":\"" + name + "\",\"params\":{";
        bool first = true;
        for (int f = 0; f < opt.fields; f++) {
            // The test for derived fields comes first, so they use up no draw. About a third of
            // the others are left out, possibly f0 too, which is why the comma depends on first
            // and not on f.
            if (f % 6 == 3 || pick(3) == 0) continue;  // derived fields keep their default
            Param p = paramFor(m, i, f);
            cdb += "\n    param f" + std::to_string(f) + " :: " + p.cdb;
            json += (first ? "" : ",") + std::string("\"f") + std::to_string(f) + "\":" + p.json;
            first = false;
        }
        cdb += "\n}\n";
        json += "}}";
        return {cdb, json};
    }
};

bool parseArgs(int argc, char **argv, Options &o) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        // Captures i by reference, so taking a value also moves the argument loop past it.
        auto next = [&](const char *what) -> const char * {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "cdbgen: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (orv_cli_answered(a.c_str(), "cdbgen", kHelp, nullptr)) {
            std::exit(0);
        } else if (a == "--cdb") o.cdbPath = next("--cdb");
        else if (a == "--json") o.jsonPath = next("--json");
        else if (a == "--seed") o.seed = static_cast<uint32_t>(std::strtoul(next("--seed"), nullptr, 10));
        else if (a == "--modules") o.modules = std::atoi(next("--modules"));
        else if (a == "--instances") o.instances = std::atoi(next("--instances"));
        else if (a == "--fields") o.fields = std::atoi(next("--fields"));
        else if (a == "--size-mb") o.sizeMb = std::atof(next("--size-mb"));
        else {
            std::fprintf(stderr, "cdbgen: unknown argument '%s'\n%s", a.c_str(), kHelp);
            return false;
        }
    }
    // atoi gives 0 for text that is no number, so such counts are refused here too. The size
    // calculation in main relies on modules being at least 1.
    if (o.cdbPath.empty() || o.modules < 1 || o.instances < 1 || o.fields < 1) {
        std::fputs(kHelp, stderr);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    orv_cli_check_output("cdbgen");
    Options o;
    if (!parseArgs(argc, argv, o)) return 2;
    if (o.sizeMb > 0) {
        // A separate generator takes the sample, so the one that writes the file still starts from
        // the seed.
        Generator probe(o);
        size_t each = probe.sampleInstanceBytes();
        double total = o.sizeMb * 1024 * 1024;
        // With 10 MB, 40 modules and 200 bytes per instance, 10485760 / 8000 gives 1310 instances
        // per module. A very small size still gives one.
        o.instances = std::max(1, static_cast<int>(total / (static_cast<double>(each) * o.modules)));
    }
    FILE *cdb = std::fopen(o.cdbPath.c_str(), "wb");
    if (!cdb) {
        std::perror(o.cdbPath.c_str());
        return 1;
    }
    FILE *json = nullptr;
    if (!o.jsonPath.empty() && !(json = std::fopen(o.jsonPath.c_str(), "wb"))) {
        std::perror(o.jsonPath.c_str());
        std::fclose(cdb);
        return 1;
    }
    Generator(o).write(cdb, json);
    // fclose writes out what is still buffered, so a failure at that point shows only in its
    // result.
    bool ok = std::fclose(cdb) == 0;
    // fclose stands before ok so that the JSON file is closed even when the .cdb file failed.
    if (json) ok = std::fclose(json) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "cdbgen: writing failed\n");
        return 1;
    }
    return 0;
}
