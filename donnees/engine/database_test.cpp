// Opening, sharing and closing database files, and the page cache.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builder.h"
#include "catalog.h"
#include "database.h"
#include "file_faults.h"
#include "masking.h"
#include "settings.h"

namespace {

namespace fs = std::filesystem;

// Tests the open-database table and the page cache on files built in a temporary folder. The first
// group writes a small database, damages or copies it, opens it through OpenDatabaseFile and
// checks the entry, the error text, the log and sometimes the file's bytes. The second group, on
// PageCacheTest, skips the table and works on a bare handle, so that single pages, evictions and
// failing writes can be followed. Settings, the file layer and the table itself are process-wide,
// so each test starts from cleared settings and the tear-down puts all three back.
class DatabaseFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDonneesSettingOverrides();
        folder = MakeTempFolder("base");
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override {
        // An ASSERT leaves a test early with references still held. Each slot is released down to
        // zero, or the next test would find it in use. This comes before the file layer is reset,
        // so the files close under the layer the test installed.
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
        SetFileLayer(nullptr);
        ClearDonneesSettingOverrides();
        // The error_code form keeps a failed removal from throwing out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::u8path(folder), ec);
    }
    std::string Path(const std::string& name) const { return folder + "/" + name; }
    std::string WriteBuilt(JetFileBuilder& b, const std::string& name) {
        std::string p = Path(name);
        EXPECT_EQ(1, b.WriteTo(p));
        return p;
    }
    // Builds a database of one table with one row. A key other than 0 masks its pages.
    std::string WriteSmall(const std::string& name, uint32_t key = 0) {
        JetFileBuilder b(key);
        BuilderTable t;
        t.name = u"Contacts";
        t.columns = {{u"Numero", JetLong, 0, 4}, {u"Indicatif", JetText, 1, 40}};
        BuilderTable& table = b.AddTable(t);
        b.AddRowToTable(table, {Int32Value(1), TextValue(u"F4QLR")});
        return WriteBuilt(b, name);
    }
    OpenDatabaseEntry* Open(const std::string& path, int readOnly = 0) {
        return OpenDatabaseFile(ToUtf16(path).c_str(), readOnly, errorText);
    }
    std::string folder;
    // Holds the reason of the latest Open only: each call empties it first.
    char errorText[FirstErrorBytes];
};

// One way to damage a good file and the text the open must give. The damage is a plain function
// pointer, so its lambdas cannot capture anything.
struct OpenCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>& bytes);
    const char* error;  // none: opens
};

// The cases follow the order of the checks: size, signature, format byte, then the catalogue.
// Cutting the file to two pages leaves pages 0 and 1, so the header passes and the open fails on
// page 2, where the catalogue's definition starts.
TEST_F(DatabaseFiles, OpenChecksTheHeaderPageInOrder) {
    const OpenCase cases[] = {
        {"empty file", [](std::vector<uint8_t>& b) { b.clear(); }, "fichier illisible"},
        {"shorter than a page", [](std::vector<uint8_t>& b) { b.resize(4095); }, "fichier illisible"},
        {"wrong value at 0", [](std::vector<uint8_t>& b) { b[1] = 2; }, "ce fichier n'est pas une base .mdb"},
        {"wrong signature", [](std::vector<uint8_t>& b) { b[13] = 'j'; }, "ce fichier n'est pas une base .mdb"},
        {"Jet 3", [](std::vector<uint8_t>& b) { b[0x14] = 0; }, "base .mdb d'une autre version que la 4 (pas lue)"},
        {"later format", [](std::vector<uint8_t>& b) { b[0x14] = 2; },
         "base .mdb d'une autre version que la 4 (pas lue)"},
        {"partial last page", [](std::vector<uint8_t>& b) { b.resize(b.size() + 100, 0xEE); }, nullptr},
        {"catalogue page missing", [](std::vector<uint8_t>& b) { b.resize(2 * PageSize); }, "page illisible"},
    };
    std::string good = WriteSmall("modele.mdb");
    std::vector<uint8_t> original = ReadFileBytes(good);
    for (const OpenCase& c : cases) {
        // Each case damages its own copy, so no damage carries over to the next one.
        std::vector<uint8_t> bytes = original;
        c.damage(bytes);
        std::string p = Path(std::string(c.name) + ".mdb");
        ASSERT_EQ(1, WriteFileBytes(p, bytes));
        OpenDatabaseEntry* e = Open(p);
        if (c.error) {
            EXPECT_EQ(nullptr, e) << c.name;
            EXPECT_STREQ(c.error, errorText) << c.name;
        } else {
            ASSERT_NE(nullptr, e) << c.name << ": " << errorText;
            // The count is a whole division: the 100 bytes added by the partial-page case do not
            // make a page, so the original size gives the expected number.
            EXPECT_EQ(original.size() / PageSize, e->database->pages) << c.name;
            ReleaseOpenDatabase(e);
        }
        // Neither a refused open nor a released one may keep a slot.
        for (const OpenDatabaseEntry& slot : OpenDatabaseTable) EXPECT_EQ(0, slot.referenceCount) << c.name;
    }
}

