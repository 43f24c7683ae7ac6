// The explorer's window under Wine, driven as a user would in a folder of real files: copy and
// paste, cut, renames, new folders, moves, Delete and Shift+Delete; its boxes answered by a second
// thread.
#include "fichiers_fenetre.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "essais.h"
#include "programme.h"

namespace {

// One box to answer: the name prompt (a name typed and OK, or bouton alone when nom is empty),
// or a message box and its button.
struct Reponse {
  bool invite;
  std::string nom;
  int bouton;
};

// Answers the boxes of this process in order and keeps the texts of the message boxes.
class Repondeur {
 public:
  // The thread starts once the other members are built, as it reads them at once. Create the
  // object before the key or command that opens a box, since that call returns only when the box
  // is closed.
  explicit Repondeur(std::vector<Reponse> r) : reponses_(std::move(r)) {
    fil_ = CreateThread(nullptr, 0, Boucle, this, 0, nullptr);
  }
  // Waits for the thread, up to 8 seconds, because it works on this object's members.
  ~Repondeur() {
    WaitForSingleObject(fil_, 8000);
    CloseHandle(fil_);
  }
  // A text is stored before the button is posted, so it is there once the box has closed.
  std::vector<std::string> textes;
  std::vector<std::string> invites;  // the name each prompt offered

 private:
  // Passed through EnumWindows: the kind of box wanted goes in, its handle comes out.
  struct Recherche {
    bool invite;
    HWND trouvee;
  };
  // Accepts a visible dialog of this process; "#32770" is the system class of dialogs and message
  // boxes alike. Control 22, the name field, tells the prompt from a message box. FALSE ends the
  // enumeration at the first match.
  static BOOL CALLBACK Trouver(HWND f, LPARAM l) {
    Recherche *r = (Recherche *)l;
    DWORD pid;
    GetWindowThreadProcessId(f, &pid);
    char classe[16];
    GetClassNameA(f, classe, sizeof classe);
    if (pid == GetCurrentProcessId() && IsWindowVisible(f) && strcmp(classe, "#32770") == 0 &&
        (GetDlgItem(f, 22) != nullptr) == r->invite) {
      r->trouvee = f;
      return FALSE;
    }
    return TRUE;
  }
  // Takes the answers in order: finds the box, notes its text, presses the button, then lets the
  // box go before looking for the next.
  static DWORD WINAPI Boucle(void *p) {
    Repondeur *r = (Repondeur *)p;
    for (size_t i = 0; i < r->reponses_.size(); i++) {
      const Reponse &rep = r->reponses_[i];
      Recherche recherche = {rep.invite, nullptr};
      // 200 tries of 25 ms, so about 5 seconds. If no box comes, the thread ends and the texts
      // missing from the lists show it.
      for (int k = 0; k < 200 && !recherche.trouvee; k++) {
        EnumWindows(Trouver, (LPARAM)&recherche);
        if (!recherche.trouvee) Sleep(25);
      }
      HWND boite = recherche.trouvee;
      if (!boite) return 0;
      if (rep.invite) {
        char offert[300] = "";
        GetDlgItemTextA(boite, 22, offert, sizeof offert);
        r->invites.push_back(offert);
        if (!rep.nom.empty()) SetDlgItemTextA(boite, 22, rep.nom.c_str());
        // Posted, because the handler may open another box, which this same thread has to answer.
        PostMessageA(boite, WM_COMMAND, (WPARAM)rep.bouton, 0);
        // A refused name leaves the prompt open, so waiting for it to disappear could not work; a
        // short pause takes its place.
        Sleep(200);
      } else {
        char texte[600] = "";
        // 0xFFFF is the identifier of the text control in a system message box.
        GetWindowTextA(GetDlgItem(boite, 0xFFFF), texte, sizeof texte);
        r->textes.push_back(texte);
        PostMessageA(boite, WM_COMMAND, (WPARAM)rep.bouton, 0);
      }
      // Waits up to 2 seconds for the box to vanish, or the next search could find it again.
      if (!rep.invite) for (int k = 0; k < 100 && IsWindow(boite); k++) Sleep(20);
    }
    return 0;
  }
  std::vector<Reponse> reponses_;
  HANDLE fil_;
};

// Makes an emptied temporary folder the current directory for the life of the object, so tests can
// use bare file names. The earlier directory comes back at the end.
struct Explorateur {
  HWND fenetre;
  std::string dossier;
  char avant[MAX_PATH];
  explicit Explorateur(const char *nom) {
    GetCurrentDirectoryA(sizeof avant, avant);
    dossier = Temporaire(nom);
    CreateDirectoryA(dossier.c_str(), nullptr);
    SetCurrentDirectoryA(dossier.c_str());
    // What an earlier run left.
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA("*", &d);
    if (h != INVALID_HANDLE_VALUE) {
      // DeleteFileA fails on folders, so subfolders stay; tests that create some remove them
      // themselves.
      do DeleteFileA(d.cFileName);
      while (FindNextFileA(h, &d));
      FindClose(h);
    }
    fenetre = nullptr;
  }
  // Apart from the constructor, so that a test can put its files in place before the folder is
  // listed.
  void Ouvrir() {
    fenetre = OuvrirExplorateur(GetModuleHandleA(nullptr), "", SW_SHOW);
    Pomper(200);
  }
  ~Explorateur() {
    if (fenetre) DestroyWindow(fenetre);
    Pomper(100);
    SetCurrentDirectoryA(avant);
  }
  // Sets the modifiers in this thread's key table, where 0x80 means held down, then sends the key.
  // The call returns after the key is handled, with the boxes it opened closed.
  void Touche(WPARAM t, bool ctrl = false, bool maj = false) {
    BYTE etat[256];
    GetKeyboardState(etat);
    etat[VK_CONTROL] = ctrl ? 0x80 : 0;
    etat[VK_SHIFT] = maj ? 0x80 : 0;
    SetKeyboardState(etat);
    SendMessageA(fenetre, WM_KEYDOWN, t, 0);
    // Releases both modifiers, or the next key would still count as a shortcut.
    etat[VK_CONTROL] = etat[VK_SHIFT] = 0;
    SetKeyboardState(etat);
    Pomper(50);
  }
};

bool Existe(const char *nom) { return GetFileAttributesA(nom) != INVALID_FILE_ATTRIBUTES; }


}  // namespace

