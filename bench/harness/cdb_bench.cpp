// Benchmark driver: each command measures one operation in a fresh process
// and prints "<seconds> <peak kB>"; bench/run repeats them and takes medians.
// Uses the engine only through cdb.h (and RapidJSON as the reference parser).
#include "cdb.h"
#include "loop_shapes.h"
#include "measure.h"
#include "scale_app.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

namespace {

// Picks one command by its name and exact argument count, runs it once and returns its exit
// status: 0 for success, 1 when the work failed, 2 for wrong usage. Figures go to stdout, while
// side information such as counts goes to stderr so that stdout stays easy to parse. The engine
// commands go through loadQuietly or loadText, which initialise the engine before loading. Where
// the Stopwatch is created decides what is timed: load includes the loading, while readall, loop
// and props start the watch after it.
const char kHelp[] =
    "usage: cdb-bench COMMAND ARGS\n"
    "  cat FILE             read the file to nowhere (the floor)\n"
    "  json FILE.json       RapidJSON DOM parse of the file (the reference)\n"
    "  load FILE.cdb        CDB_namedLoad of the file\n"
    "  readall FILE.cdb     load, then CDB_get of every field of every module and\n"
    "                       instance (the time printed is the reading only)\n"
    "  loop N [SHAPE]       the loop shape SHAPE (default arith) with N iterations,\n"
    "                       once; prints \"<CPU seconds> <peak kB> <result>\"\n"
    "  lua SHAPE N RUNS     print the same loop as a Lua program that runs it RUNS\n"
    "                       times and prints \"<median CPU seconds> <result>\"\n"
    "  shapes               list the loop shapes, one \"NAME<TAB>description\" a line\n"
    "  props N              N CDB_prop calls of a small property\n"
    "  scale-app IN OUT K   write IN with every instance repeated K times\n"
    "The other measuring commands print \"<seconds> <peak kB>\".\n";

int cmdCat(const char *path) {
    bench::Stopwatch watch;
    int fd = open(path, O_RDONLY);
    if (fd < 0) {
        std::perror(path);
        return 1;
    }
    static char buffer[1 << 16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    close(fd);
    bench::report(watch.seconds(), bench::peakKb());
    return 0;
}

int cmdJson(const char *path) {
    bench::Stopwatch watch;
    FILE *f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // One byte more than the file, for the terminator by which Parse finds the end. It is placed
    // after the bytes really read, in case fread returns fewer.
    std::vector<char> text(static_cast<size_t>(size) + 1);
    size_t got = std::fread(text.data(), 1, static_cast<size_t>(size), f);
    std::fclose(f);
    text[got] = '\0';
    rapidjson::Document doc;
    doc.Parse(text.data());
    if (doc.HasParseError()) {
        std::fprintf(stderr, "cdb-bench: %s is not valid JSON\n", path);
        return 1;
    }
    // Taken while text and doc are both alive, so the peak covers the two and the time leaves out
    // freeing them.
    bench::report(watch.seconds(), bench::peakKb());
    return 0;
}

bool loadQuietly(const char *path) {
    CDB_init();
    CDB_setDiagLevel(0);
    if (CDB_namedLoad(path) != CDB_OK) {
        std::fprintf(stderr, "cdb-bench: %s does not load\n", path);
        return false;
    }
    return true;
}

int cmdLoad(const char *path) {
    // Started before CDB_init runs, so the engine's initialisation counts as part of the load.
    bench::Stopwatch watch;
    if (!loadQuietly(path)) return 1;
    bench::report(watch.seconds(), bench::peakKb());
    return 0;
}

// Reads every field of every module and instance; returns how many were read.
long readEverything() {
    long count = 0;
    std::vector<CDB_Elem> modules, fields, instances;
    CDB_Elem e{};
    // Each scan is run to its end into a vector before anything else is called, so no scan is
    // still being read while CDB_get runs or another scan starts.
    CDB_scan(CDB_KIND_MODULE, nullptr);
    while (CDB_next(CDB_KIND_MODULE, &e) > 0) modules.push_back(e);
    for (CDB_Elem &m : modules) {
        CDB_Value v{};
        fields.clear();
        CDB_scan(CDB_KIND_GLOBAL, &m);
        while (CDB_next(CDB_KIND_GLOBAL, &e) > 0) fields.push_back(e);
        for (CDB_Elem &f : fields) count += CDB_get(&m, &f, &v) == CDB_OK;
        fields.clear();
        // Instance fields are listed once per module and used for all its instances. A module with
        // 2 globals, 12 instance fields and 100 instances makes 2 + 100 * 12 = 1202 reads.
        CDB_scan(CDB_KIND_INSTFIELD, &m);
        while (CDB_next(CDB_KIND_INSTFIELD, &e) > 0) fields.push_back(e);
        instances.clear();
        CDB_scan(CDB_KIND_INSTANCE, &m);
        while (CDB_next(CDB_KIND_INSTANCE, &e) > 0) instances.push_back(e);
        for (CDB_Elem &i : instances)
            for (CDB_Elem &f : fields) count += CDB_get(&i, &f, &v) == CDB_OK;
    }
    return count;
}

int cmdReadAll(const char *path) {
    if (!loadQuietly(path)) return 1;
    // Only the time excludes the load: the peak is that of the whole process so far, so it still
    // contains the load.
    bench::Stopwatch watch;
    long count = readEverything();
    double seconds = watch.seconds();
    std::fprintf(stderr, "cdb-bench: read %ld values\n", count);
    bench::report(seconds, bench::peakKb());
    return 0;
}

// Loads a small database from text.
bool loadText(const std::string &text) {
    CDB_init();
    CDB_setDiagLevel(0);
    // The stream reads straight from the buffer of text, which must stay alive until fclose. Mode
    // "r" only reads, so casting away const changes nothing in text.
    FILE *f = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (!f) return false;
    int status = CDB_load(f, "bench");
    std::fclose(f);
    return status == CDB_OK;
}

// Runs one loop shape once in this fresh process.
int cmdLoop(long n, const char *shapeName) {
    const bench::LoopShape *shape = bench::findLoopShape(shapeName);
    if (!shape) {
        std::fprintf(stderr, "cdb-bench: no loop shape '%s' (see cdb-bench shapes)\n", shapeName);
        return 2;
    }
    if (!loadText(bench::kLoopDatabase)) {
        std::fprintf(stderr, "cdb-bench: the loop database does not load\n");
        return 1;
    }
    CDB_Elem module{};
    CDB_find(bench::kLoopModule, nullptr, &module);
    CDB_Value arg{};
    arg.tag = CDB_TAG_INTEGER;
    // The iteration count becomes $1 of the property and has to fit in 32 bits.
    arg.ival = static_cast<int32_t>(n);
    CDB_bind(1, &arg);
    CDB_Value out{};
    bench::Stopwatch watch;
    CDB_prop(shape->name, &module, &module, &out);
    double seconds = watch.seconds();
    // The integer is the loop's proof of work, to be compared with the Lua twin's result, so a
    // value of another type is an error and not a measurement. It is printed as a third column,
    // which bench::report does not have.
    if (out.tag != CDB_TAG_INTEGER) {
        std::fprintf(stderr, "cdb-bench: loop %s gave no integer\n", shape->name);
        return 1;
    }
    std::printf("%.6f %ld %d\n", seconds, bench::peakKb(), out.ival);
    return 0;
}

int cmdLua(const char *shapeName, long n, int runs) {
    const bench::LoopShape *shape = bench::findLoopShape(shapeName);
    // At least one run is required, because the generated program takes the median of its run
    // times and an empty list has none.
    if (!shape || runs < 1) {
        std::fprintf(stderr, "cdb-bench: no loop shape '%s' (see cdb-bench shapes)\n", shapeName);
        return 2;
    }
    std::fputs(bench::luaProgram(*shape, n, runs).c_str(), stdout);
    return 0;
}

int cmdShapes() {
    for (int s = 0; s < bench::kLoopShapeCount; s++)
        std::printf("%s\t%s\n", bench::kLoopShapes[s].name, bench::kLoopShapes[s].what);
    return 0;
}

int cmdProps(long n) {
    if (!loadText("type SMALL {\n"
                  "    global LIMIT :: 100\n"
                  "    prop Check :: $1 >= 0 && $1 < .LIMIT\n"
                  "}\n")) {
        std::fprintf(stderr, "cdb-bench: the property database does not load\n");
        return 1;
    }
    CDB_Elem module{};
    CDB_find("SMALL", nullptr, &module);
    CDB_Value arg{}, out{};
    arg.tag = CDB_TAG_INTEGER;
    long accepted = 0;
    bench::Stopwatch watch;
    for (long i = 0; i < n; i++) {
        // Goes through 0 to 199 again and again against LIMIT 100, so the condition holds in the
        // first half of each round and fails in the second. With n = 250 it holds 100 + 50 = 150
        // times. The binding below is part of the timed work.
        arg.ival = static_cast<int32_t>(i % 200);
        CDB_bind(1, &arg);
        CDB_prop("Check", &module, &module, &out);
        accepted += out.ival;
    }
    double seconds = watch.seconds();
    std::fprintf(stderr, "cdb-bench: %ld accepted\n", accepted);
    bench::report(seconds, bench::peakKb());
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0) {
        // Help that was asked for goes to stdout with status 0; a call without arguments gets it
        // on stderr with status 2.
        std::fputs(kHelp, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    std::string cmd = argv[1];
    // A known command with the wrong number of arguments matches none of these tests and ends at
    // the help text below.
    if (cmd == "cat" && argc == 3) return cmdCat(argv[2]);
    if (cmd == "json" && argc == 3) return cmdJson(argv[2]);
    if (cmd == "load" && argc == 3) return cmdLoad(argv[2]);
    if (cmd == "readall" && argc == 3) return cmdReadAll(argv[2]);
    if (cmd == "loop" && (argc == 3 || argc == 4)) return cmdLoop(std::atol(argv[2]), argc == 4 ? argv[3] : "arith");
    if (cmd == "lua" && argc == 5) return cmdLua(argv[2], std::atol(argv[3]), std::atoi(argv[4]));
    if (cmd == "shapes" && argc == 2) return cmdShapes();
    if (cmd == "props" && argc == 3) return cmdProps(std::atol(argv[2]));
    if (cmd == "scale-app" && argc == 5) return bench::scaleApp(argv[2], argv[3], std::atoi(argv[4]));
    std::fputs(kHelp, stderr);
    return 2;
}