// Like OpenCase, but the damage also receives the builder, which knows on which page it placed
// things. A null error means that either outcome is accepted.
struct HostileCase {
    const char* name;
    void (*damage)(JetFileBuilder& b, std::vector<uint8_t>& bytes);
    const char* error;
};

// Writes the value low byte first, as the file stores it: 0x00FFFFFF becomes FF FF FF 00.
void Put32At(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}

TEST_F(DatabaseFiles, HostileFilesGiveTheirTextAndOpenNothing) {
    const HostileCase cases[] = {
        {"cut after the catalogue definition",
         [](JetFileBuilder&, std::vector<uint8_t>& b) { b.resize(4 * PageSize); }, "carte des pages d'une table illisible"},
        {"catalogue chain points past the end",
         [](JetFileBuilder&, std::vector<uint8_t>& b) { Put32At(&b[2 * PageSize + 4], 0x00FFFFFF); }, "page illisible"},
        {"catalogue chain loops on itself",
         [](JetFileBuilder&, std::vector<uint8_t>& b) { Put32At(&b[2 * PageSize + 4], 2); }, nullptr},
        {"catalogue column name runs past the page",
         [](JetFileBuilder&, std::vector<uint8_t>& b) {
             // The offset is 63 + 150 = 213 bytes into page 2. The two bytes put there read as
             // 0x7FFE, or 32766, far more than a page of 4096 bytes holds.
             size_t nameAt = 2 * PageSize + 0x3F + 6 * 25;
             b[nameAt] = 0xFE, b[nameAt + 1] = 0x7F;
         },
         "definition de table illisible"},
        {"catalogue usage map row past its page",
         [](JetFileBuilder&, std::vector<uint8_t>& b) { Put32At(&b[2 * PageSize + 0x37], 1u << 8 | 200); },
         "carte des pages d'une table illisible"},
        {"catalogue data page with a wild slot",
         [](JetFileBuilder& builder, std::vector<uint8_t>& b) {
             // The entry of slot 0 sits at offset 14 and becomes 0x1FFF. GetRowSlot then computes
             // a start of 8191 against an end of 4096 and refuses the slot, so that row is passed
             // over or the open fails with a text.
             uint32_t page = builder.catalog.dataPages.front();
             b[page * PageSize + 14] = 0xFF, b[page * PageSize + 15] = 0x1F;
         },
         nullptr},
    };
    for (const HostileCase& c : cases) {
        // A fresh builder for each case keeps its page numbers in step with the bytes being
        // damaged.
        JetFileBuilder builder;
        BuilderTable t;
        t.name = u"Contacts";
        t.columns = {{u"Numero", JetLong, 0, 4}};
        builder.AddTable(t);
        std::vector<uint8_t> bytes = builder.Bytes();
        c.damage(builder, bytes);
        std::string p = Path(std::string(c.name) + ".mdb");
        ASSERT_EQ(1, WriteFileBytes(p, bytes));
        OpenDatabaseEntry* e = Open(p);
        if (c.error) {
            EXPECT_EQ(nullptr, e) << c.name;
            EXPECT_STREQ(c.error, errorText) << c.name;
        } else if (e) {
            // Read as far as it goes, never outside the file's pages.
            FindTable(e->database, u"Contacts");
            ReleaseOpenDatabase(e);
        } else {
            // When no exact text is expected, a refusal must still give some reason.
            EXPECT_STRNE("", errorText) << c.name;
        }
    }
}

