// The registry viewer under Wine on a test key with 2500 sub-keys: the tree shows the first 2000 and
// the value list what `reg query` gives. The prefix's classes fill most of the 4096 tree nodes
// before HKEY_CURRENT_USER is reached, so the key is the first class (its name sorts before every
// extension), whose sub-keys load right after the classes themselves. The tree and the list belong
// to the viewer's process, so their texts are read through memory borrowed in it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "essais.h"
#include "programme.h"

namespace {

// Created under HKEY_LOCAL_MACHINE, and seen by the viewer and reg through the merged view
// HKEY_CLASSES_ROOT as "!QuilorArbocleEssai".
const char CleEssai[] = "Software\\Classes\\!QuilorArbocleEssai";

// A page of the viewer's memory for the messages that carry pointers.
struct MemoireDistante {
  HANDLE processus;
  // An address in the viewer's process, never dereferenced here. The item structure goes at offset
  // 0 and its text at offset 1024, 1024 bytes long, so both fit in the 4096 allocated.
  char *zone;
  explicit MemoireDistante(DWORD pid) {
    processus = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    zone = processus ? (char *)VirtualAllocEx(processus, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE) : nullptr;
  }
  ~MemoireDistante() {
    // Released before the handle is closed, because the release needs that handle.
    if (zone) VirtualFreeEx(processus, zone, 0, MEM_RELEASE);
    if (processus) CloseHandle(processus);
  }
  std::string Lire() {
    char texte[1024] = "";
    // Reads one byte less than the zero-filled buffer holds, so the text is always terminated;
    // when nothing is copied it is empty.
    ReadProcessMemory(processus, zone + 1024, texte, sizeof texte - 1, nullptr);
    return texte;
  }
  // The control reads the structure and writes the text in its own process, so pszText must be the
  // remote address. The structure is copied as laid out here, which requires a viewer of the same
  // pointer size.
  std::string TexteArbre(HWND arbre, HTREEITEM item) {
    TVITEMA t = {};
    t.mask = TVIF_TEXT;
    t.hItem = item;
    t.pszText = zone + 1024;
    t.cchTextMax = 1024;
    WriteProcessMemory(processus, zone, &t, sizeof t, nullptr);
    SendMessageA(arbre, TVM_GETITEMA, 0, (LPARAM)zone);
    return Lire();
  }
  std::string TexteListe(HWND liste, int ligne, int colonne) {
    LVITEMA l = {};
    l.iSubItem = colonne;
    l.pszText = zone + 1024;
    l.cchTextMax = 1024;
    WriteProcessMemory(processus, zone, &l, sizeof l, nullptr);
    // The row goes in the message parameter and the column in iSubItem.
    SendMessageA(liste, LVM_GETITEMTEXTA, (WPARAM)ligne, (LPARAM)zone);
    return Lire();
  }
};

// Walks from the first child through its siblings, in the tree's display order. Item handles pass
// as plain values, so these messages need no borrowed memory.
std::vector<HTREEITEM> Enfants(HWND arbre, HTREEITEM parent) {
  std::vector<HTREEITEM> enfants;
  for (HTREEITEM i = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)parent); i;
       i = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i))
    enfants.push_back(i);
  return enfants;
}

// Splits at line feeds and drops a carriage return before them. Blank lines are kept as empty
// strings; text after the last line feed is left out.
std::vector<std::string> Lignes(const std::string &texte) {
  std::vector<std::string> lignes;
  size_t debut = 0;
  for (size_t fin; (fin = texte.find('\n', debut)) != std::string::npos; debut = fin + 1) {
    std::string l = texte.substr(debut, fin - debut);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lignes.push_back(l);
  }
  return lignes;
}

// "    name    TYPE    data" split at its runs of four spaces.
std::vector<std::string> ChampsReg(const std::string &ligne) {
  std::vector<std::string> champs;
  // Skips the indentation, so the line must have at least four characters; the caller has matched
  // them.
  size_t debut = 4;
  // Two splits at most, so data that contains four spaces stays whole. "    nombre    REG_DWORD
  // 0x1000" gives nombre, REG_DWORD and 0x1000.
  for (int k = 0; k < 2; k++) {
    size_t fin = ligne.find("    ", debut);
    if (fin == std::string::npos) break;
    champs.push_back(ligne.substr(debut, fin - debut));
    debut = fin + 4;
  }
  champs.push_back(ligne.substr(debut));
  return champs;
}

// The viewer's data text brought to reg's form: DWORDs as their number, bytes without spaces.
std::string CommeReg(const std::string &type, const std::string &texte) {
  if (type == "REG_DWORD") {
    char n[32];
    // strtoul stops at the space: "0x00001000 (4096)" becomes 0x1000.
    snprintf(n, sizeof n, "0x%lx", strtoul(texte.c_str(), nullptr, 16));
    return n;
  }
  // "ff 00 10" becomes FF0010.
  if (type == "REG_BINARY") {
    std::string octets;
    for (char c : texte)
      if (c != ' ') octets += (char)toupper((unsigned char)c);
    return octets;
  }
  return texte;
}

}  // namespace

