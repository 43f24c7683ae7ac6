#!/usr/bin/env python3
"""The suggestion form sent over HTTPS to the recording server (its test CA trusted only in this
prefix): the fields typed, the confirmation, the thank-you with the ticket number, the message
field emptied and the sender kept in quilor.ini; the body read by Python's email parser, with the
report and the screenshot (decoded independently) as the stand-in handed them out; then a server
that never answers, the window alive meanwhile and closed during the send."""
import email.parser
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402
import serveur_https  # noqa: E402

TITRE = "Suggestion ou problème"
INI = os.path.join(essais.PREFIXE, "drive_c", "windows", "quilor.ini")
MESSAGE = "Le décodeur FT8 se fige après une heure d'écoute."
RAPPORT = "Rapport de dépannage\r\nCarte son : USB Audio CODEC\r\n"
echecs = []

ca_der, cert, cle = serveur_https.certificats(os.path.join(os.environ["QUILOR_BUILD_DIR"], "ca-essai-formulaire"))
if essais.outil("ca", "Z:" + ca_der)[0] != 0:
    raise SystemExit("FAIL the test CA could not be added to the prefix's Root store")

dossier = tempfile.mkdtemp()
LARGEUR, HAUTEUR = 64, 48
mots = [random.getrandbits(24) for _ in range(LARGEUR * HAUTEUR)]
pixels = os.path.join(dossier, "pixels.raw")
open(pixels, "wb").write(struct.pack(f"<{len(mots)}I", *mots))
fixture = os.path.join(dossier, "fixture.txt")
rapport_echappe = RAPPORT.replace("\r", "\\r").replace("\n", "\\n")
open(fixture, "w", encoding="utf-8").write(
    "QlrMachine\t=>\t1\tQLR-0042\n"
    f"QlrRapport\t=>\t{len(RAPPORT.encode())}\t{rapport_echappe}\n"
    f"QlrCaptureEcran\t*\t=>\t1 fichier=Z:{pixels}\t{LARGEUR}\t{HAUTEUR}\n")

serveur = serveur_https.Serveur([(200, {"Content-Type": "application/json"},
                                  json.dumps({"ok": True, "numero": "42"}).encode())], cert, cle)
ini_avant = open(INI, "rb").read() if os.path.exists(INI) else None
open(INI, "ab").write(f"\r\n[Suggestion]\r\nAdresse=https://localhost:{serveur.port}/api/s.php\r\n".encode())
p = None
try:
    p = essais.lancer("suggestion", env=essais.environnement(QUILOR_STANDIN=fixture))
    if not essais.attendre_fenetre(TITRE):
        raise SystemExit("FAIL no form window")
    essais.outil("ecrire", "Suggestion", "13", "Dupré")
    essais.outil("ecrire", "Suggestion", "14", "f4abc")
    essais.outil("ecrire", "Suggestion", "15", "f4abc@example.org")
    essais.outil("ecrire", "Suggestion", "16", MESSAGE)
    essais.outil("commande", "Suggestion", "21")
    confirmation = essais.boite(TITRE, "6")
    attendu = ("Voici exactement ce qui part chez QUILOR (connexion chiffrée vers localhost) :\n\n"
               "  Problème de (sans prénom) Dupré, F4ABC\n  e-mail : f4abc@example.org\n"
               f"  message : {len(MESSAGE.encode())} caractères\n  numéro de la machine : QLR-0042 (tiré au hasard)\n"
               "  + le rapport de dépannage (matériel, versions, derniers messages)\n"
               "  + la copie de l'écran prise à l'ouverture de ce programme\n\n"
               "Rien d'autre : ni mot de passe, ni carnet de trafic, ni vos fichiers.\n\nEnvoyer ?")
    if confirmation != (0, attendu):
        echecs.append(f"confirmation {confirmation!r}")
    merci = essais.boite(TITRE)
    if merci != (0, "Merci ! Votre message est bien arrivé chez QUILOR (numéro 42.)"):
        echecs.append(f"thanks {merci!r}")
    if essais.outil("lire", "Suggestion", "16") != (0, ""):
        echecs.append("the message field was not emptied")
    if essais.outil("lire", "Suggestion", "15") != (0, "f4abc@example.org"):
        echecs.append("the e-mail field did not stay")
    essais.photo("suggestion-envoyee.png")
    ini = open(INI, "rb").read().decode("utf-8", "replace")
    for ligne in ("Nom=Dupré", "Indicatif=F4ABC", "Email=f4abc@example.org"):
        if ligne not in ini:
            echecs.append(f"quilor.ini lacks {ligne}")

    # A server that never answers: the window keeps handling its messages while the form is
    # sent, and closing it ends the program at once, without a box.
    muet = serveur_https.ServeurMuet("silence", cert, cle)
    contenu = open(INI, "rb").read()
    open(INI, "wb").write(contenu.replace(f"localhost:{serveur.port}/".encode(), f"localhost:{muet.port}/".encode()))
    essais.outil("ecrire", "Suggestion", "16", MESSAGE)
    essais.outil("commande", "Suggestion", "21")
    essais.boite(TITRE, "6")
    time.sleep(1)
    reponses = []
    for _ in range(4):
        reponses.append(essais.outil("repond", "Suggestion")[0])
        time.sleep(0.5)
    if not muet.connexions or reponses != [0] * 4:
        echecs.append(f"while sending: {muet.connexions} connections, window answers {reponses}")
    debut = time.time()
    essais.outil("fermer", "Suggestion")
    code = essais.finir(p, 10)
    if code != 0:
        echecs.append(f"closed while sending: exit {code} after {time.time() - debut:.1f} s")
    muet.fermer()
finally:
    if p and p.poll() is None:
        essais.outil("fermer", "Suggestion")
        essais.finir(p)
    serveur.fermer()
    if ini_avant is None:
        os.remove(INI)
    else:
        open(INI, "wb").write(ini_avant)

if len(serveur.requetes) != 1:
    echecs.append(f"{len(serveur.requetes)} requests")
else:
    q = serveur.requetes[0]
    message = email.parser.BytesParser().parsebytes(
        b"Content-Type: " + q["entetes"].get("Content-Type", "").encode() + b"\r\n\r\n" + q["corps"])
    recu = {p.get_param("name", header="content-disposition"): p.get_payload(decode=True) for p in message.get_payload()}
    attendu = {"type": b"probleme", "prenom": b"", "nom": "Dupré".encode(), "indicatif": b"F4ABC",
               "email": b"f4abc@example.org", "message": MESSAGE.encode(), "machine": b"QLR-0042",
               "rapport": RAPPORT.encode()}
    for k, v in attendu.items():
        if recu.get(k) != v:
            echecs.append(f"part {k}: {recu.get(k)!r}")
    png, rgb = os.path.join(dossier, "ecran.png"), os.path.join(dossier, "ecran.rgb")
    open(png, "wb").write(recu.get("capture", b""))
    open(rgb, "wb").write(b"".join(struct.pack(">I", m)[1:] for m in mots))
    v = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "verifier_png.py"), png, rgb,
                        str(LARGEUR), str(HAUTEUR)], capture_output=True, text=True)
    if v.returncode != 0:
        echecs.append(f"capture: {v.stdout}{v.stderr}")
shutil.rmtree(dossier, ignore_errors=True)

for e in echecs:
    print("FAIL", e)
print("suggestion form:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
