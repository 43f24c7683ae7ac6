#!/usr/bin/env python3
"""installer.exe's catalogue page under Wine, the catalogue host pointed at "localhost" by
[Installer] HoteCatalogue: a list read from the recording HTTPS server on 127.0.0.1:443 (CR LF,
http rows dropped, a fourth field holding '|', the cuts, 48 rows kept), a row downloaded and a
page opened; a wrong first line, nothing listening, and a peer that never answers, stops after
the headers or closes at once give the built-in list. Port 443 needs root: without it the test
says so and passes."""
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402
import serveur_https  # noqa: E402

try:
    essai = socket.socket()
    essai.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    essai.bind(("127.0.0.1", 443))
    essai.close()
except OSError as e:
    print(f"SKIP the catalogue's fixed port 443 cannot be bound here ({e})")
    sys.exit(0)

C = os.path.join(essais.PREFIXE, "drive_c")
INI = os.path.join(C, "windows", "quilor.ini")
echecs = []
dossier_ca = os.path.join(os.environ["QUILOR_BUILD_DIR"], "ca-essai")
ca_der, cert, cle = serveur_https.certificats(dossier_ca)
if essais.outil("ca", "Z:" + ca_der)[0] != 0:
    raise SystemExit("FAIL the test CA could not be added to the prefix's Root store")
dossier = tempfile.mkdtemp()
fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")
open(fixture, "w", encoding="utf-8").write("QlrLancer\t=>\t1\n")
env = essais.environnement(QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal)
ini_avant = open(INI, "rb").read() if os.path.exists(INI) else None
open(INI, "ab").write(b"\r\n[Installer]\r\nHoteCatalogue=localhost\r\n")
navigateur = essais.Navigateur()

LONG = "L" * 60
lignes = ["# QUILOR OS catalogue 1", "# commentaire", "",
          "Un|Premier logiciel|https://localhost/fichiers/un.exe|https://localhost/un",
          "Http|Refusé|http://localhost/x.exe|https://localhost/",
          "HttpPage|Refusé|https://localhost/x.exe|http://localhost/",
          "Court|deux barres seulement|https://localhost/",
          "|Sans nom||https://localhost/",
          "Barres|Quatrième champ|https://localhost/b.exe|https://localhost/page?a|b",
          "PageSeule|Sans lien||https://localhost/page-seule",
          f"{LONG}|{'d' * 200}|https://localhost/{'t' * 300}|https://localhost/{'p' * 300}"]
lignes += [f"R{i:02d}|Rangée {i}|https://localhost/r{i}.exe|" for i in range(5, 60)]
CATALOGUE = "\r\n".join(lignes).encode() + b"\r\n"
EXE = os.urandom(5000)


def controles():
    code, texte = essais.outil("controles", "Installer")
    return [l.split("\t", 3) for l in texte.splitlines()] if code == 0 else []


def textes(c=None):
    return [x[3] for x in (controles() if c is None else c) if len(x) > 3 and x[1] != "item"]


def items(c=None):
    return ["\t".join(x[2:]) for x in (controles() if c is None else c) if x[0] == "100" and x[1] == "item"]


def statut():
    return next((c[3] for c in controles() if c[0] == "117" and len(c) > 3), "")


def page_catalogue():
    """installer started on page 0, then "Télécharger...": the process, the seconds until the list
    came, and whether the window answered each time it was asked meanwhile."""
    p = essais.lancer("installer", env=env)
    if not essais.attendre_fenetre("Installer un programme"):
        echecs.append("no window")
    time.sleep(1)
    essais.outil("commande", "Installer", "114")
    debut = time.time()
    repond = []
    while time.time() < debut + 120 and not items():
        repond.append(essais.outil("repond", "Installer")[0] == 0)
        time.sleep(0.5)
    return p, time.time() - debut, all(repond)


def integree(cas):
    # One reading of the controls for both checks, read again while the page settles (a reading
    # can come back empty on a loaded machine).
    fin = time.time() + 30
    while True:
        c = controles()
        liste, t = items(c), textes(c)
        ok = len(liste) == 15 and "Liste intégrée (localhost n'a pas répondu : pas d'Internet ?)." in t
        if ok or time.time() > fin:
            break
        time.sleep(0.5)
    if not ok:
        echecs.append(f"{cas}: {len(liste)} rows, texts {t}")
    print(f"{cas}: {len(liste)} rows")


