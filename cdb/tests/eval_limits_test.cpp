// Evaluator tests: inputs that would exhaust the native stack end in err,
// and long chains the reader accepts are computed. Deep cases run on a
// thread with a small stack, as in a Java host.
#include <pthread.h>

#include <algorithm>
#include <functional>

#include "engine_support.h"

namespace {

using namespace enginetest;

#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kThreadStack = 8u << 20;   // sanitizer frames are several times larger
#else
constexpr size_t kThreadStack = 512u << 10; // half of a Java thread's default
#endif

void runOnSmallStack(const std::function<void()> &body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStack);
    pthread_t thread;
    auto trampoline = [](void *f) -> void * {
        (*static_cast<std::function<void()> *>(f))();
        return nullptr;
    };
    std::function<void()> copy = body;
    ASSERT_EQ(pthread_create(&thread, &attributes, trampoline, &copy), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

std::string repeat(const std::string &piece, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += piece;
    return text;
}

class EvalLimits : public EngineTest {
protected:
    // Property P of T holding `expression`, computed on the small stack.
    std::string compute(const std::string &declarations, const char *property, std::string *trace = nullptr) {
        std::string messages;
        EXPECT_EQ(loadText("type T {\n" + declarations + "\n}\n", &messages), 0) << messages.substr(0, 300);
        std::string result;
        std::string captured;
        runOnSmallStack([&] { captured = stderrOf([&] { result = show(prop(property, "T")); }); });
        if (trace) *trace = captured;
        return result;
    }
};

// Chains of properties and of fields through different names: a few hundred
// links compute, thousands give err instead of a crash.
TEST_F(EvalLimits, LongChainsOfPropertiesAndFields) {
    auto propertyChain = [](int links) {
        std::string text;
        for (int i = 0; i < links; ++i) text += "prop P" + std::to_string(i) + " :: .P" + std::to_string(i + 1) + " + 1\n";
        return text + "prop P" + std::to_string(links) + " :: 1";
    };
    EXPECT_EQ(compute(propertyChain(300), "P0"), "int 301");
    std::string trace;
    EXPECT_EQ(compute(propertyChain(5000), "P0", &trace), "err");
    auto fieldChain = [](int links) {
        std::string text;
        for (int i = 0; i < links; ++i) text += "global f" + std::to_string(i) + " :: .f" + std::to_string(i + 1) + " + 1\n";
        return text + "global f" + std::to_string(links) + " :: 1\nprop P :: .f0";
    };
    EXPECT_EQ(compute(fieldChain(200), "P"), "int 201");
    EXPECT_EQ(compute(fieldChain(5000), "P"), "err");
}

// Nesting of forms that recurse: prefix operators, assignments grouping to the
// right, conditionals inside conditionals, member chains.
TEST_F(EvalLimits, DeepNestingGivesErr) {
    const int depth = 4000;
    std::string trace;
    EXPECT_EQ(compute("prop P :: " + repeat("- ", depth) + "1", "P", &trace), "err");
    // Past the limit only the innermost failure is traced, not every level.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 3) << trace.substr(0, 200);
    EXPECT_EQ(compute("prop P :: " + repeat("$a = ", depth) + "1", "P"), "err");
    // Each "if" takes several entries of the reader's stack.
    EXPECT_EQ(compute("prop P :: " + repeat("if 1 {", depth / 2) + "1" + repeat("}", depth / 2), "P"), "err");
    EXPECT_EQ(compute("prop P :: " + repeat("{", depth) + "1" + repeat("}[0]", depth), "P"), "err");
    EXPECT_EQ(compute("prop P :: self" + repeat(".S", depth) + "\nprop S :: self", "P"), "err");
    // Below the limit the same forms compute.
    EXPECT_EQ(compute("prop P :: " + repeat("- ", 300) + "1", "P"), "int 1");
    EXPECT_EQ(compute("prop P :: " + repeat("if 1 {", 300) + "7" + repeat("}", 300), "P"), "int 7");
}

// Parentheses and left-grouping chains are walked in loops: as deep and as
// long as the reader accepts (trees up to 10000 deep), they compute.
TEST_F(EvalLimits, ParenthesesAndOperatorChainsOfAnyLength) {
    EXPECT_EQ(compute("prop P :: " + repeat("(", 4900) + "7" + repeat(")", 4900), "P"), "int 7");
    EXPECT_EQ(compute("prop P :: 1" + repeat(" + 1", 9900), "P"), "int 9901");
    EXPECT_EQ(compute("prop P :: 1" + repeat(", 2", 9900), "P"), "int 2");
    EXPECT_EQ(compute("prop P :: 0" + repeat(" || 0", 5000) + " || 9", "P"), "int 1");
    // A failure deep in a chain is traced once per enclosing node.
    std::string trace;
    EXPECT_EQ(compute("prop P :: err + 1 + 2", "P", &trace), "err");
    EXPECT_EQ(trace,
              "err + 1 + 2\n   err\n   ==> err\n"
              "err + 1 + 2\n   err + 1\n   ==> err\n"
              "err + 1 + 2\n   err + 1 + 2\n   ==> err\n");
}

// A loop that creates instances of the module it walks ends: only the
// instances there at the start are visited.
TEST_F(EvalLimits, ScanningWhileCreatingEnds) {
    ASSERT_EQ(loadText("type T { inst v :: 1 prop Grow :: scan ($a; T) { new(T) } }\n"
                       "object t1 :: T { }\nobject t2 :: T { }\n"),
              0);
    CDB_Value grown = prop("Grow", "T");
    EXPECT_EQ(grown.tag, CDB_TAG_REFERENCE);
    CDB_Elem t = find("T");
    EXPECT_EQ(CDB_scan(CDB_KIND_INSTANCE, &t), 4);
}

} // namespace
