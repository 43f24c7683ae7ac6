// scribel under Wine: files loaded byte for byte, files above the bound refused, /p without a printer.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "essais.h"
#include "programme.h"

namespace {

std::string TexteEdition(HWND fenetre) {
  HWND edition = FindWindowExA(fenetre, nullptr, "EDIT", nullptr);
  // Static to keep 64 KiB off the stack. The string is built from the returned length, and a text
  // beyond 65535 bytes would be cut.
  static char texte[1 << 16];
  LRESULT n = SendMessageA(edition, WM_GETTEXT, sizeof texte, (LPARAM)texte);
  return std::string(texte, (size_t)n);
}

std::string Titre(HWND fenetre) {
  char t[400] = "";
  GetWindowTextA(fenetre, t, sizeof t);
  return t;
}

}  // namespace

TEST(ScribelFenetre, AFileIsShownByteForByteAndTitled) {
  std::string chemin = Temporaire("scribel_essai.txt");
  // Mixes CRLF, a lone LF, a last line without an end and a two-byte UTF-8 character, so a
  // conversion of line ends or encoding would show.
  const std::string contenu = "premi\xc3\xa8re\r\nseconde\nsans fin";
  ASSERT_EQ(EcrireFichier(chemin, contenu), 1);
  ProgrammeLance s("scribel.exe", "Scribel", nullptr, ("\"" + chemin + "\"").c_str());
  ASSERT_TRUE(s.fenetre);
  EXPECT_EQ(TexteEdition(s.fenetre), contenu);
  EXPECT_EQ(Titre(s.fenetre), chemin + " - Scribel");
}

TEST(ScribelFenetre, AFileAbove64MiBIsRefusedWithError4AndTheDocumentStaysEmpty) {
  std::string chemin = Temporaire("scribel_enorme.txt");
  HANDLE f = CreateFileA(chemin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  LARGE_INTEGER p;
  // One byte written at offset 0xFFFFFFFE makes a file of 0xFFFFFFFF bytes without writing the
  // rest, far above the 64 MiB bound.
  p.QuadPart = 0xFFFFFFFFll - 1;
  DWORD ecrit;
  SetFilePointerEx(f, p, nullptr, FILE_BEGIN);
  WriteFile(f, "z", 1, &ecrit, nullptr);
  CloseHandle(f);
  ProgrammeLance s("scribel.exe", nullptr, nullptr, ("\"" + chemin + "\"").c_str());
  EXPECT_EQ(Avertissement("Scribel"), "Impossible d'ouvrir le fichier " + chemin + ".");
  HWND fenetre = nullptr;
  // The main window is looked for after the warning, for up to 100 tries 50 ms apart, about 5
  // seconds.
  for (int k = 0; k < 100 && !fenetre; k++, Sleep(50)) fenetre = FindWindowA("Scribel", nullptr);
  ASSERT_TRUE(fenetre);
  s.fenetre = fenetre;
  EXPECT_EQ(TexteEdition(fenetre), "");
  // The refused file must not leave its name in the title either.
  EXPECT_EQ(Titre(fenetre), "Sans titre - Scribel");
  DeleteFileA(chemin.c_str());
}

TEST(ScribelFenetre, PrintingWithoutAPrinterShowsError7AndExits1) {
  std::string chemin = Temporaire("scribel_imprime.txt");
  ASSERT_EQ(EcrireFichier(chemin, "a imprimer\r\n"), 1);
  ProgrammeLance s("scribel.exe", nullptr, nullptr, ("/p \"" + chemin + "\"").c_str());
  // rfind from position 0 tests a prefix: the text after this sentence is not compared.
  EXPECT_EQ(Avertissement("Scribel").rfind("L'impression n'a pas pu commencer.", 0), 0u);
  EXPECT_EQ(s.CodeDeSortie(10000), 1u);
}
