// Benchmark driver, the in-process warm way: Google Benchmark repeats each
// operation in one process, so caches, page tables and the allocator are
// warm. Loads the same text again and again through CDB_load from memory,
// beside RapidJSON's parse of the same content from memory, and runs the
// loop shapes (loop_shapes.h) again and again through CDB_prop.
// Uses the engine only through cdb.h; reads only the files it is given.
#include "cdb.h"
#include "loop_shapes.h"

#include <malloc.h>

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

// The largest block the C library may take from its heap rather than map on
// its own (its ceiling on 64-bit systems).
constexpr int kLargestHeapBlock = 32 * 1024 * 1024;

const char kHelp[] =
    "usage: cdb-warm [--cdb FILE.cdb --json FILE.json] [--loops N] [--label L]\n"
    "                [Google Benchmark flags]\n"
    "Repeats in one process: CDB_load of FILE.cdb from memory (load/L) and\n"
    "RapidJSON's parse of FILE.json from memory (json/L), each with the heap it\n"
    "keeps (counter heap_kB); and every loop shape with N iterations (loop/SHAPE,\n"
    "labelled with the loop's result).\n";

// Bytes of heap the process holds now (the allocator's own count, including
// blocks it mapped on their own).
double heapBytes() {
    struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

bool readFile(const char *path, std::string *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

// Every benchmark has the same counter (the CSV report wants them all): the
// heap a load keeps. A loop's result goes in the label, digit for digit.
void report(benchmark::State &state, double heapKb) { state.counters["heap_kB"] = heapKb; }

// Loads `text` into the current database from memory; CDB_OK when it loaded.
int loadFromMemory(const std::string &text) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    if (!stream) return CDB_FAILURE;
    int status = CDB_load(stream, "bench.cdb");
    std::fclose(stream);
    return status;
}

void benchLoad(benchmark::State &state, const std::string *text) {
    CDB_Handle db = CDB_create();
    CDB_setHandle(db);
    CDB_setDiagLevel(0);
    double before = heapBytes();
    if (loadFromMemory(*text) != CDB_OK) {
        state.SkipWithError("the database does not load");
        CDB_delete(db);
        return;
    }
    double held = heapBytes() - before;
    for (auto _ : state) benchmark::DoNotOptimize(loadFromMemory(*text));
    report(state, held / 1024);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
    CDB_delete(db);
}

void benchJson(benchmark::State &state, const std::string *text) {
    double held = 0;
    {
        double before = heapBytes();
        rapidjson::Document doc;
        doc.Parse(text->data(), text->size());
        if (doc.HasParseError()) {
            state.SkipWithError("the JSON text does not parse");
            return;
        }
        held = heapBytes() - before;
    }
    for (auto _ : state) {
        rapidjson::Document doc;
        doc.Parse(text->data(), text->size());
        benchmark::DoNotOptimize(doc.HasParseError());
    }
    report(state, held / 1024);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text->size()));
}

void benchLoop(benchmark::State &state, const bench::LoopShape *shape, long iterations) {
    CDB_Handle db = CDB_create();
    CDB_setHandle(db);
    CDB_setDiagLevel(0);
    CDB_Elem module{};
    if (loadFromMemory(bench::kLoopDatabase) != CDB_OK || CDB_find(bench::kLoopModule, nullptr, &module) != CDB_OK) {
        state.SkipWithError("the loop database does not load");
        CDB_delete(db);
        return;
    }
    CDB_Value arg{}, out{};
    arg.tag = CDB_TAG_INTEGER;
    arg.ival = int32_t(iterations);
    for (auto _ : state) {
        CDB_bind(1, &arg);
        CDB_prop(shape->name, &module, &module, &out);
        benchmark::DoNotOptimize(out);
    }
    if (out.tag != CDB_TAG_INTEGER) state.SkipWithError("the loop gave no integer");
    report(state, 0);
    state.SetLabel("result " + std::to_string(out.ival));
    CDB_delete(db);
}

}  // namespace

int main(int argc, char **argv) {
    // Warm memory: freed heap stays in the process for the next round
    // instead of going back to the system and faulting in again.
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    benchmark::Initialize(&argc, argv);
    const char *cdbPath = nullptr, *jsonPath = nullptr;
    std::string label = "file";
    long loops = 1000000;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (arg == "--cdb" && hasValue) {
            cdbPath = argv[++i];
        } else if (arg == "--json" && hasValue) {
            jsonPath = argv[++i];
        } else if (arg == "--loops" && hasValue) {
            loops = std::atol(argv[++i]);
        } else if (arg == "--label" && hasValue) {
            label = argv[++i];
        } else {
            std::fprintf(stderr, "cdb-warm: unknown argument '%s'\n%s", argv[i], kHelp);
            return 2;
        }
    }
    CDB_init();
    static std::string cdbText, jsonText;
    if (cdbPath && !readFile(cdbPath, &cdbText)) {
        std::perror(cdbPath);
        return 1;
    }
    if (jsonPath && !readFile(jsonPath, &jsonText)) {
        std::perror(jsonPath);
        return 1;
    }
    if (cdbPath) benchmark::RegisterBenchmark(("load/" + label).c_str(), benchLoad, &cdbText)->Unit(benchmark::kMillisecond);
    if (jsonPath) benchmark::RegisterBenchmark(("json/" + label).c_str(), benchJson, &jsonText)->Unit(benchmark::kMillisecond);
    if (loops > 0) {
        for (int s = 0; s < bench::kLoopShapeCount; s++) {
            const bench::LoopShape *shape = &bench::kLoopShapes[s];
            benchmark::RegisterBenchmark(("loop/" + std::string(shape->name)).c_str(), benchLoop, shape, loops)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    CDB_exit();
    return 0;
}
