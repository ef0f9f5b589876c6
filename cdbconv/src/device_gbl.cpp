// Converter layer: reading the application's GBL module for the device step
// and the platform section. Only CDB_find and CDB_get on the loaded database;
// prints the missing-value warnings to standard output.
#include "device_gbl.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cdb.h"
#include "problems.h"

namespace cdbconv {

namespace {

// The value of the global field GBL.<name>; false when GBL is not a module,
// the field is not one of its global fields, or the value is an error.
bool readGbl(const char *name, CDB_Value &value) {
    CDB_Elem gbl, field;
    if (CDB_find("GBL", nullptr, &gbl) != CDB_OK || gbl.kind != CDB_KIND_MODULE) return false;
    if (CDB_find(name, &gbl, &field) != CDB_OK || field.kind != CDB_KIND_GLOBAL) return false;
    if (CDB_get(&gbl, &field, &value) != CDB_OK) return false;
    return value.tag != CDB_TAG_ERR;
}

// A float truncated toward zero; false outside the int32 range (and for NaN),
// where the conversion would have no defined result.
bool truncateFloat(float real, int32_t &value) {
    double whole = std::trunc(static_cast<double>(real));
    if (!(whole >= INT32_MIN && whole <= INT32_MAX)) return false;
    value = static_cast<int32_t>(whole);
    return true;
}

}  // namespace

GblTextRead readGblText(const char *name, GblText &text) {
    CDB_Value value;
    if (!readGbl(name, value) || value.tag != CDB_TAG_STRING || value.sval == nullptr)
        return GblTextRead::missing;
    if (std::strlen(value.sval) >= kGblTextSize) return GblTextRead::tooLong;
    std::strcpy(text, value.sval);
    return GblTextRead::found;
}

bool readGblInteger(const char *name, int32_t &value) {
    CDB_Value read;
    if (!readGbl(name, read)) return false;
    if (read.tag == CDB_TAG_INTEGER) {
        value = read.ival;
        return true;
    }
    return read.tag == CDB_TAG_FLOAT && truncateFloat(read.fval, value);
}

GblNumber readGblNumber(const char *name) {
    GblNumber number;
    CDB_Value read;
    if (!readGbl(name, read)) return number;
    if (read.tag == CDB_TAG_INTEGER) {
        number.kind = GblNumber::integer;
        number.integerValue = read.ival;
    } else if (read.tag == CDB_TAG_FLOAT) {
        number.kind = GblNumber::real;
        number.realValue = read.fval;
    }
    return number;
}

ChipType readChipType(GblText &chip) {
    switch (readGblText("CHIPTYPE", chip)) {
    case GblTextRead::missing:
        return ChipType::missing;
    case GblTextRead::tooLong:
        return ChipType::tooLong;
    case GblTextRead::found:
        break;
    }
    if (std::strcmp(chip, "custom") == 0 || std::strcmp(chip, "other") == 0) return ChipType::notCounting;
    return ChipType::counts;
}

void warnNoChipTypeOrSubtype() {
    problem("Warning: GBL.CHIPTYPE or GBL.DSPSUBTYPE not found. The ");
    problem("application database might be too old or corrupted\n");
}

void warnNoChipType() {
    problem("Warning: GBL.CHIPTYPE not found. The application ");
    problem("database might be too old or corrupted\n");
}

void warnNoSubtype() {
    problem("Warning: GBL.DSPSUBTYPE not found. The application ");
    problem("database might be too old or corrupted\n");
}

}  // namespace cdbconv