TEST(FichiersFenetre, CopyAndPasteInItsOwnFolderNameTheCopiesAndACutStaysPut) {
  Explorateur e("fichiers_coller");
  EcrireFichier("notes.txt", "contenu");
  e.Ouvrir();
  e.Touche(VK_HOME);
  e.Touche('C', true);
  e.Touche('V', true);
  // The first copy takes the plain suffix, the second adds (2).
  EXPECT_EQ(LireFichier("notes - Copie.txt"), "contenu");
  e.Touche('V', true);
  EXPECT_EQ(LireFichier("notes - Copie (2).txt"), "contenu");
  e.Touche(VK_HOME);
  // A cut pasted into its own folder must change nothing: no third copy, and no file lost.
  e.Touche('X', true);
  e.Touche('V', true);
  EXPECT_TRUE(Existe("notes - Copie (2).txt"));
  EXPECT_FALSE(Existe("notes - Copie (3).txt"));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));  // the cut is still on the clipboard
  e.Touche(VK_DOWN);
  Pomper(300);
  Photographier(e.fenetre, "fichiers-selection.bmp");
}

TEST(FichiersFenetre, RefusedNamesLeaveTheFileByteForByte) {
  Explorateur e("fichiers_noms");
  // Long enough that a file cut short or rewritten by a refused rename would not compare equal.
  const std::string contenu(5000, 'q');
  EcrireFichier("notes.txt", contenu);
  e.Ouvrir();
  e.Touche(VK_HOME);
  const char *interdits = "Ce nom n'est pas valable (ni barre oblique, ni deux-points, ni * ? | ni guillemets).";
  const char *reserves = "Ce nom n'est pas valable : il est réservé par le système (comme CON, NUL ou COM1), ou il "
                         "finit par un point ou un espace.";
  // Two kinds of refusal, each with its text: forbidden characters, and names the system reserves
  // or that end in a point or a space. NUL.txt is reserved despite its extension, and ".." ends in
  // a point.
  const struct {
    const char *nom, *texte;
  } cas[] = {{"NUL.txt", reserves}, {"notes.txt.", reserves}, {"CON", reserves}, {"a ", reserves},
             {"..", reserves},      {"a:b", interdits},       {"a|b", interdits}};
  for (const auto &c : cas) {
    // The prompt refuses the name with its text, stays open, and is then cancelled.
    Repondeur r({{true, c.nom, IDOK}, {false, "", IDOK}, {true, "", IDCANCEL}});
    e.Touche(VK_F2);
    EXPECT_EQ(r.textes, (std::vector<std::string>{c.texte})) << c.nom;
    EXPECT_EQ(LireFichier("notes.txt"), contenu) << c.nom;
  }
  {
    // The same name in other capitals is accepted without a message, and the file must survive
    // being its own target.
    Repondeur r({{true, "NOTES.TXT", IDOK}});
    e.Touche(VK_F2);
    EXPECT_TRUE(r.textes.empty());
  }
  EXPECT_EQ(LireFichier("notes.txt"), contenu);
  {
    Repondeur r({{true, "autre.txt", IDOK}});
    e.Touche(VK_F2);
  }
  EXPECT_EQ(LireFichier("autre.txt"), contenu);
  EXPECT_FALSE(Existe("notes.txt"));
}

