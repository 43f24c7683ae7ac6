// Engine messages mapped to HRESULTs.
#include <gtest/gtest.h>

#include <string>

#include "error_catalogue.h"

namespace {

// The text "No value given, and read-only" carries the words of two rules and must get the
// missing-parameter number 0x80040E10, so this case pins the order of the rules. An empty text and
// a null one both get 0x80040E14, the number of a syntax error.
TEST(EngineMessages, FirstMatchingWordsDecideTheHresult) {
    struct Case {
        const char* text;
        uint32_t hresult;
    } cases[] = {
        {"The database engine cannot find the input table or query 'x'.", 0x80040E37u},
        {"No value given for one or more required parameters.", 0x80040E10u},
        {"No value given, and read-only", 0x80040E10u},
        {"Cannot update. Database or object is read-only.", 0x80004005u},
        {"Syntax error in query (SELECT, near 'x')", 0x80040E14u},
        {"", 0x80040E14u},
        {nullptr, 0x80040E14u},
    };
    for (const Case& c : cases) EXPECT_EQ(c.hresult, static_cast<uint32_t>(EngineMessageToHresult(c.text)));
}

// Bit 31 marks an HRESULT as a failure. A row left out of the table would be zero-filled, and the
// test would stop on its number or its text.
TEST(ErrorCatalogue, EveryRowHasANumberAndAText) {
    for (int i = 0; i < ProviderErrorCount; i++) {
        EXPECT_NE(0u, ProviderErrors[i].hresult & 0x80000000u) << i;
        // ASSERT rather than EXPECT, because the next line reads through the pointer.
        ASSERT_NE(nullptr, ProviderErrors[i].text);
        EXPECT_NE(0, ProviderErrors[i].text[0]);
    }
    EXPECT_EQ(0x800A0E78u, ProviderErrors[ErrorObjectClosed].hresult);
}

}  // namespace

namespace {

TEST(ErrorCatalogue, MessagesAreFilledInOrderAndCut) {
    char16_t out[300];
    FillMessage(out, 300, ErrorCannotOpen, u"C:\\a.mdb", u"fichier illisible");
    EXPECT_EQ(std::u16string(u"Cannot open database 'C:\\a.mdb' : fichier illisible."), out);
    std::u16string name(200, u'n');
    // The format has one placeholder, so second may be null. Its precision of 120 cuts the 200
    // letters.
    FillMessage(out, 300, ErrorNotAnIndex, name.c_str(), nullptr);
    EXPECT_EQ(u"'" + std::u16string(120, u'n') + u"' is not an index in this table.", out);
    // A capacity of 10 leaves nine characters and the terminator.
    FillMessage(out, 10, ErrorFileNotFound, u"C:\\long\\path.mdb", nullptr);
    EXPECT_EQ(std::u16string(u"Could not"), out);
}

}  // namespace
