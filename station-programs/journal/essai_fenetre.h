// Helpers of the window tests: the program's window in a scratch folder, driven as a user would,
// with message boxes answered by a watcher thread that also keeps their text.
#ifndef QUILOR_JOURNAL_ESSAI_FENETRE_H
#define QUILOR_JOURNAL_ESSAI_FENETRE_H

#include <windows.h>

#include <gtest/gtest.h>
#include <stdio.h>

#include <memory>

#include <string>

#include "commun.h"
#include "essais.h"
#include "formulaire.h"
#include "journal_fenetre.h"

inline std::string Utf8(const WCHAR *texte) {
  char b[2048];
  int n = WideCharToMultiByte(CP_UTF8, 0, texte, -1, b, sizeof b, nullptr, nullptr);
  return n > 0 ? std::string(b, (size_t)(n - 1)) : std::string();
}

// Answers the next message box of this process with a button, keeping its texts.
class Repondeur {
 public:
  explicit Repondeur(int bouton) : bouton_(bouton) {
    fil_ = CreateThread(nullptr, 0, Boucle, this, 0, nullptr);
  }
  ~Repondeur() { Attendre(); }
  // Waits for the watcher; the text of the box ("" when none came).
  const std::string &Attendre() {
    if (fil_) {
      WaitForSingleObject(fil_, 10000);
      CloseHandle(fil_);
      fil_ = nullptr;
    }
    return texte_;
  }
  const std::string &Titre() const { return titre_; }

 private:
  static BOOL CALLBACK Enfant(HWND h, LPARAM p) {
    Repondeur *r = (Repondeur *)p;
    WCHAR classe[32], texte[1024];
    GetClassNameW(h, classe, 32);
    if (lstrcmpiW(classe, L"Static") == 0 && GetWindowTextW(h, texte, 1024) > 0) r->texte_ += Utf8(texte);
    return TRUE;
  }
  static BOOL CALLBACK Chercher(HWND h, LPARAM p) {
    Repondeur *r = (Repondeur *)p;
    DWORD processus = 0;
    GetWindowThreadProcessId(h, &processus);
    char classe[16];
    if (processus == GetCurrentProcessId() && GetClassNameA(h, classe, sizeof classe) && strcmp(classe, "#32770") == 0 &&
        IsWindowVisible(h)) {
      r->boite_ = h;
      return FALSE;
    }
    return TRUE;
  }
  static DWORD WINAPI Boucle(LPVOID p) {
    Repondeur *r = (Repondeur *)p;
    for (int i = 0; i < 500 && !r->boite_; i++) {
      EnumWindows(Chercher, (LPARAM)r);
      if (!r->boite_) Sleep(10);
    }
    if (!r->boite_) return 0;
    Sleep(50);
    WCHAR titre[256];
    GetWindowTextW(r->boite_, titre, 256);
    r->titre_ = Utf8(titre);
    EnumChildWindows(r->boite_, Enfant, (LPARAM)r);
    PostMessageA(r->boite_, WM_COMMAND, MAKEWPARAM(r->bouton_, BN_CLICKED), (LPARAM)GetDlgItem(r->boite_, r->bouton_));
    return 0;
  }
  int bouton_;
  HANDLE fil_ = nullptr;
  HWND boite_ = nullptr;
  std::string texte_, titre_;
};

// The window of the program in its own scratch folder, with quilor.ini written for the test.
class FenetreEssai : public ::testing::Test {
 protected:
  void SetUp() override {
    dossier_ = Temporaire(("journal-essai-" + std::to_string(GetCurrentProcessId())).c_str());
    CreateDirectoryA(dossier_.c_str(), nullptr);
    SetCurrentDirectoryA(dossier_.c_str());
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    ini_ = std::string(windows) + "\\quilor.ini";
    iniAvant_ = LireFichier(ini_);
    EcrireIni("[Radio]\r\nIndicatif=f4qlr\r\nLocator=jn18DU\r\nPortCAT=COM98\r\nVitesseCAT=4800\r\n");
  }
  void TearDown() override {
    Fermer();
    EXPECT_TRUE(EcrireFichier(ini_, iniAvant_)) << ini_;
    const char *fichiers[] = {"journal.adi", "journal.adi.tmp", "journal.cbr", "journal.cbr.tmp", "exemple.adi"};
    for (const char *f : fichiers) DeleteFileA(f);
    RemoveDirectoryA("journal.adi");
    SetCurrentDirectoryA("..");
    RemoveDirectoryA(dossier_.c_str());
  }
  void EcrireIni(const std::string &texte) {
    ASSERT_TRUE(EcrireFichier(ini_, texte)) << ini_;
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, "quilor.ini");  // drop the cached file
  }
  // Starts the program's window, reading journal.adi if the test wrote one.
  void Demarrer() {
    w_ = (FenetreJournal *)calloc(1, sizeof(FenetreJournal));
    ASSERT_EQ(DemarrerJournal(w_), 1);
    h_ = OuvrirFenetreJournal(GetModuleHandleA(nullptr), w_, SW_SHOW);
    ASSERT_NE(h_, nullptr);
    SetForegroundWindow(h_);
    Pomper(100);
  }
  // Closes the window and the log, as the end of the program does.
  void Fermer() {
    if (h_) DestroyWindow(h_);
    Pomper(50);
    h_ = nullptr;
    if (w_) {
      ArreterJournal(w_);
      free(w_);
    }
    w_ = nullptr;
  }
  // Clears the status text so that a test sees that the next command set it.
  void AfficherEtatJournalEssai(const char *texte) { snprintf(w_->etat, sizeof w_->etat, "%s", texte); }
  HWND Champ(int id) const { return GetDlgItem(h_, id); }
  void Taper(int id, const char *texte) { SendMessageA(Champ(id), WM_SETTEXT, 0, (LPARAM)texte); }
  // Enter pressed in a field (or on another control), through the program's message loop.
  void Entree(int id) {
    PostMessageA(Champ(id), WM_KEYDOWN, VK_RETURN, 0x001C0001);
    PostMessageA(Champ(id), WM_KEYUP, VK_RETURN, 0xC01C0001);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
      TraiterMessage(h_, JournalCommandeEntree, &m);
  }
  void Cliquer(int id) { SendMessageA(GetDlgItem(h_, id), BM_CLICK, 0, 0); }
  void ChoisirListe(int id, int indice) {
    SendMessageA(Champ(id), CB_SETCURSEL, (WPARAM)indice, 0);
    SendMessageA(h_, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)Champ(id));
  }
  std::string Texte(int id) const {
    WCHAR b[512];
    GetWindowTextW(Champ(id), b, 512);
    return Utf8(b);
  }
  int Liste(int id) const { return (int)SendMessageA(Champ(id), CB_GETCURSEL, 0, 0); }
  std::string Journal() const { return LireFichier("journal.adi"); }

  FenetreJournal *w_ = nullptr;
  HWND h_ = nullptr;
  std::string dossier_, ini_, iniAvant_;
};

#endif