p = None
try:
    # The list from the server.
    serveur = serveur_https.Serveur([(200, {}, CATALOGUE), (200, {}, EXE)], cert, cle, port=443)
    try:
        p = page_catalogue()[0]
        essais.photo("installer-page6.png", 1)
        liste = items()
        attendu = ["Un\t", "Barres\t", "PageSeule\t(page officielle)", "L" * 47 + "\t"] + [f"R{i:02d}\t" for i in range(5, 49)]
        if liste != attendu:
            echecs.append(f"served list {liste[:6]}... {len(liste)} rows")
        if "Liste à jour (lue sur localhost)." not in textes():
            echecs.append(f"texts {textes()}")
        q = serveur.requetes[0] if serveur.requetes else {"chemin": None, "entetes": {}}
        if q["chemin"] != "/quilor-radio-linux/quilor-os/catalogue.txt" or q["entetes"].get("User-Agent") != "QUILOR OS":
            echecs.append(f"catalogue request {q['chemin']} {q['entetes'].get('User-Agent')}")
        if not statut().startswith("Un : Premier logiciel.||« Télécharger » prend le fichier"):
            echecs.append(f"first row's status {statut()!r}")
        essais.outil("choisir", "Installer", "100", "2")
        time.sleep(0.5)
        s, actif = statut(), next((c[2] for c in controles() if c[0] == "116"), None)
        if not s.startswith("PageSeule : Sans lien.||Pas de lien direct") or actif != "0":
            echecs.append(f"page-only row: {s!r}, Télécharger enabled {actif}")
        essais.outil("choisir", "Installer", "100", "1")
        essais.outil("commande", "Installer", "121")
        # Wine's browser hand-over escapes the '|'.
        if [urllib.parse.unquote(a) for a in navigateur.adresses()] != ["https://localhost/page?a|b"]:
            echecs.append(f"browser got {navigateur.adresses()}")
        # A row downloaded: page 5 with the row's address, the file stored.
        essais.outil("choisir", "Installer", "100", "0")
        essais.outil("commande", "Installer", "116")
        fin = time.time() + 30
        while time.time() < fin and not statut().startswith("Téléchargé"):
            time.sleep(0.5)
        champ = next((c[3] for c in controles() if c[0] == "115" and len(c) > 3), None)
        if not statut().startswith("Téléchargé : C:\\un.exe (5 Ko)") or champ != "https://localhost/fichiers/un.exe":
            echecs.append(f"row download: {statut()!r}, field {champ!r}")
        chemin = os.path.join(C, "un.exe")
        if not os.path.exists(chemin) or open(chemin, "rb").read() != EXE:
            echecs.append("C:\\un.exe not stored byte for byte")
        for f in ("un.exe", "un.exe:Zone.Identifier"):
            if os.path.exists(os.path.join(C, f)):
                os.remove(os.path.join(C, f))
        essais.outil("commande", "Installer", "103")
        essais.finir(p)

        # A first line differing in case only: the built-in list.
        serveur.reponses = [(200, {}, CATALOGUE.replace(b"catalogue", b"Catalogue", 1))]
        p = page_catalogue()[0]
        integree("first line in another case")
        essais.outil("commande", "Installer", "103")
        essais.finir(p)
    finally:
        serveur.fermer()

    # Nothing listening on 443.
    p = page_catalogue()[0]
    integree("nothing listening")
    essais.outil("commande", "Installer", "103")
    essais.finir(p)

    # Peers on 443 that never answer, stop after the headers, or close at once: the built-in list
    # once the time-outs end the wait (4 s to connect, 6 s to receive), the window answering meanwhile.
    for mode in ("silence", "entetes", "ferme"):
        muet = serveur_https.ServeurMuet(mode, cert, cle, port=443)
        try:
            p, duree, repond = page_catalogue()
        finally:
            muet.fermer()
        integree(f"{mode} ({duree:.1f} s)")
        if duree > 30 or not repond or not muet.connexions:
            echecs.append(f"{mode}: the list came after {duree:.1f} s, window answering {repond}, "
                          f"{muet.connexions} connections")
        essais.outil("commande", "Installer", "103")
        essais.finir(p)

finally:
    if p and p.poll() is None:
        essais.outil("fermer", "Installer")
        essais.finir(p)
    if ini_avant is None:
        os.remove(INI)
    else:
        open(INI, "wb").write(ini_avant)
    subprocess.run([essais.WINE, "reg", "delete", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/f"],
                   capture_output=True, timeout=60)

for e in echecs:
    print("FAIL", e)
print("installer catalogue:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
