#!/usr/bin/env python3
"""suggestion.exe --essai under Wine against the recording HTTPS server (its test CA trusted only
in this prefix): the body read by Python's email parser, the answers the program understands,
failures saved to a file with exit 3, an untrusted certificate, plain http, and peers that never
answer, stop after the headers or close at once."""
import email.parser
import glob
import json
import os
import random
import re
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402
import serveur_https  # noqa: E402

C = os.path.join(essais.PREFIXE, "drive_c")
RESULTAT = os.path.join(C, "suggestion-essai.txt")
RAPPORT = "Rapport de dépannage\nCarte son : aucune\n------QUILOROS-suggestion-7f3a91\nfin".encode()
MESSAGE = "Message d'essai automatique : la souris USB ne répond plus après la mise en veille.".encode()
echecs = []

dossier_ca = os.path.join(os.environ["QUILOR_BUILD_DIR"], "ca-essai")
ca_der, cert, cle = serveur_https.certificats(dossier_ca)
if essais.outil("ca", "Z:" + ca_der)[0] != 0:
    raise SystemExit("FAIL the test CA could not be added to the prefix's Root store")

fixture_dir = tempfile.mkdtemp()
fixture = os.path.join(fixture_dir, "fixture.txt")
# A report longer than the program keeps (it sends the first 524,287 bytes), and a capture wider
# than 2,560 pixels (halved before it is encoded).
rapport_fichier = os.path.join(fixture_dir, "rapport.txt")
open(rapport_fichier, "wb").write(RAPPORT * (600000 // len(RAPPORT) + 1))
RAPPORT_ENVOYE = open(rapport_fichier, "rb").read()[:524287]
LARGEUR, HAUTEUR = 2562, 5
mots = [random.getrandbits(24) for _ in range(LARGEUR * HAUTEUR)]
pixels_fichier = os.path.join(fixture_dir, "pixels.raw")
open(pixels_fichier, "wb").write(struct.pack(f"<{len(mots)}I", *mots))
RGB_REDUIT = b"".join(struct.pack(">I", mots[r * LARGEUR + c])[1:]
                      for r in range(0, HAUTEUR - 1, 2) for c in range(0, LARGEUR - 1, 2))
open(fixture, "w", encoding="utf-8").write(
    "QlrMachine\t=>\t1\tQLR-0042\n"
    f"QlrRapport\t=>\t0 fichier=Z:{rapport_fichier}\n"
    f"QlrCaptureEcran\t*\t=>\t1 fichier=Z:{pixels_fichier}\t{LARGEUR}\t{HAUTEUR}\n"
    "maj\t24\t43\ninfo\t0\tQUILOR OS 2.4\n")
env = essais.environnement(QUILOR_STANDIN=fixture)


def essai(adresse):
    for f in glob.glob(os.path.join(C, "Suggestion-*")) + [RESULTAT]:
        if os.path.exists(f):
            os.remove(f)
    r = subprocess.run([essais.WINE, os.path.join(essais.BIN, "suggestion.exe"), "--essai", adresse], env=env,
                       capture_output=True, timeout=120)
    ligne = open(RESULTAT, encoding="utf-8", newline="").read() if os.path.exists(RESULTAT) else ""
    sauves = glob.glob(os.path.join(C, "Suggestion-*.txt"))
    return r.returncode, ligne, sauves


def parties(requete):
    entete = requete["entetes"].get("Content-Type", "")
    message = email.parser.BytesParser().parsebytes(b"Content-Type: " + entete.encode() + b"\r\n\r\n" + requete["corps"])
    return [(p.get_param("name", header="content-disposition"), p.get_filename(), p.get_payload(decode=True))
            for p in message.get_payload()]


def verifier(nom, reponses, code_attendu, motif, tls=True, adresse=None, cert_serveur=(cert, cle)):
    serveur = serveur_https.Serveur(reponses, *(cert_serveur if tls else (None, None)))
    try:
        code, ligne, sauves = essai(adresse or f"{'https' if tls else 'http'}://localhost:{serveur.port}/api/s.php")
    finally:
        serveur.fermer()
    if code != code_attendu or not re.search(motif, ligne):
        echecs.append(f"{nom}: exit {code}, {ligne!r}")
    if code == 3 and not sauves:
        echecs.append(f"{nom}: nothing saved on C:")
    for f in sauves:
        os.remove(f)
    print(f"{nom}: {code} {ligne.strip()}")
    return serveur.requetes


json200 = lambda corps: (200, {"Content-Type": "application/json"}, json.dumps(corps).encode())
requetes = verifier("ticket 42", [json200({"ok": True, "numero": "42"})], 0,
                    r"^SUGGESTION ENVOYEE numero=\[42\] raison=\[\] rapport=1 capture=1 png=\d+ machine=QLR-0042 fichier=\[\]\r\n$")
if len(requetes) != 1:
    echecs.append(f"{len(requetes)} requests")
else:
    q = requetes[0]
    if q["methode"] != "POST" or q["chemin"] != "/api/s.php" or q["entetes"].get("User-Agent") != "QUILOR-OS suggestion":
        echecs.append(f"request line or agent: {q['methode']} {q['chemin']} {q['entetes'].get('User-Agent')}")
    limite = re.fullmatch(r"multipart/form-data; boundary=(----QUILOROS-suggestion-7f3a91-[0-9a-z]{16})",
                          q["entetes"].get("Content-Type", ""))
    if not limite:
        echecs.append(f"Content-Type: {q['entetes'].get('Content-Type')}")
    elif not q["corps"].endswith(b"--" + limite[1].encode() + b"--\r\n"):
        echecs.append("body does not end with the closing line")
    recu = parties(q)
    noms = [p[0] for p in recu]
    if noms != ["type", "prenom", "nom", "indicatif", "email", "message", "machine", "revision", "version", "rapport",
                "capture"]:
        echecs.append(f"parts {noms}")
    else:
        valeurs = {p[0]: p[2] for p in recu}
        attendu = {"type": b"probleme", "prenom": b"Essai", "nom": b"Automatique", "message": MESSAGE,
                   "machine": b"QLR-0042", "revision": b"43", "version": "QUILOR OS 2.4".encode(), "rapport": RAPPORT_ENVOYE}
        for k, v in attendu.items():
            if valeurs[k] != v:
                echecs.append(f"part {k}: {valeurs[k][:80]!r} ({len(valeurs[k])} bytes) instead of {v[:80]!r} ({len(v)})")
        if recu[9][1] != "rapport.txt":
            echecs.append(f"report file name {recu[9][1]}")
        if recu[10][1] != "ecran.png":
            echecs.append(f"capture file name {recu[10][1]}")
        # The capture read back independently: chunks, CRCs, inflate, Sub filter, identify.
        png, rgb = os.path.join(fixture_dir, "ecran.png"), os.path.join(fixture_dir, "ecran.rgb")
        open(png, "wb").write(recu[10][2])
        open(rgb, "wb").write(RGB_REDUIT)
        verification = subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "verifier_png.py"), png, rgb,
                                       str(LARGEUR // 2), str(HAUTEUR // 2)], capture_output=True, text=True)
        if verification.returncode != 0:
            echecs.append(f"capture: {verification.stdout}{verification.stderr}")

verifier("ok without ticket", [json200({"ok": True})], 0, r"ENVOYEE numero=\[\] raison=\[\]")
verifier("not JSON", [(200, {}, b"<html>merci</html>")], 3, r"PAS-ENVOYEE numero=\[\] raison=\[la réponse du serveur est incompréhensible\].*fichier=\[C:\\Suggestion-\d{8}-\d{4}\.txt\]")
verifier("500 with erreur", [(500, {}, json.dumps({"erreur": "base pleine"}).encode())], 3, r"raison=\[le serveur refuse : base pleine\]")
verifier("404", [(404, {}, b"absent")], 3, r"raison=\[le serveur a répondu par l'erreur 404\]")
verifier("plain http", [json200({"ok": True, "numero": "7"})], 0, r"ENVOYEE numero=\[7\]", tls=False)
# Wine's WinHTTP reports an unknown CA as a secure-channel error (12157), not as 12045.
recues = verifier("untrusted certificate", [json200({"ok": True})], 3,
                  r"raison=\[(la connexion sécurisée avec localhost a échoué \(certificat\)|l'envoi vers localhost a échoué)\]",
                  cert_serveur=serveur_https.certificat_etranger(dossier_ca))
if recues:
    echecs.append("a request reached the server behind an untrusted certificate")
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    libre = s.getsockname()[1]
code, ligne, sauves = essai(f"https://localhost:{libre}/")
if code != 3 or "raison=[le serveur localhost ne répond pas]" not in ligne or not sauves:
    echecs.append(f"nothing listening: {code} {ligne!r} {sauves}")
for f in sauves:
    os.remove(f)
# Peers that never answer, stop after the headers, or close at once: the time-outs end the wait.
for mode, motif in (("silence", r"raison=\[le serveur localhost ne répond pas\]"),
                    ("entetes", r"raison=\[le serveur localhost ne répond pas\]"),
                    ("ferme", r"raison=\[l'envoi vers localhost a échoué\]")):
    muet = serveur_https.ServeurMuet(mode, cert, cle)
    debut = time.time()
    try:
        code, ligne, sauves = essai(f"https://localhost:{muet.port}/api/s.php")
    finally:
        muet.fermer()
    duree = time.time() - debut
    print(f"{mode}: {code} after {duree:.1f} s, {ligne.strip()}")
    if code != 3 or not re.search(motif, ligne) or not sauves or duree > 60:
        echecs.append(f"{mode}: exit {code} after {duree:.1f} s, {ligne!r}")
    for f in sauves:
        os.remove(f)
for adresse in ("https://localhost:0/", "https://localhost:65536/", "ftp://localhost/"):
    code, ligne, sauves = essai(adresse)
    if code != 3 or "raison=[l'adresse du serveur est incorrecte]" not in ligne:
        echecs.append(f"{adresse}: {code} {ligne!r}")
    for f in sauves:
        os.remove(f)
if os.path.exists(RESULTAT):
    os.remove(RESULTAT)

shutil.rmtree(fixture_dir, ignore_errors=True)
for e in echecs:
    print("FAIL", e)
print("suggestion:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
