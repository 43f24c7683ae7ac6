#!/usr/bin/env python3
"""installer.exe under Wine with two prefix drives mapped to temporary folders as external disks:
the programs listed on page 0, the check of page 1, an installation read back with reg query
and its copies on C:, a session-only installation, a failed reinstallation that puts the earlier
entry back value for value, and page 4 behind a 70-character key. Screenshots of pages 0 and 1."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

C = os.path.join(essais.PREFIXE, "drive_c")
DOS = os.path.join(essais.PREFIXE, "dosdevices")
CLE = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
LONGUE = "A" * 70
NOM40 = "z" * 36 + ".exe"
NOM41 = "y" * 37 + ".exe"
echecs = []
dossier = tempfile.mkdtemp()
disques = {}
for lettre in "mn":
    disques[lettre] = os.path.join(dossier, lettre)
    os.makedirs(disques[lettre])
    lien = os.path.join(DOS, lettre + ":")
    if os.path.lexists(lien):
        os.remove(lien)
    os.symlink(disques[lettre], lien)
# A running wineserver keeps the drive list it has seen: wait until this prefix's has ended.
subprocess.run(["/usr/lib/wine/wineserver64", "-w"], env=essais.environnement(), timeout=120)

PROG = os.urandom(70000)
AIDE = os.urandom(3000)
ecrire = lambda chemin, octets: open(chemin, "wb").write(octets)
ecrire(os.path.join(disques["m"], "prog.exe"), PROG)
ecrire(os.path.join(disques["m"], "aide.dll"), AIDE)
ecrire(os.path.join(disques["m"], "interne.exe"), b"MZ")
ecrire(os.path.join(disques["m"], "deja.exe"), b"MZ")
ecrire(os.path.join(disques["m"], NOM40), b"MZ")
ecrire(os.path.join(disques["m"], NOM41), b"MZ")
ecrire(os.path.join(disques["n"], "prog.exe"), b"MZ autre")
fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")


def regle(disque_travail=1):
    open(fixture, "w", encoding="utf-8").write(
        "QlrOrigine\tprog.exe\t=>\t2\nQlrOrigine\taide.dll\t=>\t2\nQlrOrigine\tinterne.exe\t=>\t1\n"
        f"QlrVerifier\tprog.exe\t=>\t2\tGetFoo\\nGetBar\taide.dll|autre.dll\nQlrDisqueTravail\t=>\t{disque_travail}\n"
        "QlrNomAffiche\t=>\t1\tMon Programme\nQlrDesinstaller\t=>\t1\n")


def reg(*arguments):
    return subprocess.run([essais.WINE, "reg", *arguments], capture_output=True, timeout=60).stdout.decode("utf-8", "replace")


def valeurs(cle):
    """{name: (type, data)} of an uninstall entry, from reg query."""
    v = {}
    for ligne in reg("query", CLE + "\\" + cle).splitlines():
        morceaux = ligne.strip().split(None, 2)
        if len(morceaux) >= 2 and morceaux[1].startswith("REG_"):
            v[morceaux[0]] = (morceaux[1], morceaux[2] if len(morceaux) > 2 else "")
    return v


def controles():
    code, texte = essais.outil("controles", "Installer")
    return [l.split("\t", 3) for l in texte.splitlines()] if code == 0 else []


def items(identifiant):
    return ["\t".join(c[2:]) for c in controles() if c[0] == str(identifiant) and c[1] == "item"]


def texte(identifiant):
    return next((c[3] for c in controles() if c[0] == str(identifiant) and c[1] != "item"), None)


def attendre(condition, delai=20):
    fin = time.time() + delai
    while time.time() < fin:
        if condition():
            return True
        time.sleep(0.3)
    return False


def demarrer(*arguments):
    if os.path.exists(journal):
        os.remove(journal)
    p = essais.lancer("installer", *arguments, env=essais.environnement(QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal))
    if not essais.attendre_fenetre("Installer un programme"):
        echecs.append(f"no window for {arguments}")
    time.sleep(1)
    return p


def appels(fonction):
    if not os.path.exists(journal):
        return []
    return [l.split("\t")[1:] for l in open(journal, encoding="utf-8").read().splitlines() if l.split("\t")[0] == fonction]


def commande(identifiant):
    essais.outil("commande", "Installer", str(identifiant))
    time.sleep(0.8)


def nettoyer():
    for f in ("prog.exe", "aide.dll"):
        chemin = os.path.join(C, f)
        if os.path.isdir(chemin):
            os.rmdir(chemin)
        elif os.path.exists(chemin):
            os.remove(chemin)


try:
    regle()
    nettoyer()
    reg("delete", CLE + "\\prog", "/f")
    reg("add", CLE + "\\" + LONGUE, "/v", "DisplayName", "/d", "Autre logiciel", "/f")
    reg("add", CLE + "\\deja", "/v", "Programme", "/d", "DEJA.EXE", "/f")
    reg("add", CLE + "\\deja", "/v", "InstallDate", "/d", "20250314", "/f")

    # Page 0: one name on two drives once, 40 characters yes, 41 never, origin 1 and an
    # installed program (found behind the 70-character key) skipped.
    p = demarrer()
    essais.photo("installer-page0.png", 1)
    liste = items(100)
    noms = [i.split("\t")[0] for i in liste]
    if sorted(noms) != sorted(["prog.exe", NOM40]):
        echecs.append(f"page 0 lists {liste}")
    if "prog.exe\t69 Ko, disque externe" not in liste:
        echecs.append(f"prog.exe line: {liste}")

    # Page 1: the check's verdict, its missing functions and the file list.
    commande(1)
    essais.photo("installer-page1.png", 1)
    fichiers = items(113)
    if fichiers != ["prog.exe\t69 Ko", "aide.dll\t3 Ko", "autre.dll\t0 Ko"]:
        echecs.append(f"page 1 files {fichiers}")
    if texte(112) != "GetFoo||GetBar":
        echecs.append(f"missing functions field {texte(112)!r}")
    if not any(c[3].startswith("Se lancera, mais 2 fonction(s) Windows manquent") for c in controles() if len(c) > 3):
        echecs.append("page 1 verdict text")

    # Page 2 then the installation: entry, copies of origin-2 files, shortcut.
    commande(101)
    if texte(106) != "Mon Programme":
        echecs.append(f"name field {texte(106)!r}")
    commande(108)
    if not attendre(lambda: any("est installé" in (c[3] if len(c) > 3 else "") for c in controles())):
        echecs.append("page 3 not reached")
    essais.photo("installer-page3.png", 0.5)
    fin = [c[3] for c in controles() if len(c) > 3 and "est installé" in c[3]]
    if not fin or " et sur le bureau" not in fin[0] or "pour cette session" in fin[0]:
        echecs.append(f"page 3 text {fin}")
    commande(103)
    essais.finir(p)
    v = valeurs("prog")
    attendu = {"DisplayName": ("REG_SZ", "Mon Programme"), "DisplayIcon": ("REG_SZ", "prog.exe"),
               "UninstallString": ("REG_SZ", "installer.exe /desinstaller prog"),
               "EstimatedSize": ("REG_DWORD", "0x48"), "Programme": ("REG_SZ", "prog.exe"),
               "Fichiers": ("REG_SZ", "prog.exe|aide.dll|autre.dll")}
    for k, e in attendu.items():
        if v.get(k) != e:
            echecs.append(f"{k}: {v.get(k)} instead of {e}")
    if len(v.get("InstallDate", ("", ""))[1]) != 8 or v["InstallDate"][1] != time.strftime("%Y%m%d"):
        echecs.append(f"InstallDate {v.get('InstallDate')}")
    # REG_SZ lengths count the NUL.
    for nom, longueur in (("DisplayName", 14), ("DisplayIcon", 9), ("InstallDate", 9), ("Fichiers", 28)):
        r = essais.outil("valeur", r"SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\prog", nom)[1].split()
        if r != ["1", str(longueur)]:
            echecs.append(f"{nom} stored as type/length {r}")
    for nom, octets in (("prog.exe", PROG), ("aide.dll", AIDE)):
        chemin = os.path.join(C, nom)
        if not os.path.exists(chemin) or open(chemin, "rb").read() != octets:
            echecs.append(f"{nom} not copied byte for byte")
    if os.path.exists(os.path.join(C, "autre.dll")):
        echecs.append("autre.dll copied")
    if appels("QlrRaccourci") != [["prog.exe", "0"]] or not appels("QlrActualiser"):
        echecs.append(f"shortcut/refresh calls {appels('QlrRaccourci')} {appels('QlrActualiser')}")

    # Session only, desktop box unchecked: nothing copied, no shortcut, " pour cette session".
    nettoyer()
    regle(disque_travail=0)
    p = demarrer("prog.exe")
    commande(101)
    essais.outil("clic", "Installer", "107")
    commande(108)
    attendre(lambda: any("est installé" in (c[3] if len(c) > 3 else "") for c in controles()))
    fin = [c[3] for c in controles() if len(c) > 3 and "est installé" in c[3]]
    if not fin or " pour cette session" not in fin[0] or "bureau." in fin[0].split("Démarrer")[1][:20]:
        echecs.append(f"session page 3 text {fin}")
    if os.path.exists(os.path.join(C, "prog.exe")) or appels("QlrRaccourci"):
        echecs.append("session only copied a file or made a shortcut")
    commande(103)
    essais.finir(p)

    # A reinstallation whose copy is blocked at C: fails and puts the earlier entry back.
    regle()
    reg("delete", CLE + "\\prog", "/v", "Fichiers", "/f")
    reg("add", CLE + "\\prog", "/v", "Ancienne", "/d", "garde", "/f")
    avant = valeurs("prog")
    # C: comes first in the drive order, so a folder there also hides the source: the copy of
    # aide.dll fails after prog.exe was copied.
    os.makedirs(os.path.join(C, "aide.dll"))
    p = demarrer("prog.exe")
    commande(101)
    essais.outil("commande", "Installer", "108")
    code, boite = essais.outil("boite", "Installer un programme")
    if code != 0 or not boite.startswith("L'installation a échoué : un fichier n'a pas pu être copié"):
        echecs.append(f"failure box {code} {boite!r}")
    time.sleep(1)
    apres = valeurs("prog")
    if apres != avant:
        echecs.append(f"entry after a failed reinstall {apres} instead of {avant}")
    if texte(106) is None:
        echecs.append("page 2 not kept after the failure")
    commande(103)
    essais.finir(p)
    nettoyer()

    # Page 4 from the uninstall command line: both entries, past the 70-character key.
    p = demarrer("/desinstaller", "prog")
    liste = items(100)
    programme = "Mon Programme\tinstallé le " + time.strftime("%d.%m.%Y")
    if sorted(liste) != sorted(["deja\tinstallé le 14.03.2025", programme]):
        echecs.append(f"page 4 lists {liste}")
    essais.photo("installer-page4.png", 0.5)
    indice = next((i for i, l in enumerate(liste) if l == programme), 0)
    essais.outil("choisir", "Installer", "100", str(indice))
    essais.outil("commande", "Installer", "111")
    code, question = essais.outil("boite", "Désinstaller un programme", "6")
    if not question.startswith("Désinstaller « Mon Programme » ?"):
        echecs.append(f"uninstall question {question!r}")
    time.sleep(1)
    if appels("QlrDesinstaller") != [["prog"]]:
        echecs.append(f"QlrDesinstaller calls {appels('QlrDesinstaller')}")
    commande(103)
    if essais.finir(p) != 0:
        echecs.append("Fermer did not end the program with 0")
finally:
    for k in ("prog", "deja", LONGUE):
        reg("delete", CLE + "\\" + k, "/f")
    nettoyer()
    for lettre in "mn":
        os.remove(os.path.join(DOS, lettre + ":"))
    shutil.rmtree(dossier, ignore_errors=True)

for e in echecs:
    print("FAIL", e)
print("installer:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
