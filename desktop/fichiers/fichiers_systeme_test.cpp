// The explorer's listing and copies under Wine, on real files in a temporary folder.
#include "fichiers_systeme.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "essais.h"

namespace {

// A fresh folder under the temporary folder, made the current directory while the record lives.
struct Dossier {
  std::string chemin;
  // The former current directory, put back by the destructor: Windows refuses to remove a folder
  // that is still the current one of a process.
  char avant[MAX_PATH];
  explicit Dossier(const char *nom) {
    chemin = Temporaire(nom);
    // Leftovers of an interrupted run go first, otherwise old files would show up in the listings.
    Supprimer(chemin);
    CreateDirectoryA(chemin.c_str(), nullptr);
    GetCurrentDirectoryA(sizeof avant, avant);
    SetCurrentDirectoryA(chemin.c_str());
  }
  ~Dossier() {
    SetCurrentDirectoryA(avant);
    Supprimer(chemin);
  }
  // Empties the folder depth first, then removes it, since RemoveDirectoryA refuses a folder with
  // contents. A missing folder is no error: the search finds nothing.
  static void Supprimer(const std::string &c) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((c + "\\*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string n = d.cFileName;
        // Following "." or ".." would recurse without end or climb out of the test folder;
        // continue still runs FindNextFileA.
        if (n == "." || n == "..") continue;
        if (d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Supprimer(c + "\\" + n);
        else
          DeleteFileA((c + "\\" + n).c_str());
      } while (FindNextFileA(h, &d));
      // The search handle is closed before RemoveDirectoryA because an open one would keep the
      // folder in use.
      FindClose(h);
    }
    RemoveDirectoryA(c.c_str());
  }
};

// A file of taille bytes whose only written byte is its last one.
bool Creux(const char *nom, unsigned long long taille) {
  HANDLE f = CreateFileA(nom, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER p;
  // Writing one byte at taille - 1 sets the length without sending the rest: for 5000000000 the
  // pointer goes to 4999999999. taille must be at least 1.
  p.QuadPart = (LONGLONG)taille - 1;
  DWORD ecrit = 0;
  bool ok = SetFilePointerEx(f, p, nullptr, FILE_BEGIN) && WriteFile(f, "z", 1, &ecrit, nullptr) && ecrit == 1;
  CloseHandle(f);
  return ok;
}

std::vector<std::string> Noms(const ListeFichiers &l) {
  std::vector<std::string> n;
  for (int i = 0; i < l.nombre; i++) n.push_back(l.entrees[i].nom);
  return n;
}

}  // namespace

TEST(ListingFichiers, DotAndDollarFoldersAndLongNamesAreLeftOut) {
  Dossier d("fichiers_liste");
  CreateDirectoryA(".cache", nullptr);
  CreateDirectoryA("$Recycle", nullptr);
  CreateDirectoryA("Documents", nullptr);
  // The dot rule is for folders: this file stays in the unfiltered list while .cache does not.
  EcrireFichier(".profil", "x");
  EcrireFichier("notes.txt", "abc");
  std::string long64(60, 'a');
  long64 += "\xc3\xa9.tx";  // 64 bytes in UTF-8
  EcrireFichier(long64, "x");
  ListeFichiers l;
  ListerDossier(0, &l);
  EXPECT_EQ(Noms(l), (std::vector<std::string>{"Documents", ".profil", "notes.txt"}));
  ListerDossier(2, &l);
  EXPECT_EQ(Noms(l), (std::vector<std::string>{"notes.txt"}));  // "Documents" lists no folder
  for (int filtre : {3, 4, 5}) {
    ListerDossier(filtre, &l);
    EXPECT_EQ(l.nombre, 0) << filtre;  // without the platform every origin is 0
  }
}

TEST(ListingFichiers, ThreeHundredFilesGive256SortedWithFoldersFirst) {
  Dossier d("fichiers_trois_cents");
  for (int i = 0; i < 300; i++) EcrireFichier("f" + std::to_string(i) + ".txt", "");
  CreateDirectoryA("zz", nullptr);
  CreateDirectoryA("Aa", nullptr);
  ListeFichiers l;
  ListerDossier(0, &l);
  ASSERT_EQ(l.nombre, 256);
  // The folder holds 302 entries for 256 places. The loop checks the order alone, not which names
  // were kept.
  for (int i = 1; i < l.nombre; i++) {
    bool dossierAvant = l.entrees[i - 1].genre == GenreDossier, dossier = l.entrees[i].genre == GenreDossier;
    // Either a folder is followed by a file, or both are of the same sort and their names rise
    // without regard to case.
    EXPECT_TRUE(dossierAvant > dossier || (dossierAvant == dossier && lstrcmpiA(l.entrees[i - 1].nom, l.entrees[i].nom) <= 0))
        << l.entrees[i - 1].nom << " " << l.entrees[i].nom;
  }
}

TEST(ListingFichiers, SizesKeepTheir64Bits) {
  Dossier d("fichiers_tailles");
  EcrireFichier("a", std::string(10239, 'a'));
  EcrireFichier("b", std::string(10240, 'b'));
  EcrireFichier("c", std::string(1048575, 'c'));
  EcrireFichier("d", std::string(1048576, 'd'));
  ASSERT_TRUE(Creux("grand.dat", 5000000000ull));
  ListeFichiers l;
  ListerDossier(0, &l);
  ASSERT_EQ(l.nombre, 5);
  // The texts follow the name order a, b, c, d, grand.dat. Units change at 10240 and 1048576 and
  // divisions round down: 1048575 / 1024 gives 1023, and 5000000000 / 1048576 gives 4768. A size
  // cut to 32 bits would be 705032704 and fail here.
  const char *textes[] = {"10239 o", "10 Ko", "1023 Ko", "1 Mo", "4768 Mo"};
  for (int i = 0; i < 5; i++) {
    char t[40];
    TexteTaille(l.entrees[i].taille, t, sizeof t);
    EXPECT_STREQ(t, textes[i]) << l.entrees[i].nom;
  }
  EXPECT_EQ(SommeTailles(&l), 5000000000ull + 10239 + 10240 + 1048575 + 1048576);
}

TEST(CopiesFichiers, AFolderCopy18LevelsDeepFailsAndKeeps17) {
  Dossier d("fichiers_profond");
  std::string chemin = "src";
  CreateDirectoryA(chemin.c_str(), nullptr);
  // src plus 17 nested folders make 18 levels. CopierDossier counts src as 0, so the deepest one
  // arrives with 17 and is refused before its target is created.
  for (int i = 1; i < 18; i++) {
    chemin += "\\n";
    CreateDirectoryA(chemin.c_str(), nullptr);
  }
  EcrireFichier(chemin + "\\fond.txt", "fond");
  char source[MAX_PATH], cible[MAX_PATH];
  GetFullPathNameA("src", MAX_PATH, source, nullptr);
  GetFullPathNameA("copie", MAX_PATH, cible, nullptr);
  DWORD erreur = 0;
  EXPECT_EQ(CopierDossier(source, cible, 0, &erreur), 0);
  std::string copie = "copie";
  // Sixteen steps below copie is the 17th level, copied at depth 16.
  for (int i = 1; i < 17; i++) copie += "\\n";
  EXPECT_NE(GetFileAttributesA(copie.c_str()), INVALID_FILE_ATTRIBUTES);       // 17 levels
  EXPECT_EQ(GetFileAttributesA((copie + "\\n").c_str()), INVALID_FILE_ATTRIBUTES);  // not the 18th
}

TEST(CopiesFichiers, AFolderCopyCopiesFilesAndEmptyFolders) {
  Dossier d("fichiers_copie");
  CreateDirectoryA("src", nullptr);
  CreateDirectoryA("src\\vide", nullptr);
  EcrireFichier("src\\a.txt", "alpha");
  char source[MAX_PATH], cible[MAX_PATH];
  GetFullPathNameA("src", MAX_PATH, source, nullptr);
  GetFullPathNameA("dst", MAX_PATH, cible, nullptr);
  DWORD erreur = 0;
  ASSERT_EQ(CopierDossier(source, cible, 0, &erreur), 1);
  EXPECT_EQ(LireFichier("dst\\a.txt"), "alpha");
  EXPECT_NE(GetFileAttributesA("dst\\vide"), INVALID_FILE_ATTRIBUTES);
}

TEST(CopiesFichiers, AFileCopyHoldsEveryByteWithNormalAttributes) {
  Dossier d("fichiers_octets");
  std::string contenu;
  // 7 is odd, so 256 consecutive bytes take 256 different values and a lost, repeated or shifted
  // piece shows in the comparison.
  for (int i = 0; i < 3000000; i++) contenu += (char)(i * 7);
  EcrireFichier("source.bin", contenu);
  SetFileAttributesA("source.bin", FILE_ATTRIBUTE_READONLY);
  DWORD erreur = 0;
  ASSERT_EQ(CopierFichier("source.bin", "copie.bin", &erreur), 1);
  EXPECT_EQ(LireFichier("copie.bin"), contenu);
  EXPECT_EQ(GetFileAttributesA("copie.bin") & FILE_ATTRIBUTE_READONLY, 0u);
  // DeleteFileA refuses a read-only file, so the attribute goes before the destructor cleans up.
  SetFileAttributesA("source.bin", FILE_ATTRIBUTE_NORMAL);
  // A source that cannot be opened must leave no target behind.
  EXPECT_EQ(CopierFichier("absent.bin", "x.bin", &erreur), 0);
  EXPECT_EQ(GetFileAttributesA("x.bin"), INVALID_FILE_ATTRIBUTES);
}

TEST(CopiesFichiers, ASparseFiveGigabyteFileRenamedAndMovedStaysWhole) {
  Dossier d("fichiers_grand");
  ASSERT_TRUE(Creux("grand.dat", 5000000000ull));
  CreateDirectoryA("ailleurs", nullptr);
  ASSERT_TRUE(MoveFileExA("grand.dat", "renomme.dat", 0));
  ASSERT_TRUE(MoveFileExA("renomme.dat", "ailleurs\\renomme.dat", MOVEFILE_COPY_ALLOWED));
  WIN32_FILE_ATTRIBUTE_DATA a;
  ASSERT_TRUE(GetFileAttributesExA("ailleurs\\renomme.dat", GetFileExInfoStandard, &a));
  EXPECT_EQ((unsigned long long)a.nFileSizeHigh << 32 | a.nFileSizeLow, 5000000000ull);
  // A move onto a blocked target (a folder of that name) keeps the source.
  CreateDirectoryA("bloque", nullptr);
  EcrireFichier("petit.txt", "garde");
  EXPECT_FALSE(MoveFileExA("petit.txt", "bloque", MOVEFILE_COPY_ALLOWED | MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(LireFichier("petit.txt"), "garde");
}

TEST(PressePapiersFichiers, TheFileListReadsBackThroughDragQueryFileAndHostileBlocksAreRefused) {
  // The clipboard calls get a window to own the clipboard; this one is never shown.
  HWND f = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  UINT effet = RegisterClipboardFormatA("Preferred DropEffect");
  ASSERT_EQ(MettreListeFichiers(f, "C:\\Temp\\notes.txt", 1, effet), 1);
  ASSERT_TRUE(OpenClipboard(f));
  HDROP liste = (HDROP)GetClipboardData(CF_HDROP);
  char chemin[MAX_PATH] = "";
  EXPECT_EQ(DragQueryFileA(liste, 0xFFFFFFFF, nullptr, 0), 1u);
  // The handle belongs to the clipboard, so the path is copied out before it closes.
  DragQueryFileA(liste, 0, chemin, MAX_PATH);
  CloseClipboard();
  EXPECT_STREQ(chemin, "C:\\Temp\\notes.txt");
  char lu[MAX_PATH];
  int deplacer = 0;
  ASSERT_EQ(LireListePressePapiers(f, effet, lu, sizeof lu, &deplacer), 1);
  EXPECT_STREQ(lu, "C:\\Temp\\notes.txt");
  EXPECT_EQ(deplacer, 1);
  // A block of another program with an offset past its end, and a 2-byte effect.
  HGLOBAL hostile = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 24), court = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 2);
  *(DWORD *)hostile = 4000;
  *(BYTE *)court = 2;
  // The first field of the block is the offset of its names: 4000 in a block of 24 bytes must not
  // be followed. The effect has half of the 4 bytes a DWORD takes.
  ASSERT_TRUE(OpenClipboard(f));
  EmptyClipboard();
  // SetClipboardData hands both blocks to the system, so the test does not free them.
  SetClipboardData(CF_HDROP, hostile);
  SetClipboardData(effet, court);
  CloseClipboard();
  EXPECT_EQ(LireListePressePapiers(f, effet, lu, sizeof lu, &deplacer), 0);
  DestroyWindow(f);
}