TEST(FichiersFenetre, ShiftDeleteWithoutSecureDeletionDeletesAndSaysSo) {
  Explorateur e("fichiers_effacer");
  EcrireFichier("secret.txt", "x");
  std::string fixture = Temporaire("fichiers_effacer.quilor.txt");
  // Makes QlrEfface answer 5 for whatever path it gets: overwriting fails, yet the file must still
  // go, and a second box must say that the content was not overwritten.
  EcrireFichier(fixture, "QlrEfface\t*\t=>\t5\n");
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  e.Ouvrir();
  e.Touche(VK_HOME);
  Repondeur r({{false, "", IDYES}, {false, "", IDOK}});
  e.Touche(VK_DELETE, false, true);
  EXPECT_FALSE(Existe("secret.txt"));
  ASSERT_EQ(r.textes.size(), 2u);
  EXPECT_EQ(r.textes[1], "Le fichier secret.txt a été supprimé, mais son contenu n'a pas pu être recouvert sur le disque.");
  // The environment belongs to the whole process, so later tests would inherit the setting.
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
}

namespace {

// Sent as WM_COMMAND without opening the menu; it must match the identifier the explorer uses.
const WPARAM MenuNouveauDossier = 209;

// The failure value has all its bits set and would pass the folder test, so it is ruled out first.
bool EstDossier(const char *nom) {
  DWORD a = GetFileAttributesA(nom);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

TEST(FichiersFenetre, ANewFolderTakesTheFirstFreeNumberAndOpensTheRenamePrompt) {
  Explorateur e("fichiers_nouveau");
  // Explorateur clears files only, so folders left by an interrupted run would shift the number
  // expected below.
  for (const char *d : {"Nouveau dossier", "Nouveau dossier (2)", "Nouveau dossier (3)", "Projets"})
    RemoveDirectoryA(d);
  CreateDirectoryA("Nouveau dossier", nullptr);
  CreateDirectoryA("Nouveau dossier (2)", nullptr);
  e.Ouvrir();
  {
    // The prompt offers the new folder's name; a new name given there renames it.
    Repondeur r({{true, "Projets", IDOK}});
    // Returns after the prompt has closed, so the name it offered is already recorded.
    SendMessageA(e.fenetre, WM_COMMAND, MenuNouveauDossier, 0);
    EXPECT_EQ(r.invites, (std::vector<std::string>{"Nouveau dossier (3)"}));
  }
  EXPECT_TRUE(EstDossier("Projets"));
  EXPECT_FALSE(EstDossier("Nouveau dossier (3)"));
  {
    // Cancelled, the prompt leaves the folder under its number.
    Repondeur r({{true, "", IDCANCEL}});
    SendMessageA(e.fenetre, WM_COMMAND, MenuNouveauDossier, 0);
    // The rename above freed number 3, so it is offered again.
    EXPECT_EQ(r.invites, (std::vector<std::string>{"Nouveau dossier (3)"}));
  }
  EXPECT_TRUE(EstDossier("Nouveau dossier (3)"));
  Photographier(e.fenetre, "fichiers-nouveau-dossier.bmp");
  for (const char *d : {"Nouveau dossier", "Nouveau dossier (2)", "Nouveau dossier (3)", "Projets"})
    RemoveDirectoryA(d);
}

TEST(FichiersFenetre, AMoveOntoAFolderOfTheSameNameKeepsTheSource) {
  const std::string contenu(3000, 'm');
  std::string source;
  {
    Explorateur a("fichiers_bloque_a");
    EcrireFichier("rapport.txt", contenu);
    // A full path, because the current directory changes when this block ends.
    source = a.dossier + "\\rapport.txt";
    a.Ouvrir();
    a.Touche(VK_HOME);
    a.Touche('X', true);
  }
  // The first window is gone by now: the cut files must stay on the clipboard without it.
  ASSERT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
  Explorateur b("fichiers_bloque_b");
  // A folder that already bears the file's name blocks the move, even after the user agrees to
  // replace.
  RemoveDirectoryA("rapport.txt");
  ASSERT_TRUE(CreateDirectoryA("rapport.txt", nullptr));
  b.Ouvrir();
  {
    // String 11 asks to replace; Yes, and the move fails on the folder, saying so.
    Repondeur r({{false, "", IDYES}, {false, "", IDOK}});
    b.Touche('V', true);
    ASSERT_EQ(r.textes.size(), 2u);
    EXPECT_EQ(r.textes[1].rfind("Le fichier rapport.txt n'a pas pu être collé ici.", 0), 0u) << r.textes[1];
  }
  // The source may be removed only after a move that worked; here it must keep its content.
  EXPECT_EQ(LireFichier(source), contenu);
  EXPECT_TRUE(EstDossier("rapport.txt"));
  RemoveDirectoryA("rapport.txt");
  DeleteFileA(source.c_str());
}

TEST(FichiersFenetre, DeleteAsksThenHandsTheFileToTheBinAndReportsItsRefusal) {
  Explorateur e("fichiers_corbeille");
  EcrireFichier("brouillon.txt", "x");
  std::string fixture = Temporaire("fichiers_corbeille.quilor.txt"), journal = Temporaire("fichiers_corbeille.log");
  // The calls add up in this log over the cases, so it has to start empty.
  DeleteFileA(journal.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN", fixture.c_str());
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", journal.c_str());
  e.Ouvrir();
  // The first case answers No and must make no call; the second succeeds silently; the third is
  // refused with error 5 and reported.
  struct Cas {
    const char *reponse;  // the stand-in's answer
    int bouton;
    size_t appels;  // QlrCorbeilleJette calls logged so far
    const char *texte;  // the box after the call, none when empty
  } cas[] = {
      {"0", IDNO, 0, ""},
      {"0", IDYES, 1, ""},
      {"5", IDYES, 2, "Le fichier brouillon.txt n'a pas pu être mis à la Corbeille (erreur 5)."},
  };
  for (const Cas &c : cas) {
    // Rewritten for each case while the same window stays open.
    EcrireFichier(fixture, std::string("QlrCorbeilleJette\t*\t=>\t") + c.reponse + "\n");
    std::vector<Reponse> reponses = {{false, "", c.bouton}};
    // A second answer is queued only when a box should follow; otherwise the thread would wait 5
    // seconds for nothing.
    if (c.texte[0]) reponses.push_back({false, "", IDOK});
    Repondeur r(reponses);
    e.Touche(VK_HOME);
    e.Touche(VK_DELETE);
    Pomper(200);
    ASSERT_GE(r.textes.size(), 1u);
    EXPECT_EQ(r.textes[0], "Mettre le fichier brouillon.txt à la Corbeille ?");
    if (c.texte[0]) {
      ASSERT_EQ(r.textes.size(), 2u);
      EXPECT_EQ(r.textes[1], c.texte);
    }
    std::string appels = LireFichier(journal);
    size_t n = 0;
    // Moving p one past each match lets the next search go on instead of finding the same call
    // again.
    for (size_t p = 0; (p = appels.find("QlrCorbeilleJette\t", p)) != std::string::npos; p++) n++;
    EXPECT_EQ(n, c.appels) << appels;
    if (c.appels) {
      EXPECT_NE(appels.find("QlrCorbeilleJette\tbrouillon.txt"), std::string::npos) << appels;
    }
  }
  SetEnvironmentVariableA("QUILOR_STANDIN", nullptr);
  SetEnvironmentVariableA("QUILOR_STANDIN_LOG", nullptr);
  DeleteFileA(fixture.c_str());
  DeleteFileA(journal.c_str());
}
