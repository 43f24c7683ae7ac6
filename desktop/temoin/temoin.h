// The stand-in "temoin" copied under the names a desktop program starts, in a temporary folder
// beside a copy of that program: the program finds them first in its own folder. Every start
// adds "name|arguments" to the folder's lances.txt.
#ifndef QUILOR_DESKTOP_TEMOIN_H
#define QUILOR_DESKTOP_TEMOIN_H

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

struct Temoins {
  std::string dossier, journal;
  std::vector<std::string> fichiers;
  // programmes: copied from the build; temoins: names the stand-in is copied under.
  Temoins(const char *nom, std::initializer_list<const char *> programmes, std::initializer_list<const char *> temoins) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    dossier = std::string(temp) + nom;
    CreateDirectoryA(dossier.c_str(), nullptr);
    journal = dossier + "\\lances.txt";
    DeleteFileA(journal.c_str());
    SetEnvironmentVariableA("QUILOR_TEMOIN_JOURNAL", journal.c_str());
    for (const char *p : programmes) Copier(std::string(QUILOR_BIN_DIR) + "/" + p, dossier + "\\" + p);
    for (const char *t : temoins) Copier(std::string(QUILOR_BIN_DIR) + "/temoin.exe", dossier + "\\" + t);
  }
  void Copier(const std::string &de, const std::string &vers) {
    CopyFileA(de.c_str(), vers.c_str(), FALSE);
    fichiers.push_back(vers);
  }
  // The stand-in copied to a path of the test's choosing (another folder or drive).
  void CopierTemoin(const std::string &vers) { Copier(std::string(QUILOR_BIN_DIR) + "/temoin.exe", vers); }
  std::string Chemin(const char *exe) const { return dossier + "\\" + exe; }
  // The lines logged so far, once there are at least attendus of them or after ms.
  std::vector<std::string> Lances(size_t attendus = 1, DWORD ms = 10000) const {
    std::vector<std::string> lignes;
    for (DWORD attendu = 0;; attendu += 50) {
      lignes.clear();
      HANDLE f = CreateFileA(journal.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             0, nullptr);
      if (f != INVALID_HANDLE_VALUE) {
        std::string tout;
        char tampon[4096];
        DWORD lu = 0;
        while (ReadFile(f, tampon, sizeof tampon, &lu, nullptr) && lu > 0) tout.append(tampon, lu);
        CloseHandle(f);
        for (size_t debut = 0, fin; (fin = tout.find("\r\n", debut)) != std::string::npos; debut = fin + 2)
          lignes.push_back(tout.substr(debut, fin - debut));
      }
      if (lignes.size() >= attendus || attendu >= ms) return lignes;
      Sleep(50);
    }
  }
  ~Temoins() {
    for (const std::string &f : fichiers) DeleteFileA(f.c_str());
    DeleteFileA(journal.c_str());
    RemoveDirectoryA(dossier.c_str());
    SetEnvironmentVariableA("QUILOR_TEMOIN_JOURNAL", nullptr);
  }
};

#endif