TEST(ArbocleFenetre, TwoThousandOf2500SubKeysAndTheValuesRegQueryGives) {
  // A failed assertion leaves the test before its final cleanup, so a key from an earlier run may
  // still exist.
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, CleEssai);
  HKEY cle;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, CleEssai, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &cle, nullptr), ERROR_SUCCESS);
  for (int k = 0; k < 2500; k++) {
    char nom[16];
    // Padding to four digits makes name order and number order agree.
    snprintf(nom, sizeof nom, "k%04d", k);
    HKEY sous;
    ASSERT_EQ(RegCreateKeyExA(cle, nom, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sous, nullptr), ERROR_SUCCESS);
    RegCloseKey(sous);
  }
  const char texte[] = "bonjour le monde";
  DWORD nombre = 4096;
  const BYTE octets[3] = {0xff, 0x00, 0x10};
  RegSetValueExA(cle, "texte", 0, REG_SZ, (const BYTE *)texte, sizeof texte);
  RegSetValueExA(cle, "nombre", 0, REG_DWORD, (const BYTE *)&nombre, sizeof nombre);
  RegSetValueExA(cle, "octets", 0, REG_BINARY, octets, sizeof octets);
  // 15 bytes are the 14 characters and the final zero.
  RegSetValueExA(cle, "chemin", 0, REG_EXPAND_SZ, (const BYTE *)"%SystemRoot%\\x", 15);
  RegCloseKey(cle);
  DWORD code = 0;
  std::vector<std::string> reg =
      Lignes(SortieConsole("C:\\windows\\system32\\reg.exe", "query HKCR\\!QuilorArbocleEssai", &code));
  ASSERT_EQ(code, 0u);
  std::vector<std::string> sousCles;
  std::vector<std::vector<std::string>> valeurs;
  const std::string prefixe = "HKEY_CLASSES_ROOT\\!QuilorArbocleEssai\\";
  for (const std::string &l : reg) {
    // Sub-keys are listed by full path. The heading line with the key's own path lacks the last
    // backslash, so it matches neither test.
    if (l.compare(0, prefixe.size(), prefixe) == 0) sousCles.push_back(l.substr(prefixe.size()));
    else if (l.compare(0, 4, "    ") == 0) valeurs.push_back(ChampsReg(l));
  }
  ASSERT_EQ(sousCles.size(), 2500u);
  ASSERT_EQ(valeurs.size(), 4u);
  {
    // The inner block destroys m and then p before the key is deleted, so the borrowed memory is
    // given back while p still exists.
    ProgrammeLance p("arbocle.exe", "EditeurRegistre");
    ASSERT_TRUE(p.fenetre);
    HWND arbre = GetDlgItem(p.fenetre, 10), liste = GetDlgItem(p.fenetre, 11);
    MemoireDistante m(p.processus.dwProcessId);
    ASSERT_TRUE(m.zone);
    HTREEITEM racine = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    ASSERT_EQ(m.TexteArbre(arbre, racine), "HKEY_CLASSES_ROOT");
    HTREEITEM essai = (HTREEITEM)SendMessageA(arbre, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)racine);
    ASSERT_EQ(m.TexteArbre(arbre, essai), "!QuilorArbocleEssai");
    // The reads below need the children and the list rows in place when this returns; there is no
    // wait after it.
    SendMessageA(arbre, TVM_SELECTITEM, TVGN_CARET, (LPARAM)essai);
    std::vector<HTREEITEM> enfants = Enfants(arbre, essai);
    ASSERT_EQ(enfants.size(), 2000u);
    // The first two, a middle one and the last one kept: a shift or a wrong cut would show in one
    // of them.
    for (size_t k : {(size_t)0, (size_t)1, (size_t)999, (size_t)1999})
      EXPECT_EQ(m.TexteArbre(arbre, enfants[k]), sousCles[k]) << k;
    ASSERT_EQ(SendMessageA(liste, LVM_GETITEMCOUNT, 0, 0), (LRESULT)valeurs.size());
    // Rows are paired by position, so the viewer must list the values in reg's order as well as
    // with the same content.
    for (int l = 0; l < (int)valeurs.size(); l++) {
      std::string nom = m.TexteListe(liste, l, 0), type = m.TexteListe(liste, l, 1), donnees = m.TexteListe(liste, l, 2);
      EXPECT_EQ(nom, valeurs[(size_t)l][0]);
      EXPECT_EQ(type, valeurs[(size_t)l][1]) << nom;
      EXPECT_EQ(CommeReg(type, donnees), valeurs[(size_t)l][2]) << nom << ": " << donnees;
    }
    Photographier(p.fenetre, "arbocle-essai.bmp");
  }
  RegDeleteTreeA(HKEY_LOCAL_MACHINE, CleEssai);
}
