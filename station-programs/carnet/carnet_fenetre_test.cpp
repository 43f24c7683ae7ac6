// The logbook window under Wine: a contact added to carnet.txt, and the warnings it gives.
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>

#include "essai_ft891.h"

namespace {

std::string Dossier(const char *nom) {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string d = std::string(temp) + nom;
  CreateDirectoryA(d.c_str(), nullptr);
  return d;
}

std::string Lire(const std::string &chemin) {
  std::string t;
  FILE *f = fopen(chemin.c_str(), "rb");
  if (!f) return t;
  char b[512];
  size_t n;
  while ((n = fread(b, 1, sizeof b, f)) > 0) t.append(b, n);
  fclose(f);
  return t;
}

// The text of the message box the program shows, then the box closed; empty when none comes.
std::string Avertissement() {
  for (int essai = 0; essai < 100; essai++) {
    HWND boite = FindWindowA("#32770", "Radaza za devora");
    if (boite) {
      char texte[256] = "";
      GetWindowTextA(GetDlgItem(boite, 0xFFFF), texte, sizeof texte);
      PostMessageA(boite, WM_COMMAND, IDOK, 0);
      for (int k = 0; k < 40 && IsWindow(boite); k++) Sleep(50);
      return texte;
    }
    Sleep(50);
  }
  return "";
}

TEST(CarnetFenetre, AddsTheContactToTheFile) {
  std::string dossier = Dossier("carnet_essai_ajout");
  std::string fichier = dossier + "\\carnet.txt";
  FILE *f = fopen(fichier.c_str(), "wb");
  fputs("10:00  F4QLR      20m   FT8   59\r\n", f);
  fclose(f);
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  SetWindowTextA(GetDlgItem(carnet.fenetre, 10), "dl1abc");
  SetWindowTextA(GetDlgItem(carnet.fenetre, 13), "-07");
  SendMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  std::string texte = Lire(fichier);
  ASSERT_EQ(69u, texte.size()) << texte;
  EXPECT_EQ("  DL1ABC     20m   FT8   -07\r\n", texte.substr(39));
  EXPECT_EQ(':', texte[36]);
  char appel[32] = "x";
  // Through the message: GetWindowText of another process's edit control reads its caption only.
  SendMessageA(GetDlgItem(carnet.fenetre, 10), WM_GETTEXT, sizeof appel, reinterpret_cast<LPARAM>(appel));
  EXPECT_STREQ("", appel);
  DeleteFileA(fichier.c_str());
}

TEST(CarnetFenetre, AsksForACallFirst) {
  std::string dossier = Dossier("carnet_essai_vide");
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  PostMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Entrez d'abord un indicatif.", Avertissement());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((dossier + "\\carnet.txt").c_str()));
}

TEST(CarnetFenetre, TellsWhenTheContactCannotBeSaved) {
  std::string dossier = Dossier("carnet_essai_refus");
  // A folder in the way of the file: it cannot be opened for appending.
  CreateDirectoryA((dossier + "\\carnet.txt").c_str(), nullptr);
  ProgrammeLance carnet("carnet.exe", "Carnet", dossier.c_str());
  ASSERT_NE(nullptr, carnet.fenetre);
  SetWindowTextA(GetDlgItem(carnet.fenetre, 10), "F4QLR");
  PostMessageA(carnet.fenetre, WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  EXPECT_EQ("Impossible d'ouvrir carnet.txt : ce contact n'est pas enregistré.", Avertissement());
  RemoveDirectoryA((dossier + "\\carnet.txt").c_str());
}

}  // namespace
