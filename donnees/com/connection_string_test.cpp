// Connection string pairs, the masked log copy and the JetEngine's Data Source reader.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "connection_string.h"

namespace {

// Checks the pair splitter, the masked log copy and the Data Source reader, mostly against tables
// of inputs and expected results. Collect gathers the reported pairs in a vector, so one
// comparison covers keys, values, order and count.
typedef std::vector<std::pair<std::u16string, std::u16string>> Pairs;

void Collect(void* context, const ConnectionPair* pair) {
    static_cast<Pairs*>(context)->push_back(
        {std::u16string(pair->key, pair->keyLength), std::u16string(pair->value, pair->valueLength)});
}

Pairs Parse(const std::u16string& text) {
    Pairs pairs;
    ParseConnectionString(text.c_str(), text.size(), Collect, &pairs);
    return pairs;
}

// The quoted cases show that ";" inside quotes does not split, that the "c" after a closing quote
// is dropped, and that an unclosed quote runs to the end of the text.
TEST(ConnectionStringPairs, SplitKeysAndValuesAsWritten) {
    struct Case {
        std::u16string text;
        Pairs pairs;
    } cases[] = {
        {u"Provider=X;Data Source=C:\\db\\a.mdb", {{u"Provider", u"X"}, {u"Data Source", u"C:\\db\\a.mdb"}}},
        {u";;data source = 'C:\\x;y.mdb' ; Mode=Read", {{u"data source", u"C:\\x;y.mdb"}, {u"Mode", u"Read"}}},
        {u"Persist Security Info;", {{u"Persist Security Info", u""}}},
        {u"=abc;Data Source=x", {{u"Data Source", u"x"}}},
        {u"Pwd=\"a;b\"c;Next=1  ", {{u"Pwd", u"a;b"}, {u"Next", u"1"}}},
        {u"Open='unterminated", {{u"Open", u"unterminated"}}},
        {u"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.pairs, Parse(c.text));
    // Collect would write through the null context, so this passes only if a missing text returns
    // before any callback.
    ParseConnectionString(nullptr, 0, Collect, nullptr);
}

// Both lengths exceed the limits of 79 and 399, yet one pair must come out: the excess is
// discarded, not read as another pair.
TEST(ConnectionStringPairs, KeysAndValuesAreCut) {
    std::u16string key(100, u'k'), value(500, u'v');
    Pairs pairs = Parse(key + u"=" + value);
    ASSERT_EQ(1u, pairs.size());
    EXPECT_EQ(std::u16string(79, u'k'), pairs[0].first);
    EXPECT_EQ(std::u16string(399, u'v'), pairs[0].second);
}

// "Passwor" is one letter short of the secret word and "Pw" is not "pwd", so both values stay
// visible. In the spaced case the blank after "=" survives, while the one before ";" goes with the
// value.
TEST(ConnectionStringMask, HidesPasswordValuesQuotedOrNot) {
    struct Case {
        std::u16string text;
        const char* logged;
    } cases[] = {
        {u"Data Source=a.mdb;Jet OLEDB:Database Password=secret", "Data Source=a.mdb;Jet OLEDB:Database Password=***"},
        {u"pwd='se;cret';User=x", "pwd=***;User=x"},
        {u"PASSWORD = \"a;b\" ; x=1", "PASSWORD = ***; x=1"},
        {u"Pw=shown;Passwor=shown", "Pw=shown;Passwor=shown"},
        {u"Data Source=\u00e9t\u00e9.mdb", "Data Source=?t?.mdb"},
    };
    for (const Case& c : cases) {
        char out[400];
        MaskConnectionString(c.text.c_str(), c.text.size(), out, 399);
        EXPECT_STREQ(c.logged, out);
    }
}

// 259 characters just fit with the closing zero; 260 must give an empty path, not a shortened one.
TEST(DataSourceReader, FindsThePathInAnyForm) {
    struct Case {
        std::u16string text;
        int found;
        std::u16string path;
    } cases[] = {
        {u"Provider=X;Data Source=C:\\a.mdb", 1, u"C:\\a.mdb"},
        {u"DATA SOURCE = \"C:\\b c.mdb\" ;x=1", 1, u"C:\\b c.mdb"},
        {u"Data Sourcex;data source=d.mdb", 1, u"d.mdb"},
        {u"Data Source=   ;", 0, u""},
        {u"Provider=x", 0, u""},
        {u"Data Source=" + std::u16string(259, u'p'), 1, std::u16string(259, u'p')},
        {u"Data Source=" + std::u16string(260, u'p'), 0, u""},
    };
    for (const Case& c : cases) {
        char16_t out[DataSourceChars + 1];
        EXPECT_EQ(c.found, ExtractDataSource(c.text.c_str(), out));
        EXPECT_EQ(c.path, std::u16string(out));
    }
    char16_t out[DataSourceChars + 1];
    EXPECT_EQ(0, ExtractDataSource(nullptr, out));
}

}  // namespace
