// Converter unit tests: values compared across databases (sameValue),
// the rename table (mapName) and the change records themselves.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "changes_model.h"
#include "changes_names.h"
#include "changes_rules.h"
#include "changes_support.h"

using namespace cdbconv;

namespace {

// The value is taken by copy, so the value a row passes in stays as it was and just the copy gets
// the descriptor. Rows use this to pair one name with two descriptors, or two names with one.
CDB_Value withDesc(CDB_Value value, uint32_t desc) {
    value.desc = desc;
    return value;
}

TEST(SameValue, TagsAndPayloads) {
    const struct {
        const char *name;
        CDB_Value application;
        CDB_Value seed;
        bool same;
    } cases[] = {
        {"equal integers", integerValue(5), integerValue(5), true},
        {"different integers", integerValue(5), integerValue(6), false},
        {"integer and float", integerValue(1), floatValue(1.0f), false},
        {"equal floats", floatValue(2.5f), floatValue(2.5f), true},
        {"different floats", floatValue(2.5f), floatValue(2.25f), false},
        {"equal strings", textValue(CDB_TAG_STRING, "SRAM"), textValue(CDB_TAG_STRING, "SRAM"), true},
        {"different strings", textValue(CDB_TAG_STRING, "SRAM"), textValue(CDB_TAG_STRING, "sram"), false},
        {"string and extern of one text", textValue(CDB_TAG_STRING, "_x"), textValue(CDB_TAG_EXTERN, "_x"), false},
        {"equal externs", textValue(CDB_TAG_EXTERN, "_x"), textValue(CDB_TAG_EXTERN, "_x"), true},
        {"different externs", textValue(CDB_TAG_EXTERN, "_x"), textValue(CDB_TAG_EXTERN, "_y"), false},
        {"references by name, whatever the descriptor",
         withDesc(textValue(CDB_TAG_REFERENCE, "IDRAM"), 7), withDesc(textValue(CDB_TAG_REFERENCE, "IDRAM"), 9), true},
        {"references to different objects with one descriptor",
         withDesc(textValue(CDB_TAG_REFERENCE, "IDRAM"), 7), withDesc(textValue(CDB_TAG_REFERENCE, "IPRAM"), 7), false},
        {"sequences", withDesc(tagValue(CDB_TAG_SEQUENCE), 3), withDesc(tagValue(CDB_TAG_SEQUENCE), 4), true},
        {"nil and nil", tagValue(CDB_TAG_NIL), tagValue(CDB_TAG_NIL), true},
        {"err and err", tagValue(CDB_TAG_ERR), tagValue(CDB_TAG_ERR), true},
        {"nil and err", tagValue(CDB_TAG_NIL), tagValue(CDB_TAG_ERR), false},
        {"nil and zero", tagValue(CDB_TAG_NIL), integerValue(0), false},
    };
    for (const auto &c : cases) {
        FieldChange *field = cdbconv::newFieldChange("p", c.application, nullptr);
        // A failed ASSERT leaves the whole test, so the dereference below never sees null, but the
        // remaining rows are not run either.
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(cdbconv::sameValue(*field, c.seed), c.same) << c.name;
        // No instance record takes this field over, so the test has to free it itself.
        delete field;
    }
}

// Names match as a whole and with their case. "EDMA" becomes "EDMA_Controller", yet
// "EDMA_Channel16_XINT2" and "edma" come back unchanged. Names that are already new stay as they
// are, so mapping "HWI_TINT" gives "HWI_INT4" and mapping that again changes nothing.
TEST(MapName, RenamedAndKeptNames) {
    const struct {
        const char *name;
        const char *mapped;
    } cases[] = {
        {"EDMA_Channel4_EXTINT4", "EDMA_Channel4_EXTINT4_GPINT4"},
        {"EDMA_Channel11_TCC11", "EDMA_Channel11_TCC11_GPINT3"},
        {"EDMA_Channel15_RINT1", "EDMA_Channel15_REVT1"},
        {"HWI_TINT", "HWI_INT4"},
        {"HWI_TINT_STS", "HWI_INT4_STS"},
        {"HWI_INT26_STS", "HWI_RTOS_STS"},
        {"EDMA", "EDMA_Controller"},
        {"RTC", "RTC0"},
        {"PWR", "PWR0"},
        {"IOM", "GIO"},
        {"USEIOM", "USEGIO"},
        {"EDMA_Channel4_EXTINT4_GPINT4", "EDMA_Channel4_EXTINT4_GPINT4"},
        {"HWI_INT4", "HWI_INT4"},
        {"edma", "edma"},
        {"EDMA_Channel16_XINT2", "EDMA_Channel16_XINT2"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_STREQ(cdbconv::mapName(c.name), c.mapped) << c.name;
}

TEST(ChangeRecords, OwnTheirTextsAndListInOrder) {
    // An array rather than a literal pointer, because the test overwrites the text after the
    // record is made.
    char text[] = "SRAM";
    FieldChange *field = cdbconv::newFieldChange("mode", textValue(CDB_TAG_STRING, text), "enum");
    ASSERT_NE(field, nullptr);
    // If the record had kept the caller's pointer, its value would now read "DRAM".
    text[0] = 'D';
    EXPECT_STREQ(field->value.sval, "SRAM");
    EXPECT_STREQ(field->typeName.get(), "enum");

    InstanceChange *record = InstanceChange::make("hst0", "HST");
    ASSERT_NE(record, nullptr);
    record->addField(field);
    record->addField(cdbconv::newFieldChange("framesize", integerValue(64), nullptr));
    // Fields are added at the front, so framesize stands before mode until this call. Without it
    // the printed object would list them backwards. The integer 64 is printed as 0x40.
    record->reverseFields();
    testing::internal::CaptureStdout();
    record->print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Object HST::hst0 {\n\tmode = \"SRAM\"\n\tframesize = 0x40\n}\n");

    RecordList list;
    list.pushFront(record);
    ModuleChange *module = ModuleChange::make("HST");
    list.pushFront(module);
    // The module was pushed last and is the head until here. Reversing restores the order of
    // insertion, record first and module second.
    list.reverse();
    EXPECT_EQ(list.head(), record);
    EXPECT_EQ(record->next, module);
    // Dropping the head has to move the head on to its successor, whose own end of list stays
    // null.
    list.drop(record);
    EXPECT_EQ(list.head(), module);
    EXPECT_EQ(module->next, nullptr);
}

}  // namespace
