// Benchmark: what the editor does around each user action, on one
// database, in the model layer (no widgets): opening it, listing the tree,
// describing an object's fields, the problems of the whole database (which
// the window computes again after every action), and a checked write with
// its undo. Prints one line per measure, the median of the runs. With a
// FACTOR the database is first grown (every instance repeated FACTOR times)
// into a temporary file, so the checks have as many values to go over.
#include "document.h"
#include "scale_app.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;   // medians of this many runs

double seconds(const std::function<void()> &work) {
    std::vector<double> times;
    for (int i = 0; i < kRuns; i++) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: cfgedit-bench FILE.cdb [FACTOR]\n");
        return 2;
    }
    std::string file = argv[1];
    int factor = argc == 3 ? std::atoi(argv[2]) : 1;
    char grown[] = "/tmp/cfgedit-bench.XXXXXX";
    if (factor > 1) {
        int fd = mkstemp(grown);
        if (fd < 0) return 1;
        close(fd);
        if (bench::scaleApp(argv[1], grown, factor) != 0) return 1;
        file = grown;
    }
    QString path = QString::fromStdString(file);
    cfgedit::Document doc;
    double open = seconds([&] { doc.open(path); });
    QList<cfgedit::Entry> modules;
    int instances = 0;
    double tree = seconds([&] {
        modules = doc.modules();
        instances = 0;
        for (const cfgedit::Entry &m : modules) instances += int(doc.instances(m.desc).size());
    });
    // The object with the most fields: an instance of the first module that has one.
    uint32_t object = modules.isEmpty() ? 0 : modules.first().desc;
    for (const cfgedit::Entry &m : modules) {
        QList<cfgedit::Entry> list = doc.instances(m.desc);
        if (!list.isEmpty()) {
            object = list.first().desc;
            break;
        }
    }
    QList<cfgedit::FieldInfo> fields;
    double describe = seconds([&] { fields = doc.fields(object); });
    int problems = 0;
    double check = seconds([&] { problems = int(doc.problems().size()); });
    double write = 0;
    if (!fields.isEmpty()) {
        const cfgedit::FieldInfo &f = fields.first();
        cfgedit::Value before = doc.value(object, f.desc);
        write = seconds([&] {
            doc.set(object, f.desc, before);   // an equal value: the checks run all the same
        });
    }
    if (factor > 1) unlink(grown);
    std::printf("database %s x%d: %d modules, %d instances, %d problems\n", argv[1], factor, int(modules.size()),
                instances, problems);
    std::printf("open %.6f s\ntree %.6f s\nfields of one object (%d) %.6f s\nproblems %.6f s\nchecked write %.6f s\n",
                open, tree, int(fields.size()), describe, check, write);
    return 0;
}
