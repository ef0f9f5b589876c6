// CString, the library's text type: made from null, C and std::string
// texts, compared by content, appended to.
#include <gtest/gtest.h>

#include <string>

#include "CfgLaunch.h"

namespace {

TEST(CString, MadeFromNullIsEmptyAndNeverReadsBackNull) {
    const char *none = nullptr;
    CString fromNull(none), byDefault;
    for (const CString *s : {&fromNull, &byDefault}) {
        EXPECT_TRUE(s->IsEmpty());
        EXPECT_EQ(s->GetLength(), 0);
        ASSERT_NE(static_cast<const char *>(*s), nullptr);
        EXPECT_STREQ(*s, "");
    }
    EXPECT_TRUE(fromNull == none);
}

TEST(CString, ComparesByContentAndAppends) {
    CString a("config"), b(std::string("config"));
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "config");
    EXPECT_TRUE("config" == a);
    EXPECT_FALSE(a != "config");
    EXPECT_TRUE(a != "Config");  // case counts
    a += "/";
    a += CString("lib");
    a += ';';
    a += static_cast<const char *>(nullptr);
    EXPECT_STREQ(a, "config/lib;");
    EXPECT_EQ(a.GetLength(), 11);
    EXPECT_EQ(std::string(CString("x") + "y" + CString("z")), "xyz");
    a.Empty();
    EXPECT_TRUE(a.IsEmpty());
    // Texts with bytes beyond ASCII (UTF-8) count bytes.
    EXPECT_EQ(CString("\xc3\xa9").GetLength(), 2);
}

}  // namespace
