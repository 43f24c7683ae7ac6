#!/usr/bin/env python3
"""installer.exe's downloads under Wine against the recording HTTPS server (its test CA trusted
only in this prefix): the stored names, never replacing a file, the Zone.Identifier stream, the
answers that store nothing, "Arrêter", peers that never answer, stop after the headers, close at
once or send a byte a second, chunked bodies, an untrusted certificate, the address table,
"Lancer ce fichier" for https only, and "Décompresser" on a laid-out folder."""
import hashlib
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402
import serveur_https  # noqa: E402

C = os.path.join(essais.PREFIXE, "drive_c")
echecs = []
dossier_ca = os.path.join(os.environ["QUILOR_BUILD_DIR"], "ca-essai")
ca_der, cert, cle = serveur_https.certificats(dossier_ca)
if essais.outil("ca", "Z:" + ca_der)[0] != 0:
    raise SystemExit("FAIL the test CA could not be added to the prefix's Root store")
dossier = tempfile.mkdtemp()
fixture, journal = os.path.join(dossier, "f.txt"), os.path.join(dossier, "journal.txt")
temoin = os.path.join(dossier, "temoin.txt")
open(fixture, "w", encoding="utf-8").write("QlrDezipper\t=>\t1\tArchive décompressée.\nQlrLancer\t=>\t1\n")
env = essais.environnement(QUILOR_STANDIN=fixture, QUILOR_STANDIN_LOG=journal, QUILOR_TEMOIN="Z:" + temoin)
crees = []


def controles():
    code, texte = essais.outil("controles", "Installer")
    return [l.split("\t", 3) for l in texte.splitlines()] if code == 0 else []


def statut():
    return next((c[3] for c in controles() if c[0] == "117" and len(c) > 3), "")


def fini():
    c = controles()
    return c and not any(x[0] == "119" for x in c) and any(x[0] == "117" and len(x) > 3 and x[3] for x in c)


def attendre(condition, delai=30):
    fin = time.time() + delai
    while time.time() < fin:
        if condition():
            return True
        time.sleep(0.3)
    return False


def telecharger(adresse, attendre_fin=True):
    """Types the address on page 5 and presses "Télécharger"; the final status."""
    essais.outil("ecrire", "Installer", "115", adresse)
    essais.outil("commande", "Installer", "116")
    if not attendre_fin:
        return ""
    time.sleep(0.5)
    if not attendre(fini):
        echecs.append(f"{adresse}: the download did not end")
    return statut()


def sur_c(nom):
    chemin = os.path.join(C, nom)
    return open(chemin, "rb").read() if os.path.isfile(chemin) else None


def verifier_fichier(cas, nom, octets):
    crees.append(nom)
    recu = sur_c(nom)
    if recu is None or hashlib.sha256(recu).digest() != hashlib.sha256(octets).digest():
        echecs.append(f"{cas}: C:\\{nom} {'missing' if recu is None else 'differs'}")


def aucun_fichier(cas, avant):
    nouveaux = set(os.listdir(C)) - avant
    if nouveaux:
        echecs.append(f"{cas}: left {nouveaux}")
        crees.extend(nouveaux)


def contient(cas, texte, attendu):
    print(f"{cas}: {texte}")
    if attendu not in texte:
        echecs.append(f"{cas}: status {texte!r}, expected {attendu!r}")