TEST_F(DatabaseFiles, MissingFileGivesNoneWithAnEmptyText) {
    // The old text is planted to show that the open clears it, since an empty text is how a file
    // that cannot be opened is told apart from a bad one.
    strcpy(errorText, "ancien texte");
    EXPECT_EQ(nullptr, Open(Path("absente.mdb")));
    EXPECT_STREQ("", errorText);
}

// The catalogue's own pages are masked too, so finding the table proves that the key from page 0
// was applied to them. The lookup in lower case also shows that table names match without regard
// to case.
TEST_F(DatabaseFiles, MaskedDatabaseOpensAndItsCatalogueReads) {
    std::string p = WriteSmall("masquee.mdb", 0x5A3C9E11);
    // Must exist before the open, which logs its line while it runs.
    LogCapture log;
    OpenDatabaseEntry* e = Open(p);
    ASSERT_NE(nullptr, e) << errorText;
    EXPECT_EQ(1, e->database->encrypted);
    EXPECT_EQ(0x5A3C9E11u, e->database->pageKey);
    EXPECT_NE(nullptr, FindTable(e->database, u"contacts"));
    EXPECT_TRUE(log.Contains("base ouverte : ")) << (log.lines.empty() ? "" : log.lines[0]);
    // The bracket right after the count also shows that the open was not read-only, as that would
    // add a mention before it.
    EXPECT_TRUE(log.Contains(" pages, 1 table(s))"));
}

