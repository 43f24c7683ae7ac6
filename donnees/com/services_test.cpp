// The debug log line and the call trace flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services.h"

namespace {

// Captures log lines through the sink into a shared vector and compares them with the exact framed
// text, then drives the call trace flag through the registry seam. The fixture clears the vector
// before each log test and takes the sink out afterwards, so no line leaks from one test into the
// next.
std::vector<std::string> lines;
void Keep(const char* line) { lines.push_back(line); }

class DebugLogLines : public ::testing::Test {
protected:
    void SetUp() override {
        lines.clear();
        SetDebugLogSink(Keep);
    }
    void TearDown() override { SetDebugLogSink(nullptr); }
};

TEST_F(DebugLogLines, MessageIsFramedAsOneLine) {
    DebugLog("base ouverte : %s (%u pages)", "C:\\b.mdb", 12u);
    LogText("ordre : SELECT 1");
    // A lone percent sign must come through unchanged, which fails if LogText uses its text as the
    // format.
    LogText("100%");
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("[donnees : base ouverte : C:\\b.mdb (12 pages)]", lines[0]);
    EXPECT_EQ("[donnees : ordre : SELECT 1]", lines[1]);
    EXPECT_EQ("[donnees : 100%]", lines[2]);
}

TEST_F(DebugLogLines, MessageIsCutAt685Characters) {
    std::string longText(1000, 'x');
    LogText(longText.c_str());
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("[donnees : " + std::string(685, 'x') + "]", lines[0]);
}

TEST(JournalFlag, ReadOnceFromTheRegistryValue) {
    struct Case {
        int present;
        unsigned long value;
        int journal;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 0x80000000ul, 1}};
    for (const Case& c : cases) {
        ResetJournalFlag();
        SetJournalRegistryValue(c.present, c.value);
        LoadJournalFlag();
        EXPECT_EQ(c.journal, Journal) << c.present << " " << c.value;
        // Set once per process: a later change of the value is not seen.
        SetJournalRegistryValue(1, c.journal ? 0 : 1);
        LoadJournalFlag();
        EXPECT_EQ(c.journal, Journal);
    }
    // Leaves the flag unloaded for whatever runs next in the process.
    ResetJournalFlag();
}

}  // namespace