EXE = os.urandom(300000)
ok = lambda corps, **entetes: (200, entetes, corps)
serveur = serveur_https.Serveur([ok(b"")], cert, cle)
http = serveur_https.Serveur([ok(b"")])
base, base_http = f"https://localhost:{serveur.port}", f"http://localhost:{http.port}"
p = None
try:
    for f in ("setup.exe", "setup-2.exe", "setup-3.exe"):
        if os.path.exists(os.path.join(C, f)):
            os.remove(os.path.join(C, f))
    open(os.path.join(C, "setup.exe"), "wb").write(b"ancien")
    crees.append("setup.exe")

    # An https .exe while C:\setup.exe exists: kept, the new one stored as setup-2.exe, marked
    # as coming from the Internet, offered to be started.
    serveur.reponses = [ok(EXE)]
    p = essais.lancer("installer", "/telecharger", f"{base}/fichiers/setup.exe", env=env)
    # The first start in a slot's prefix can be slow on a loaded machine.
    if not essais.attendre_fenetre("Installer un programme", 90):
        raise SystemExit(f"FAIL no window (installer {'ended with ' + str(p.poll()) if p.poll() is not None else 'still running'})")
    attendre(fini)
    s = statut()
    contient("https exe", s, "Téléchargé : C:\\setup-2.exe (293 Ko), tel que le site l'a servi.||« Lancer ce fichier » le démarre")
    verifier_fichier("https exe", "setup-2.exe", EXE)
    if sur_c("setup.exe") != b"ancien":
        echecs.append("the existing C:\\setup.exe was replaced")
    zone = sur_c("setup-2.exe:Zone.Identifier")
    crees.append("setup-2.exe:Zone.Identifier")
    if zone != b"[ZoneTransfer]\r\nZoneId=3\r\n":
        echecs.append(f"Zone.Identifier {zone!r}")
    if serveur.requetes[-1]["entetes"].get("User-Agent") != "QUILOR OS" or serveur.requetes[-1]["chemin"] != "/fichiers/setup.exe":
        echecs.append(f"request {serveur.requetes[-1]['chemin']} {serveur.requetes[-1]['entetes'].get('User-Agent')}")
    if not any(c[0] == "118" for c in controles()):
        echecs.append("no 'Lancer ce fichier' after an https .exe")
    essais.photo("installer-page5.png", 0.5)

    # The same over http: stored, never offered to be started.
    http.reponses = [ok(EXE)]
    s = telecharger(f"{base_http}/setup.exe")
    contient("http exe", s, "Téléchargé : C:\\setup-3.exe (293 Ko), tel que le site l'a servi.||Il est rangé sur C:.")
    verifier_fichier("http exe", "setup-3.exe", EXE)
    crees.append("setup-3.exe:Zone.Identifier")
    if any(c[0] in ("118", "122") for c in controles()):
        essais.outil("commande", "Installer", "118")
        echecs.append("'Lancer ce fichier' offered after an http download")

    # Names the server gives.
    for cas, chemin, entetes, nom in (
            ("Content-Disposition", "/x", {"Content-Disposition": 'attachment; filename="Mon Prog.exe"'}, "Mon_Prog.exe"),
            ("query", "/dl?id=3", {}, "dl"),
            ("leading dot", "/d/.x", {}, "telecharge.bin"),
            ("60 characters", "/" + "n" * 56 + ".exe", {}, "n" * 40),
            ("NUL.exe", "/NUL.exe", {}, "telecharge-2.bin"),
            ("COM1", "/COM1", {}, "telecharge-3.bin")):
        corps = os.urandom(1000)
        serveur.reponses = [(200, entetes, corps)]
        s = telecharger(base + chemin)
        contient(cas, s, f"Téléchargé : C:\\{nom} (1 Ko)")
        verifier_fichier(cas, nom, corps)
        crees.append(nom + ":Zone.Identifier")

    # Every name up to NAME-99 taken: nothing replaced, nothing stored.
    pris = ["lim.exe"] + [f"lim-{k}.exe" for k in range(2, 100)]
    for nom in pris:
        open(os.path.join(C, nom), "wb").write(b"garde")
    crees.extend(pris)
    serveur.reponses = [ok(EXE)]
    contient("99 names taken", telecharger(f"{base}/lim.exe"), "Impossible de créer C:\\lim-99.exe (erreur 80).")
    if any(sur_c(nom) != b"garde" for nom in pris) or os.path.exists(os.path.join(C, "lim-100.exe")):
        echecs.append("a taken name was replaced or a 100th made")

    # Answers that store nothing.
    avant = set(os.listdir(C))
    for cas, reponse, attendu in (
            ("404", (404, {}, b"absent"), "Le site répond que ce fichier n'existe pas (réponse 404) : vérifiez l'adresse."),
            ("500", (500, {}, b"panne"), "Le site n'a pas donné le fichier (réponse 500)."),
            ("short body", (200, {"Content-Length": "1000"}, b"x" * 900), "Fichier incomplet : 900 octets reçus sur 1000 annoncés.")):
        serveur.reponses = [reponse]
        contient(cas, telecharger(f"{base}/rien.exe"), attendu)
    aucun_fichier("answers that store nothing", avant)

    # "Arrêter" during a slow transfer.
    serveur.reponses = [(200, {}, [b"a" * 16384] * 200)]
    telecharger(f"{base}/lent.exe", attendre_fin=False)
    time.sleep(2)
    essais.outil("commande", "Installer", "119")
    attendre(fini)
    contient("stop", statut(), "Téléchargement arrêté après")
    aucun_fichier("stop", avant)

    # Peers that never answer, stop after the headers, or close at once: the time-outs end each
    # download, the window answering all along.
    for mode, attendu in (
            ("silence", "Le téléchargement n'a pas commencé : le site ne répond pas, ou la connexion a été coupée (erreur 12002)."),
            ("entetes", "Téléchargement interrompu après 0 Ko : le site ne répond pas, ou la connexion a été coupée."),
            ("ferme", "Le téléchargement n'a pas commencé : ")):
        muet = serveur_https.ServeurMuet(mode, cert, cle)
        try:
            debut = time.time()
            telecharger(f"https://localhost:{muet.port}/muet.bin", attendre_fin=False)
            time.sleep(0.5)
            repond = []
            while time.time() - debut < 90 and not fini():
                repond.append(essais.outil("repond", "Installer")[0])
                time.sleep(0.5)
            duree = time.time() - debut
        finally:
            muet.fermer()
        contient(f"{mode} ({duree:.1f} s)", statut(), attendu)
        if duree > 50 or any(repond):
            echecs.append(f"{mode}: ended after {duree:.1f} s, window answers {repond}")
    aucun_fichier("peers that never answer", avant)

    # "Arrêter" while the server says nothing, and while the body comes one byte a second: the stop
    # text within two seconds of the click.
    for mode in ("silence", "goutte"):
        muet = serveur_https.ServeurMuet(mode, cert, cle)
        try:
            telecharger(f"https://localhost:{muet.port}/lent.bin", attendre_fin=False)
            time.sleep(3)
            essais.outil("commande", "Installer", "119")
            clic = time.time()
            attendre(fini, 10)
            delai = time.time() - clic
        finally:
            muet.fermer()
        contient(f"{mode} stopped ({delai:.1f} s)", statut(), "Téléchargement arrêté après 0 Ko. Rien n'a été gardé.")
        if delai > 2:
            echecs.append(f"{mode}: the stop took {delai:.1f} s")
    aucun_fichier("stopped", avant)

    # A chunked body is stored whole.
    morceaux = [os.urandom(n) for n in (5000, 1, 70000)]
    corps = b"".join(b"%x\r\n" % len(m) + m + b"\r\n" for m in morceaux) + b"0\r\n\r\n"
    serveur.reponses = [(200, {"Transfer-Encoding": "chunked"}, corps)]
    s = telecharger(f"{base}/morceaux.bin")
    contient("chunked", s, "Téléchargé : C:\\morceaux.bin (74 Ko)")
    verifier_fichier("chunked", "morceaux.bin", b"".join(morceaux))
    crees.append("morceaux.bin:Zone.Identifier")

    # The address table: refused before any connection.
    avant = set(os.listdir(C))
    n = len(serveur.requetes)
    for adresse, attendu in (
            ("https://localhost:0/a.exe", "L'adresse doit désigner un fichier : "),
            ("https://localhost:65536/a.exe", "L'adresse doit désigner un fichier : "),
            (f"{base}/", "L'adresse doit désigner un fichier : "),
            ("ftp://localhost/a.exe", "L'adresse doit commencer par https:// ou http://.")):
        essais.outil("ecrire", "Installer", "115", adresse)
        essais.outil("commande", "Installer", "116")
        time.sleep(0.8)
        contient(adresse, statut(), attendu)
    if len(serveur.requetes) != n:
        echecs.append("a refused address reached the server")

    # A certificate from an unknown authority: nothing stored, no request served.
    etranger = serveur_https.Serveur([ok(EXE)], *serveur_https.certificat_etranger(dossier_ca))
    try:
        contient("untrusted", telecharger(f"https://localhost:{etranger.port}/piege.exe"), "Le téléchargement n'a pas commencé : ")
        if etranger.requetes:
            echecs.append("a request went through an untrusted certificate")
    finally:
        etranger.fermer()
    aucun_fichier("untrusted", avant)

    # "Décompresser": setup.exe is started before installeur.exe, from the unpacked folder.
    programmes = os.path.join(C, "Programmes", "outil")
    os.makedirs(programmes, exist_ok=True)
    for nom in ("installeur.exe", "setup.exe"):
        shutil.copy(os.path.join(essais.BIN, "temoin-installation.exe"), os.path.join(programmes, nom))
    serveur.reponses = [ok(b"PK\x05\x06" + bytes(18))]
    contient("zip", telecharger(f"{base}/outil.zip"), "C'est une archive : « Décompresser »")
    crees += ["outil.zip", "outil.zip:Zone.Identifier"]
    essais.outil("commande", "Installer", "122")
    attendre(lambda: os.path.exists(temoin), 15)
    contient("unpack", statut(), "Archive décompressée.||Le programme d'installation (setup.exe) est lancé : suivez ses écrans.")
    lignes = open(temoin, encoding="utf-8", errors="replace").read().splitlines() if os.path.exists(temoin) else []
    if len(lignes) != 1 or not lignes[0].lower().startswith("c:\\programmes\\outil\\setup.exe\t") or \
            not lignes[0].lower().endswith("\tc:\\programmes\\outil"):
        echecs.append(f"started {lignes}")
    dezip = [l for l in open(journal, encoding="utf-8").read().splitlines() if l.startswith("QlrDezipper")]
    if dezip != ["QlrDezipper\tC:\\outil.zip\tC:\\Programmes\\outil\t300"]:
        echecs.append(f"QlrDezipper calls {dezip}")

    # "Décompresser" without a setup program: the folder is opened (Wine's explorer shows it).
    os.makedirs(os.path.join(C, "Programmes", "vide"), exist_ok=True)
    open(os.path.join(C, "Programmes", "vide", "lisezmoi.txt"), "w").write("rien")
    serveur.reponses = [ok(b"PK\x05\x06" + bytes(18))]
    telecharger(f"{base}/vide.zip")
    crees += ["vide.zip", "vide.zip:Zone.Identifier"]
    essais.outil("commande", "Installer", "122")
    time.sleep(1)
    contient("unpack without setup", statut(), "Archive décompressée.||Pas de programme d'installation : le logiciel se lance depuis ce dossier")
    if not essais.attendre_fenetre("vide"):
        echecs.append("the unpacked folder was not opened")
    essais.outil("fermer-titre", "vide")

    # "Lancer ce fichier" after the https .exe: QlrLancer gets the stored name, the window closes.
    serveur.reponses = [ok(EXE)]
    contient("https exe again", telecharger(f"{base}/setup.exe"), "C:\\setup-4.exe")
    crees += ["setup-4.exe", "setup-4.exe:Zone.Identifier"]
    essais.outil("commande", "Installer", "118")
    if essais.finir(p) != 0:
        echecs.append("the window did not close after 'Lancer ce fichier'")
    lancer = [l for l in open(journal, encoding="utf-8").read().splitlines() if l.startswith("QlrLancer")]
    if lancer != ["QlrLancer\tsetup-4.exe\t"]:
        echecs.append(f"QlrLancer calls {lancer}")
finally:
    if p and p.poll() is None:
        essais.outil("fermer", "Installer")
        essais.finir(p)
    serveur.fermer()
    http.fermer()
    for nom in set(crees):
        chemin = os.path.join(C, nom)
        if os.path.isfile(chemin):
            os.remove(chemin)
    shutil.rmtree(os.path.join(C, "Programmes"), ignore_errors=True)
    shutil.rmtree(dossier, ignore_errors=True)

for e in echecs:
    print("FAIL", e)
print("installer downloads:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
