/*
 * Turns check codes, names, dates and command lines into the installer's texts and decisions,
 * without touching a window or the registry. No state is kept between calls: texts go into the
 * caller's buffer or come back as pointers to constants or into the argument. The file list is one
 * string that AjouterFichier extends after asking DansListeFichiers, and PourChaqueFichier splits
 * it the same way, so the separator must stay the same in all three. CopierParBlocs reaches files
 * only through the callbacks it is given, which lets the same loop run on real handles or on
 * simulated files.
 */
#include "installer_logique.h"

#include <cstdio>
#include <cstring>

#include "commun.h"

namespace {

// Only the ASCII letters A to Z are changed, so accented letters that differ in case stay
// different.
char Minuscule(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// a need not end with a NUL, its length is n. Comparing lengths first keeps the loop inside b and
// stops "aide.dl" from matching "aide.dll".
int EgalSansCasse(const char* a, size_t n, const char* b) {
  if (std::strlen(b) != n) return 0;
  for (size_t i = 0; i < n; i++)
    if (Minuscule(a[i]) != Minuscule(b[i])) return 0;
  return 1;
}

// debut must be given in lower case, since only texte is converted. A texte that is too short
// stops at its NUL, which differs from the expected letter.
int CommenceSansCasse(const char* texte, const char* debut) {
  for (; *debut; texte++, debut++)
    if (Minuscule(*texte) != *debut) return 0;
  return 1;
}

const char kExplicationLancement[] =
    "« Lancer l'installation » le démarre : il installe le logiciel lui-même, comme d'habitude. Plusieurs "
    "programmes d'installation vont au bout dans QUILOR OS, pas encore tous ; si celui-ci s'arrête, ce qui lui "
    "manque est noté (commande « manques » de l'invite de commandes).";
const char kExplicationMsi[] =
    "Les paquets de ce genre ne sont pas encore pris en charge par QUILOR OS. Fournissez plutôt les fichiers déjà "
    "décompressés du logiciel (son .exe et ses .dll), par exemple copiés depuis un PC où il est installé, ou sa "
    "version « portable ».";

}  // namespace

// When explication is set, texte is a format with one %s for it. Otherwise texte is inserted
// through "%s", so a percent sign in it would be printed as it stands.
void TexteVerification(int resultat, int versionQuilor, char* sortie, size_t taille) {
  const char* texte = nullptr;
  const char* explication = nullptr;
  switch (resultat) {
    case 0: texte = "Compatible : toutes les fonctions Windows dont ce programme a besoin sont disponibles."; break;
    case -2:
      texte = "Non compatible : programme 64 bits. QUILOR OS n'exécute que les programmes Windows 32 bits ; cherchez "
              "la version « 32 bits » (x86) du logiciel.";
      break;
    case -3:
      texte = "Non compatible : programme .NET. Les programmes écrits pour .NET (C#, VB.NET) ne sont pas encore pris "
              "en charge par QUILOR OS.";
      break;
    case -4: texte = "Non compatible : programme trop volumineux pour la mémoire libre de cette machine."; break;
    case -5:
      texte = "Ce fichier est un programme d'installation (NSIS). %s";
      explication = kExplicationLancement;
      break;
    case -6:
      texte = "Ce fichier est un programme d'installation (Inno Setup). %s";
      explication = kExplicationLancement;
      break;
    case -7:
      texte = "Ce fichier est un paquet d'installation Windows (MSI). %s";
      explication = kExplicationMsi;
      break;
    case -8: texte = "Ce fichier est une bibliothèque (DLL), pas un programme : choisissez le .exe qui l'utilise."; break;
    case -9: texte = "Non compatible : programme prévu pour un autre type de processeur."; break;
    case -10:
      texte = versionQuilor ? "Fichier introuvable ou illisible." : "La vérification n'est possible que sous QUILOR OS.";
      break;
    // Positive counts and unlisted negative codes both arrive here: 3 gives "mais 3 fonction(s)",
    // while -1 or -11 gets the text for a file that is no Windows program.
    default:
      if (resultat > 0) {
        std::snprintf(sortie, taille,
                      Traduire("Se lancera, mais %d fonction(s) Windows manquent : le programme s'arrêtera s'il "
                               "appelle l'une d'elles (liste ci-dessous)."),
                      resultat);
        return;
      }
      texte = "Ce fichier n'est pas un programme Windows (ancien programme DOS, ou fichier endommagé).";
  }
  if (explication)
    std::snprintf(sortie, taille, Traduire(texte), explication);
  else
    std::snprintf(sortie, taille, "%s", Traduire(texte));
}

// Orange means the program can still be started, with functions missing or as an installer. An MSI
// package (-7) is red, because it is not supported.
CouleurVerdict CouleurVerification(int resultat) {
  if (resultat == 0) return VerdictVert;
  if (resultat > 0 || EstProgrammeInstallation(resultat)) return VerdictOrange;
  return VerdictRouge;
}

// These codes must stay the ones that TexteVerification explains with kExplicationLancement.
int EstProgrammeInstallation(int resultat) { return resultat == -5 || resultat == -6; }

int DansListeFichiers(const char* liste, const char* nom) {
  for (const char* p = liste; *p;) {
    // n is the length up to the next '|' or the end. In "Prog.exe|aide.dll" the first n is 8, and
    // skipping the separator puts p at index 9.
    size_t n = std::strcspn(p, "|");
    if (EgalSansCasse(p, n, nom)) return 1;
    p += n;
    if (*p) p++;
  }
  return 0;
}

// liste must be a terminated string in a buffer of kListeFichiersTaille bytes. At the bound, 1021
// characters plus the separator and the NUL take 1023 of the 1024 bytes.
void AjouterFichier(char* liste, const char* nom) {
  size_t l = std::strlen(liste), n = std::strlen(nom);
  if (!n || DansListeFichiers(liste, nom) || l + n > 1021) return;
  // The separator takes the place of the old NUL; the copy below brings a new one, hence n + 1.
  if (l) liste[l++] = '|';
  std::memcpy(liste + l, nom, n + 1);
}

// Each entry is copied so that chacun gets a terminated string, valid only during the call. An
// entry must be shorter than kListeFichiersTaille, as AjouterFichier ensures, and chacun must not
// change the list being walked. Empty entries are skipped.
void PourChaqueFichier(const char* liste, void (*chacun)(const char* nom, void* contexte), void* contexte) {
  for (const char* p = liste; *p;) {
    size_t n = std::strcspn(p, "|");
    char nom[kListeFichiersTaille];
    std::memcpy(nom, p, n);
    nom[n] = 0;
    if (n) chacun(nom, contexte);
    p += n;
    if (*p) p++;
  }
}

// The result points into chemin and lives as long as it does. A path that ends with a separator
// gives "".
const char* NomDeBase(const char* chemin) {
  const char* base = chemin;
  for (const char* p = chemin; *p; p++)
    if (*p == '\\' || *p == '/' || *p == ':') base = p + 1;
  return base;
}

// Only the last extension goes: "mon.prog.exe" gives "mon.prog", and a name without a dot is
// unchanged.
void SansExtension(const char* programme, char* sortie, size_t taille) {
  std::snprintf(sortie, taille, "%s", programme);
  char* point = std::strrchr(sortie, '.');
  if (point) *point = 0;
}

// Adding 1023 before dividing rounds up: 1025 gives 2048 / 1024 = 2, and 0 stays 0. The sum is
// made in 64 bits, so sizes near 4 GiB do not wrap.
uint32_t KiloOctets(uint64_t octets) { return static_cast<uint32_t>((octets + 1023) / 1024); }

void LireCommande(const char* ligne, CommandeInstaller* sortie) {
  // CommandeVide is 0, so a null or blank line leaves with a complete result.
  std::memset(sortie, 0, sizeof *sortie);
  if (!ligne) return;
  while (*ligne == ' ' || *ligne == '\t') ligne++;
  // Only the beginning is compared, and what follows "/desinstaller" is not kept: texte stays
  // empty.
  if (CommenceSansCasse(ligne, "/desinstaller")) {
    sortie->sorte = CommandeDesinstaller;
  } else if (CommenceSansCasse(ligne, "/telecharger")) {
    // 12 is the length of "/telecharger"; the two must change together.
    ligne += 12;
    while (*ligne == ' ' || *ligne == '\t') ligne++;
    sortie->sorte = CommandeTelecharger;
    std::snprintf(sortie->texte, sizeof sortie->texte, "%s", ligne);
  } else if (*ligne) {
    sortie->sorte = CommandeFichier;
    std::snprintf(sortie->texte, sizeof sortie->texte, "%s", ligne);
  }
}

// Only the length of the date is checked, not its digits. In "20261219" characters 6 and 7 give
// the day 19, 4 and 5 the month 12 and the first four the year: 19.12.2026. The tab lines up the
// second column in a list box with tab stops.
void LigneInstalle(const char* nom, const char* date, char* sortie, size_t taille) {
  if (std::strlen(date) == 8)
    std::snprintf(sortie, taille, "%.40s\tinstallé le %c%c.%c%c.%.4s", nom, date[6], date[7], date[4], date[5], date);
  else
    std::snprintf(sortie, taille, "%.40s", nom);
}

// The zero padding gives the 8 characters LigneInstalle asks for: 2026, 3, 7 becomes "20260307".
void DateInstallation(int annee, int mois, int jour, char sortie[16]) {
  std::snprintf(sortie, 16, "%04d%02d%02d", annee, mois, jour);
}

const char* TexteErreurReseau(unsigned long code) {
  switch (code) {
    case 12007: return "le nom du site est introuvable (adresse mal écrite, ou pas de réseau)";
    case 12002:  // a time-out
    case 12029:
    case 12030: return "le site ne répond pas, ou la connexion a été coupée";
    case 12037: return "le certificat du site n'est pas valable à la date de l'horloge du PC";
    case 12038: return "le certificat du site ne porte pas ce nom";
    case 12045:
      return "le certificat du site n'est signé par aucune autorité connue du système (fichier des racines absent ou "
             "incomplet)";
    case 12152: return "la réponse du site n'est pas comprise";
    case 12156:
      return "le site renvoie ailleurs d'une façon qui n'est pas suivie (trop de renvois, ou de https vers http)";
    case 12157:  // the secure channel failed, as some systems report it
    case 12175: return "la connexion sécurisée n'a pas pu être établie avec ce site";
    default: return "erreur du réseau";
  }
}

int CopierParBlocs(const CoteCopie& source, const CoteCopie& destination, uint64_t taille, void* tampon,
                   uint32_t tailleTampon) {
  uint64_t reste = taille;
  while (reste) {
    // The comparison is made in 64 bits before narrowing; a remainder of exactly 4 GiB cast first
    // would become 0.
    uint32_t voulu = reste < tailleTampon ? static_cast<uint32_t>(reste) : tailleTampon;
    uint32_t lus = 0, ecrits = 0;
    // A read of 0 bytes must stop the loop, which would otherwise never end, and a count above
    // voulu would make reste wrap. A shorter read is accepted: the next pass asks for the rest.
    if (!source.lire(source.contexte, tampon, voulu, &lus) || lus == 0 || lus > voulu) return 0;
    // A short write is not continued, because the next read would overwrite the unwritten end of
    // the buffer.
    if (!destination.ecrire(destination.contexte, tampon, lus, &ecrits) || ecrits != lus) return 0;
    reste -= lus;
  }
  return 1;
}

// Each row is name|description|download|page, so no field may contain a '|'. An empty download
// field means there is only a page, as for N1MM Logger+. The row count must match
// kLignesCatalogueIntegre: one row too few would compile and leave a null pointer at the end.
const char* const kCatalogueIntegre[kLignesCatalogueIntegre] = {
    "Logger32|Carnet de trafic : contacts, diplômes et lien avec la radio.|"
    "https://www.logger32.net/files/Logger32_setup.zip|https://www.logger32.net/",
    "Log4OM 2|Carnet de trafic avec cartes et lien radio. Programme 64 bits.|"
    "https://www.log4om.com/download/Log4OM2Setup.exe|https://www.log4om.com/",
    "UR5EQF Log|Carnet de trafic simple, en français. Partagiciel.|"
    "https://www.ur5eqf.com/download/UR5EQF_Log.zip|https://www.ur5eqf.com/",
    "N1MM Logger+|Carnet de concours ; il demande le .NET Framework.||https://n1mmwp.hamdocs.com/",
    "WSJT-X 32 bits|Modes numériques FT8 et FT4, version 32 bits.|"
    "https://wsjt.sourceforge.io/downloads/wsjtx-2.6.1-win32.exe|https://wsjt.sourceforge.io/wsjtx.html",
    "CwGet|Décodeur de Morse par la carte son. Essai de 30 jours.|"
    "https://www.dxsoft.com/download/cwget.zip|https://www.dxsoft.com/en/products/cwget/",
    "CW Skimmer|Décodeur de Morse de toute une bande. Essai de 30 jours.|"
    "https://www.dxatlas.com/CwSkimmer/Files/CwSkimmer.zip|https://www.dxatlas.com/CwSkimmer/",
    "CwType|Manipulateur Morse au clavier. Partagiciel.|"
    "https://www.dxsoft.com/download/cwtype.zip|https://www.dxsoft.com/en/products/cwtype/",
    "Morse Runner|Entraînement au Morse en conditions de concours.|"
    "https://www.dxatlas.com/MorseRunner/MorseRunner.zip|https://www.dxatlas.com/MorseRunner/",
    "RufzXP|Entraînement à la lecture d'indicatifs en Morse.|"
    "https://www.rufzxp.net/RufzXP.zip|https://www.rufzxp.net/",
    "Just Learn Morse Code|Apprentissage du Morse, méthode Koch.|"
    "https://www.justlearnmorsecode.com/jlmc.zip|https://www.justlearnmorsecode.com/",
    "MMANA-GAL basic|Calcul et simulation d'antennes.|"
    "https://hamsoft.ca/media/files/mmana-gal_basic.zip|https://hamsoft.ca/pages/mmana-gal.php",
    "SDR#|Récepteur SDR pour clés RTL-SDR et Airspy.|"
    "https://airspy.com/downloads/sdrsharp-x86.zip|https://airspy.com/download/",
    "Visual C++ x86|Bibliothèque d'exécution de Microsoft (x86) que certains programmes demandent.|"
    "https://aka.ms/vs/17/release/vc_redist.x86.exe|https://learn.microsoft.com/cpp/windows/latest-supported-vc-redist",
    ".NET Framework 4.8|Composant de Microsoft que certains programmes demandent.|"
    "https://go.microsoft.com/fwlink/?linkid=2088631|https://dotnet.microsoft.com/download/dotnet-framework/net48",
};
