// The call trace stays off when Journal is stored as text: a process of its own that writes
// the registry value of its Wine prefix before its first object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects.h"

namespace {

std::vector<std::string> lines;
void Keep(const char* line) { lines.push_back(line); }

TEST(CallTrace, JournalStoredAsTextLeavesTheTraceOff) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUILOR\\Donnees", 0, nullptr, 0,
                                             KEY_WRITE, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "Journal", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2));
    RegCloseKey(key);
    SetDebugLogSink(Keep);
    Connection* connection = NewConnection();
    AdoConnection* object = reinterpret_cast<AdoConnection*>(connection);
    LONG state = 5;
    object->slots->get_State(object, &state);
    EXPECT_EQ(0, state);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(&ConnectionPlainSlots, static_cast<const void*>(object->slots));
    object->slots->Release(object);
    SetDebugLogSink(nullptr);
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QUILOR\\Donnees", 0, KEY_WRITE, &key);
    RegDeleteValueA(key, "Journal");
    RegCloseKey(key);
}

}  // namespace