TEST_F(DatabaseFiles, RealFilesOfOtherVersionsAreRefused) {
    struct Fixture {
        const char* file;
        const char* error;
    } fixtures[] = {
        {"nwind.mdb", "base .mdb d'une autre version que la 4 (pas lue)"},
        // A file of a later format with another signature: refused before its format byte is looked at.
        {"ASampleDatabase.accdb", "ce fichier n'est pas une base .mdb"},
    };
    for (const Fixture& f : fixtures) {
        std::string copy = Path(f.file);
        // Opens a copy, so the fixture itself stays untouched.
        ASSERT_EQ(1, CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/" + f.file, copy)) << f.file;
        EXPECT_EQ(nullptr, Open(copy)) << f.file;
        EXPECT_STREQ(f.error, errorText) << f.file;
    }
}

// Opens a real file writable and closes it again. With no page changed, the close must leave the
// file byte for byte as it was.
TEST_F(DatabaseFiles, RealJet4FileOpensWithItsCatalogue) {
    std::string copy = Path("DateTestDatabase.mdb");
    ASSERT_EQ(1, CopyFileBytes(std::string(QUILOR_FIXTURES) + "/jet/DateTestDatabase.mdb", copy));
    std::vector<uint8_t> before = ReadFileBytes(copy);
    LogCapture log;
    OpenDatabaseEntry* e = Open(copy);
    ASSERT_NE(nullptr, e) << errorText;
    EXPECT_EQ(before.size() / PageSize, e->database->pages);
    EXPECT_GT(CountUserTables(e->database), 0);
    ReleaseOpenDatabase(e);
    EXPECT_TRUE(log.Contains("base fermee : "));
    EXPECT_EQ(before, ReadFileBytes(copy));
}

// Follows the reference count through several spellings of one path. It goes 1, 2 with the dotted
// path, 3 with the relative one, then back to 2 after a release; Windows adds and drops one more
// before the final two releases.
TEST_F(DatabaseFiles, SamePathSharesOneSlot) {
    std::string p = WriteSmall("partagee.mdb");
    OpenDatabaseEntry* first = Open(p);
    ASSERT_NE(nullptr, first) << errorText;
    // The second open does not read Ecriture again: the shared open stays writable.
    SetDonneesSettingOverride("Ecriture", "non");
    std::string other = p;
    for (char& c : other)
        if (c >= 'a' && c <= 'z') c = (char)(c - 32);
    OpenDatabaseEntry* second = Open(folder + "/./partagee.mdb");
    EXPECT_EQ(first, second);
    // The current folder belongs to the whole process, so it is put back right after the relative
    // open.
    fs::path cwd = fs::current_path();
    fs::current_path(fs::u8path(folder));
    EXPECT_EQ(first, Open("partagee.mdb"));
    fs::current_path(cwd);
    ReleaseOpenDatabase(first);
#ifdef _WIN32
    // Windows paths ignore case.
    EXPECT_EQ(first, Open(other));
    EXPECT_EQ(3, first->referenceCount);
    ReleaseOpenDatabase(first);
#else
    EXPECT_EQ(2, first->referenceCount);
#endif
    // Still writable, although the setting was changed to non before the later opens.
    EXPECT_EQ(0, first->database->readOnly);
    ReleaseOpenDatabase(first);
    EXPECT_EQ(1, first->referenceCount);
    ReleaseOpenDatabase(first);
    EXPECT_EQ(0, first->referenceCount);
    // The last release clears the whole slot, the handle's pointer included.
    EXPECT_EQ(nullptr, first->database);
}

// Fills all 16 slots with different files. The next open fails for want of a slot, not because of
// its file: the same file opens once slot 3 is released.
TEST_F(DatabaseFiles, SeventeenthDatabaseIsRefused) {
    std::vector<OpenDatabaseEntry*> open;
    for (int i = 0; i < OpenDatabaseSlots; i++) {
        OpenDatabaseEntry* e = Open(WriteSmall("base" + std::to_string(i) + ".mdb"));
        ASSERT_NE(nullptr, e) << errorText;
        open.push_back(e);
    }
    EXPECT_EQ(nullptr, Open(WriteSmall("de_trop.mdb")));
    EXPECT_STREQ("too many databases open", errorText);
    ReleaseOpenDatabase(open[3]);
    EXPECT_NE(nullptr, Open(Path("de_trop.mdb"))) << errorText;
}

TEST_F(DatabaseFiles, EcritureNonOpensReadOnlyAndNothingIsWritten) {
    // Three spellings that must count as no, whatever the case of the letters.
    for (const char* value : {"Non", "n", "0"}) {
        std::string p = WriteSmall(std::string("lecture_") + value + ".mdb");
        std::vector<uint8_t> before = ReadFileBytes(p);
        SetDonneesSettingOverride("Ecriture", value);
        LogCapture log;
        OpenDatabaseEntry* e = Open(p);
        ASSERT_NE(nullptr, e) << errorText;
        EXPECT_EQ(1, e->database->readOnly);
        EXPECT_TRUE(log.Contains("reglage Ecriture=non : la base s'ouvre en lecture seule"));
        EXPECT_TRUE(log.Contains(", lecture seule)"));
        // The refusal must come before any effect on disk: the file keeps its bytes and no backup
        // copy appears in the folder.
        EXPECT_EQ(nullptr, GetPageForWrite(e->database, 3));
        EXPECT_STREQ("base en lecture seule", e->database->firstError);
        ReleaseOpenDatabase(e);
        EXPECT_EQ(before, ReadFileBytes(p));
        for (const auto& f : std::filesystem::directory_iterator(std::filesystem::u8path(folder)))
            EXPECT_EQ(std::string::npos, f.path().u8string().find(".sauvegarde-"));
    }
}

// Two roads to the same mode: the caller asks for it, or the file layer refuses the writable open
// and OpenDatabaseFile tries again for reading.
TEST_F(DatabaseFiles, ReadOnlyRequestAndRefusedWriteAccessBothOpenReadOnly) {
    std::string p = WriteSmall("demande.mdb");
    OpenDatabaseEntry* e = Open(p, 1);
    ASSERT_NE(nullptr, e) << errorText;
    EXPECT_EQ(1, e->database->readOnly);
    ReleaseOpenDatabase(e);
    // Installed after the first entry is released, so that the second open is a real one and not a
    // shared slot.
    FileFaults& faults = InstallFaultyFileLayer();
    faults.failOpenWritable = 1;
    e = Open(p);
    ASSERT_NE(nullptr, e) << errorText;
    EXPECT_EQ(1, e->database->readOnly);
}

// Pages whose bytes say which page they are.
std::vector<uint8_t> NumberedPages(uint32_t count) {
    // Widened before the multiplication, so that the size is not computed in 32 bits.
    std::vector<uint8_t> bytes((size_t)count * PageSize);
    for (uint32_t n = 0; n < count; n++)
        for (int i = 0; i < PageSize; i += 4) memcpy(&bytes[(size_t)n * PageSize + i], &n, 4);
    return bytes;
}

// Gives each test a handle on a file whose pages hold their own number, so a page's first bytes
// tell which one a slot really contains. These handles are not in OpenDatabaseTable, so the
// tear-down does not reach them: each test closes its own.
class PageCacheTest : public DatabaseFiles {
protected:
    DatabaseHandle* Handle(uint32_t pages, uint32_t key = 0) {
        path = Path("pages.bin");
        std::vector<uint8_t> bytes = NumberedPages(pages);
        if (key) {
            DatabaseHandle masking = {};
            masking.pageKey = key;
            // Page 0 stays plain and masking starts at page 1. The cipher is its own inverse, so
            // the same call that masks here unmasks when the cache reads the page.
            for (uint32_t n = 1; n < pages; n++) PageCipher(&masking, n, &bytes[(size_t)n * PageSize]);
        }
        EXPECT_EQ(1, WriteFileBytes(path, bytes));
        void* file = CurrentFileLayer()->open(ToUtf16(path).c_str(), 1);
        EXPECT_NE(nullptr, file);
        DatabaseHandle* d = NewDatabaseHandle(file, 0);
        // Page 0 is not checked on this path, so the key it would have given is set by hand.
        d->pageKey = key;
        d->encrypted = key != 0;
        return d;
    }
    static uint32_t First(DatabaseHandle* d, int slot) {
        uint32_t v;
        memcpy(&v, PageBytes(d, slot), 4);
        return v;
    }
    std::string path;
};

// Four pages are numbered 0 to 3, so 4 is the first number refused.
TEST_F(PageCacheTest, PagePastTheEndIsUnreadable) {
    DatabaseHandle* d = Handle(4);
    EXPECT_EQ(4u, d->pages);
    EXPECT_GE(GetPage(d, 3), 0);
    EXPECT_EQ(-1, GetPage(d, 4));
    EXPECT_STREQ("page illisible", d->firstError);
    CloseDatabaseHandle(d);
}

// Pages 1 to 128 fill the cache exactly, each with a newer stamp than the one before. Page 129
// must then take the slot of the page used longest ago.
TEST_F(PageCacheTest, The129thPageEvictsTheSmallestStamp) {
    DatabaseHandle* d = Handle(200);
    int slotOfPage2 = -1;
    for (uint32_t n = 1; n <= 128; n++) {
        int s = GetPage(d, n);
        ASSERT_GE(s, 0);
        if (n == 2) slotOfPage2 = s;
    }
    GetPage(d, 1);  // page 1 used again: page 2 is now the oldest
    int s = GetPage(d, 129);
    EXPECT_EQ(slotOfPage2, s);
    EXPECT_EQ(129u, First(d, s));
    // Unused slots count as page 0, so only a slot really holding page 2 can fail this.
    for (const PageCacheSlot& slot : d->cache->slots) EXPECT_NE(2u, slot.inUse ? slot.page : 0u);
    CloseDatabaseHandle(d);
}

// Changes page 5, pushes it out with 128 other pages, and compares the file with the masked form
// and the page read again with the plain one.
TEST_F(PageCacheTest, DirtyVictimIsWrittenMaskedWhileTheCacheStaysPlain) {
    const uint32_t key = 0x0BADF00D;
    DatabaseHandle* d = Handle(200, key);
    uint8_t* p = GetPageForWrite(d, 5);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(5u, First(d, GetPage(d, 5)));  // unmasked on the way in
    memset(p + 100, 0xAB, 50);
    uint8_t plain[PageSize];
    // Copied now, because p points into a cache slot that another page will take over.
    memcpy(plain, p, PageSize);
    // Pages 10 to 137 are as many as the cache has slots, so page 5 cannot stay.
    for (uint32_t n = 10; n < 10 + 128; n++) ASSERT_GE(GetPage(d, n), 0);
    std::vector<uint8_t> file = ReadFileBytes(path);
    uint8_t expected[PageSize];
    memcpy(expected, plain, PageSize);
    PageCipher(d, 5, expected);
    EXPECT_EQ(0, memcmp(expected, &file[5 * PageSize], PageSize));
    int s = GetPage(d, 5);
    EXPECT_EQ(0, memcmp(plain, PageBytes(d, s), PageSize));
    CloseDatabaseHandle(d);
}

static int FailingWrite(void*, uint32_t, const uint8_t*) { return 0; }

// A page whose write fails holds the only copy of its change, so the cache must keep it and use
// another slot, or refuse the read when no slot can be freed.
TEST_F(PageCacheTest, FailedWriteBackKeepsTheDirtyPage) {
    DatabaseHandle* d = Handle(400);
    uint8_t* p = GetPageForWrite(d, 5);
    ASSERT_NE(nullptr, p);
    p[200] = 0x77;
    d->writePage = FailingWrite;
    // Page 5 is the oldest: its write-back fails, a clean page makes room instead.
    for (uint32_t n = 10; n < 10 + 200; n++) ASSERT_GE(GetPage(d, n), 0) << n;
    EXPECT_STREQ("ecriture d'une page refusee", d->firstError);
    // Stays false if page 5 has left the cache altogether.
    bool kept = false;
    for (const PageCacheSlot& s : d->cache->slots)
        if (s.inUse && s.page == 5) kept = s.dirty && s.bytes[200] == 0x77;
    EXPECT_TRUE(kept);
    // Every page dirty and unwritable: the read fails and keeps them all.
    for (int i = 0; i < PageCacheSlots; i++) ASSERT_NE(nullptr, GetPageForWrite(d, d->cache->slots[i].page));
    // The handle keeps its first error, so it is cleared to show that the next read sets the text
    // itself.
    ClearError(d);
    // Page 399 has not been read yet, so it needs a slot, and each one now holds a page that
    // cannot be written.
    EXPECT_EQ(-1, GetPage(d, 399));
    EXPECT_STREQ("ecriture d'une page refusee", d->firstError);
    int dirty = 0;
    for (const PageCacheSlot& s : d->cache->slots) dirty += s.inUse && s.dirty;
    EXPECT_EQ(PageCacheSlots, dirty);
    // Once the file takes writes again, nothing was lost.
    EXPECT_EQ(0, FlushPages(d));
    d->writePage = FileWritePage;
    EXPECT_EQ(1, FlushPages(d));
    CloseDatabaseHandle(d);
    std::vector<uint8_t> file = ReadFileBytes(path);
    EXPECT_EQ(0x77, file[5 * PageSize + 200]);
}

static int writesSeen = 0;
// Counts calls from 1, so the second, fourth and sixth fail. The counter outlives a test and must
// be set to 0 before use.
static int FailEverySecondWrite(void* file, uint32_t page, const uint8_t* buffer) {
    if (++writesSeen % 2 == 0) return 0;
    return FileWritePage(file, page, buffer);
}

// Six changed pages give six attempts, three of which fail. The flush reports failure but does not
// stop at the first one, and only the failed pages stay dirty for the next flush.
TEST_F(PageCacheTest, FlushWalksOnAfterAFailureAndKeepsFailedPagesDirty) {
    DatabaseHandle* d = Handle(20);
    for (uint32_t n = 1; n <= 6; n++) GetPageForWrite(d, n)[300] = (uint8_t)(0x40 + n);
    writesSeen = 0;
    d->writePage = FailEverySecondWrite;
    EXPECT_EQ(0, FlushPages(d));
    EXPECT_EQ(6, writesSeen);
    EXPECT_STREQ("ecriture d'une page refusee", d->firstError);
    int dirty = 0;
    for (const PageCacheSlot& s : d->cache->slots) dirty += s.inUse && s.dirty;
    EXPECT_EQ(3, dirty);
    d->writePage = FileWritePage;
    EXPECT_EQ(1, FlushPages(d));
    CloseDatabaseHandle(d);
    std::vector<uint8_t> file = ReadFileBytes(path);
    // The bytes 0x41 to 0x46 must all be there: three from the first flush, three from the second.
    for (uint32_t n = 1; n <= 6; n++) EXPECT_EQ(0x40 + n, file[n * PageSize + 300]);
}

// After the close no handle is left to ask for an error, so the log is where the lost page shows.
TEST_F(PageCacheTest, CloseLogsAPageItCouldNotWrite) {
    DatabaseHandle* d = Handle(20);
    GetPageForWrite(d, 7)[0] = 1;
    d->writePage = FailingWrite;
    LogCapture log;
    CloseDatabaseHandle(d);
    EXPECT_TRUE(log.Contains("la page 7 n'a pas pu etre ecrite")) << (log.lines.empty() ? "" : log.lines[0]);
}

TEST_F(PageCacheTest, FileWriteFailureIsLoggedWithItsStep) {
    DatabaseHandle* d = Handle(20);
    FileFaults& faults = InstallFaultyFileLayer();
    // The first write stops after 1000 bytes of the page; the log line must name the step, the
    // system's error and that count.
    faults.failWriteAt = 1;
    faults.writtenBeforeFailure = 1000;
    GetPageForWrite(d, 3)[0] = 9;
    LogCapture log;
    EXPECT_EQ(0, FlushPages(d));
    EXPECT_TRUE(log.Contains("ecriture de la page 3 refusee par le systeme (ecriture, erreur 112, 1000 octet(s) ecrits)"))
        << (log.lines.empty() ? "" : log.lines[0]);
    CloseDatabaseHandle(d);
}

// A read that brings 100 bytes instead of a full page must fail as a whole, not hand out a
// half-filled slot.
TEST_F(PageCacheTest, ShortReadIsUnreadable) {
    DatabaseHandle* d = Handle(20);
    FileFaults& faults = InstallFaultyFileLayer();
    faults.shortReadAt = 1;
    faults.shortReadBytes = 100;
    EXPECT_EQ(-1, GetPage(d, 4));
    EXPECT_STREQ("page illisible", d->firstError);
    // The fault hits only the first read. The second one succeeds, so the failure was not
    // remembered for that page.
    EXPECT_GE(GetPage(d, 4), 0);
    CloseDatabaseHandle(d);
}

}  // namespace
