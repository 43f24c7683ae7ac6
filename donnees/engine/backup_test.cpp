// Dated copies made before the first change of a database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup.h"
#include "builder.h"
#include "database.h"
#include "file_faults.h"
#include "settings.h"
#include "table_definition.h"

namespace {

namespace fs = std::filesystem;

// Drives the copy made before a database's first change, using real files in a temporary folder.
// Each fixture test builds base.mdb, opens it and asks for page 5 for writing, the call that sets
// off the copy, then judges the outcome by the folder's contents, the captured log or the handle's
// state. SetUp keeps the file's bytes in original, the reference for a copy and for an untouched
// database. Setting overrides, the file layer and the table of open databases outlive a test, so
// TearDown resets them before it deletes the folder.
class BackupCopies : public ::testing::Test {
protected:
    void SetUp() override {
        ClearDonneesSettingOverrides();
        folder = MakeTempFolder("copies");
        ASSERT_FALSE(folder.empty());
        // More than one 64 KB chunk, so a copy takes several writes.
        JetFileBuilder b;
        BuilderTable t;
        t.name = u"Journal";
        t.columns = {{u"Numero", JetLong, 0, 4}};
        b.AddTable(t);
        for (int i = 0; i < 30; i++) b.AddPage();
        path = folder + "/base.mdb";
        ASSERT_EQ(1, b.WriteTo(path));
        original = ReadFileBytes(path);
    }
    void TearDown() override {
        // A failed ASSERT leaves its test early with databases still open, so the remaining
        // references are dropped here, before the folder holding their files goes.
        for (OpenDatabaseEntry& e : OpenDatabaseTable)
            while (e.referenceCount > 0) ReleaseOpenDatabase(&e);
        SetFileLayer(nullptr);
        ClearDonneesSettingOverrides();
        std::error_code ec;
        fs::remove_all(fs::u8path(folder), ec);
    }
    OpenDatabaseEntry* Open() {
        char error[FirstErrorBytes];
        OpenDatabaseEntry* e = OpenDatabaseFile(ToUtf16(path).c_str(), 0, error);
        EXPECT_NE(nullptr, e) << error;
        return e;
    }
    // A first write: 1 when it went through.
    int FirstWrite(OpenDatabaseEntry* e) {
        // A refusal by the gate shows up here as a null page, before anything is changed. The new
        // byte reaches the file when FlushPages writes the page.
        uint8_t* p = GetPageForWrite(e->database, 5);
        if (!p) return 0;
        p[100] = 0x5A;
        return FlushPages(e->database);
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        // directory_iterator gives names in no set order, so they are sorted to make the list
        // stable.
        for (const auto& f : fs::directory_iterator(fs::u8path(folder))) names.push_back(f.path().filename().u8string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<std::string> Copies() const {
        std::vector<std::string> names;
        // The marker is matched anywhere in the name, so copies of other databases and names with
        // a malformed stamp come back too.
        for (const std::string& n : Files())
            if (n.find(".sauvegarde-") != std::string::npos) names.push_back(n);
        return names;
    }
    void Touch(const std::string& name) { ASSERT_EQ(1, WriteFileBytes(folder + "/" + name, {1, 2, 3})); }
    std::string folder, path;
    std::vector<uint8_t> original;
};

TEST_F(BackupCopies, FirstWriteMakesACheckedCopyOfTheWholeFile) {
    LogCapture log;
    OpenDatabaseEntry* e = Open();
    ASSERT_EQ(1, FirstWrite(e));
    std::vector<std::string> copies = Copies();
    ASSERT_EQ(1u, copies.size());
    // The stamp has 13 characters, as in 20200103-0800: eight digits, a hyphen and four digits.
    // After the 20 characters of the prefix that makes 33.
    EXPECT_EQ(std::string("base.mdb.sauvegarde-").size() + 13, copies[0].size());
    // The page has already been flushed with its new byte, so equality with original shows that
    // the copy was taken before the change.
    EXPECT_EQ(original, ReadFileBytes(folder + "/" + copies[0]));
    EXPECT_TRUE(log.Contains("copie de surete faite avant la premiere ecriture : "));
    EXPECT_TRUE(log.Contains("(" + std::to_string(original.size()) + " octets, relue et comparee)"));
    // The gate runs once per open.
    ASSERT_EQ(1, FirstWrite(e));
    EXPECT_EQ(1u, Copies().size());
    // Page 5 starts at byte 20,480 of the file, so the byte set by FirstWrite is at 20,580.
    EXPECT_EQ(0x5A, ReadFileBytes(path)[5 * 4096 + 100]);
}

TEST_F(BackupCopies, SecondOpenOnTheSameDayMakesNoNewCopy) {
    OpenDatabaseEntry* e = Open();
    ASSERT_EQ(1, FirstWrite(e));
    // Dropping the reference ends the first open; the next one runs the gate again, and it finds
    // the copy already made that day.
    ReleaseOpenDatabase(e);
    LogCapture log;
    e = Open();
    ASSERT_EQ(1, FirstWrite(e));
    EXPECT_EQ(1u, Copies().size());
    EXPECT_TRUE(log.Contains("copie de surete du jour deja la pour "));
}

// The stamps are written out of date order, so age has to come from the name: 20200102-2359 is
// created last yet goes, while 20200103-0800 is created first and stays. Today's copy and the two
// newest old ones make three.
TEST_F(BackupCopies, OnlyTheNewestAndTwoOlderCopiesAreKept) {
    for (const char* stamp : {"20200103-0800", "20200101-0900", "20200104-0000", "20200102-2359"})
        Touch(std::string("base.mdb.sauvegarde-") + stamp);
    // Not copies of this database: never counted nor deleted.
    const char* others[] = {"base.mdb.sauvegarde-2020010A-0000", "base.mdb.sauvegarde-20200101-00000",
                            "base.mdb.sauvegarde-20200101_0000", "autre.mdb.sauvegarde-20190101-0000",
                            "xbase.mdb.sauvegarde-20190101-0000"};
    for (const char* name : others) Touch(name);
    OpenDatabaseEntry* e = Open();
    ASSERT_EQ(1, FirstWrite(e));
    std::vector<std::string> files = Files();
    for (const char* name : others) EXPECT_NE(files.end(), std::find(files.begin(), files.end(), name)) << name;
    for (const char* gone : {"base.mdb.sauvegarde-20200101-0900", "base.mdb.sauvegarde-20200102-2359"})
        EXPECT_EQ(files.end(), std::find(files.begin(), files.end(), gone)) << gone;
    for (const char* kept : {"base.mdb.sauvegarde-20200103-0800", "base.mdb.sauvegarde-20200104-0000"})
        EXPECT_NE(files.end(), std::find(files.begin(), files.end(), kept)) << kept;
    // Copies() also returns the five foreign names, so each is ruled out here: two by the prefix,
    // one by its 34 characters, one by the letter A and one by the underscore.
    int ours = 0;
    for (const std::string& c : Copies())
        if (c.rfind("base.mdb.sauvegarde-20", 0) == 0 && c.size() == 33 && c.find('A') == std::string::npos &&
            c.find('_') == std::string::npos)
            ours++;
    EXPECT_EQ(3, ours);
}

struct CopyFault {
    const char* name;
    void (*inject)(FileFaults& faults);
};

TEST_F(BackupCopies, AFailedCopyLeavesNoCopyAndTheDatabaseReadOnly) {
    const CopyFault faults[] = {
        {"write fails mid-copy", [](FileFaults& f) { f.failWriteAt = 2, f.writtenBeforeFailure = 1000; }},
        {"first write fails", [](FileFaults& f) { f.failWriteAt = 1; }},
        // Reads: the database's three 64 KB chunks and its end come first, then the read-back.
        {"database read fails", [](FileFaults& f) { f.failReadAt = 2; }},
        {"read-back fails", [](FileFaults& f) { f.failReadAt = 5; }},
        {"flush fails", [](FileFaults& f) { f.failFlush = 1; }},
        {"copy cannot be created", [](FileFaults& f) { f.failCreate = 1; }},
    };
    for (const CopyFault& fault : faults) {
        // The open comes before the faults are installed, so its own reads cannot use up the
        // counts. Read 5 is then the first of the read-back, after three chunks and the end of
        // file.
        OpenDatabaseEntry* e = Open();
        FileFaults& f = InstallFaultyFileLayer();
        fault.inject(f);
        LogCapture log;
        EXPECT_EQ(nullptr, GetPageForWrite(e->database, 5)) << fault.name;
        EXPECT_STREQ("base en lecture seule", e->database->firstError) << fault.name;
        EXPECT_EQ(1, e->database->readOnly) << fault.name;
        EXPECT_TRUE(log.Contains("COPIE DE SURETE IMPOSSIBLE (erreur ")) << fault.name;
        EXPECT_TRUE(log.Contains("passe en lecture seule, rien n'est ecrit")) << fault.name;
        EXPECT_TRUE(Copies().empty()) << fault.name;
        // Read-only for the rest of the open: the hook is not run again.
        RemoveFaultyFileLayer();
        EXPECT_EQ(0, CheckWritable(e->database)) << fault.name;
        // With the faults gone a second attempt could succeed, and its copy would show here. A
        // copy left behind would also let the next fault's open pass as already copied that day.
        EXPECT_TRUE(Copies().empty()) << fault.name;
        ReleaseOpenDatabase(e);
        EXPECT_EQ(original, ReadFileBytes(path)) << fault.name;
    }
}

TEST_F(BackupCopies, SauvegardeNonWritesWithoutACopy) {
    SetDonneesSettingOverride("Sauvegarde", "non");
    LogCapture log;
    OpenDatabaseEntry* e = Open();
    ASSERT_EQ(1, FirstWrite(e));
    EXPECT_TRUE(Copies().empty());
    EXPECT_TRUE(log.Contains("copie de surete coupee par le reglage Sauvegarde=non : "));
    EXPECT_TRUE(log.Contains(" est ecrit sans copie"));
}

TEST_F(BackupCopies, TooLongAPathMakesTheDatabaseReadOnly) {
    // 240 characters in all: past the copy's limit, within the system's 260.
    std::string deep = folder;
    // The folder part must reach 231 characters, as "/base.mdb" takes 9. Each step adds a slash
    // and up to 20 letters. When a single character is missing, a slash would add an empty name,
    // so the last folder name grows by one letter instead: from 41 characters, nine steps of 21
    // leave exactly 1.
    const size_t total = 240, fileName = std::string("/base.mdb").size();
    while (deep.size() + fileName < total) {
        size_t room = total - fileName - deep.size();
        if (room == 1)
            deep += 'd';
        else
            deep += "/" + std::string(room - 1 < 20 ? room - 1 : 20, 'd');
    }
    ASSERT_EQ(total, deep.size() + fileName);
    fs::create_directories(fs::u8path(deep));
    std::string longPath = deep + "/base.mdb";
    ASSERT_EQ(1, WriteFileBytes(longPath, original));
    char error[FirstErrorBytes];
    OpenDatabaseEntry* e = OpenDatabaseFile(ToUtf16(longPath).c_str(), 0, error);
    ASSERT_NE(nullptr, e) << error;
    // Checks that the path the engine kept is still long; a shortened form would no longer test
    // the limit.
    ASSERT_GT(std::char_traits<char16_t>::length(e->fullPath), 231u);
    LogCapture log;
    EXPECT_EQ(nullptr, GetPageForWrite(e->database, 5));
    EXPECT_TRUE(log.Contains("COPIE DE SURETE IMPOSSIBLE (nom trop long) : "));
}

TEST(CopyAndHash, HashesEveryByteWithFnv1a) {
    std::string folder = MakeTempFolder("hachage");
    std::string p = folder + "/a.bin";
    ASSERT_EQ(1, WriteFileBytes(p, {'a'}));
    void* f = CurrentFileLayer()->open(ToUtf16(p).c_str(), 0);
    ASSERT_NE(nullptr, f);
    uint64_t bytes = 0;
    uint32_t hash = 0;
    // With a null destination the bytes are hashed without being written, so reading and hashing
    // are tested alone.
    EXPECT_EQ(1, CopyAndHashFile(f, nullptr, &bytes, &hash));
    EXPECT_EQ(1u, bytes);
    EXPECT_EQ(0xE40C292Cu, hash);  // FNV-1a 32 of "a"
    CurrentFileLayer()->close(f);
    std::error_code ec;
    fs::remove_all(fs::u8path(folder), ec);
}

}  // namespace
