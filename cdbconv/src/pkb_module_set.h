// Converter layer: the chip-support module set, the module "PKB" and every
// module contained in it. Rebuilt by each phase that needs it for whichever
// database is loaded; reads that database through the engine only.
#pragma once

namespace cdbconv {

// The set holds at most this many names: the fixed table of the original
// converter, whose chip-support sources ours reproduce. A larger set keeps
// its first names, and the generated header then says the generation
// failed instead of including a part of the modules.
constexpr int kMaxPkbModules = 103;

class PkbModuleSet {
public:
    // Rebuilds the set for the loaded database: "PKB" when the database has
    // such a module, then every module whose "IsContainedIn" names a module
    // added in the round before, until a round adds nothing. A module joins
    // at most once, so containment cycles end. Returns false when more than
    // kMaxPkbModules modules belong (the set then holds the first ones).
    // Uses the engine's module scan: call it outside any module scan.
    bool build();
    // True when a module of this name belongs to the set.
    bool contains(const char *name) const;
    int size() const { return count_; }
    // The i-th name (engine text, valid while the database stays loaded).
    const char *name(int i) const { return names_[i]; }

private:
    bool add(const char *name);

    const char *names_[kMaxPkbModules] = {};
    int count_ = 0;
    bool full_ = false;
};

}  // namespace cdbconv
