// Converter layer: the rename table of modules, instances and parameters
// whose names changed between releases. Pure lookup.
#include "changes_names.h"

#include <cstring>

namespace cdbconv {

namespace {

// Translates an old name to its new one in a single pass over a constant table, with whole-text,
// case-sensitive matches.
struct Rename {
    const char *oldName;
    const char *newName;
};

// A match covers the whole name, so HWI_TINT and HWI_TINT_STS each need a row. No new name is also
// listed as an old one, so mapping a name twice gives the same result as once.
constexpr Rename kRenames[] = {
    {"EDMA_Channel4_EXTINT4", "EDMA_Channel4_EXTINT4_GPINT4"},
    {"EDMA_Channel5_EXTINT5", "EDMA_Channel5_EXTINT5_GPINT5"},
    {"EDMA_Channel6_EXTINT6", "EDMA_Channel6_EXTINT6_GPINT6"},
    {"EDMA_Channel7_EXTINT7", "EDMA_Channel7_EXTINT7_GPINT7"},
    {"EDMA_Channel8_TCC8", "EDMA_Channel8_TCC8_GPINT0"},
    {"EDMA_Channel9_TCC9", "EDMA_Channel9_TCC9_GPINT1"},
    {"EDMA_Channel10_TCC10", "EDMA_Channel10_TCC10_GPINT2"},
    {"EDMA_Channel11_TCC11", "EDMA_Channel11_TCC11_GPINT3"},
    {"EDMA_Channel12_XINT0", "EDMA_Channel12_XEVT0"},
    {"EDMA_Channel13_RINT0", "EDMA_Channel13_REVT0"},
    {"EDMA_Channel14_XINT1", "EDMA_Channel14_XEVT1"},
    {"EDMA_Channel15_RINT1", "EDMA_Channel15_REVT1"},
    {"HWI_TINT", "HWI_INT4"},
    {"HWI_TINT_STS", "HWI_INT4_STS"},
    {"HWI_INT24", "HWI_BERR"},
    {"HWI_INT24_STS", "HWI_BERR_STS"},
    {"HWI_INT25", "HWI_DLOG"},
    {"HWI_INT25_STS", "HWI_DLOG_STS"},
    {"HWI_INT26", "HWI_RTOS"},
    {"HWI_INT26_STS", "HWI_RTOS_STS"},
    {"EDMA", "EDMA_Controller"},
    {"RTC", "RTC0"},
    {"PWR", "PWR0"},
    {"IOM", "GIO"},
    {"USEIOM", "USEGIO"},
};

}  // namespace

const char *mapName(const char *name) {
    // strcmp needs real text, so name must not be null.
    for (const Rename &rename : kRenames)
        if (std::strcmp(rename.oldName, name) == 0) return rename.newName;
    // This is the caller's own pointer, valid only as long as the caller's text, while a table hit
    // is a literal that lasts for the whole run.
    return name;
}

}  // namespace cdbconv
