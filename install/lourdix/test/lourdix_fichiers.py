#!/usr/bin/env python3
"""lourdix.exe under Wine against zlib.crc32: small files, 32 MiB, a sparse file past 4 GiB, exit codes."""
import os
import re
import subprocess
import sys
import tempfile
import zlib

LOURDIX = os.path.join(os.environ["QUILOR_BIN_DIR"], "lourdix.exe")
WINE = os.environ["QUILOR_WINE"]
echecs = []


def lourdix(*arguments):
    r = subprocess.run([WINE, LOURDIX, *arguments], capture_output=True, timeout=600)
    return r.returncode, r.stdout.decode("ascii", "replace").replace("\r\n", "\n")


def verifier_fichier(nom, chemin, taille, crc, progressions):
    code, sortie = lourdix("Z:" + chemin)
    if code != 0:
        echecs.append(f"{nom}: exit {code}\n{sortie}")
        return
    if f" : {taille} octets annonces\n" not in sortie:
        echecs.append(f"{nom}: announced size wrong\n{sortie}")
    blocs = (taille + 65535) // 65536
    fin = re.search(r"(\d+) octets lus en (\d+) blocs, CRC-32 = ([0-9A-F]{8}), \d+ ms\n", sortie)
    if not fin or (int(fin[1]), int(fin[2]), fin[3]) != (taille, blocs, f"{crc:08X}"):
        echecs.append(f"{nom}: last line wrong (want {taille} {blocs} {crc:08X})\n{sortie}")
    lignes = re.findall(r"  (\d+) Mo lus\.\.\.\n", sortie)
    if [int(x) for x in lignes] != progressions:
        echecs.append(f"{nom}: progress lines {lignes} instead of {progressions}")
    print(f"{nom}: {sortie.splitlines()[-1] if sortie else ''}")


with tempfile.TemporaryDirectory() as dossier:
    def fichier(nom, contenu):
        chemin = os.path.join(dossier, nom)
        open(chemin, "wb").write(contenu)
        return chemin

    verifier_fichier("check value", fichier("chiffres", b"123456789"), 9, 0xCBF43926, [])
    verifier_fichier("empty", fichier("vide", b""), 0, 0, [])
    gros = os.urandom(32 << 20)
    verifier_fichier("32 MiB", fichier("gros", gros), len(gros), zlib.crc32(gros), [32])

    # Sparse: zeros with a few bytes at the end, just past 4 GiB.
    chemin = os.path.join(dossier, "creux")
    taille = (4 << 30) + 100
    queue = b"fin du fichier creux"
    with open(chemin, "wb") as f:
        f.truncate(taille - len(queue))
        f.seek(taille - len(queue))
        f.write(queue)
    crc = 0
    zero = bytes(1 << 24)
    reste = taille - len(queue)
    while reste:
        n = min(reste, len(zero))
        crc = zlib.crc32(zero[:n], crc)
        reste -= n
    crc = zlib.crc32(queue, crc)
    verifier_fichier("sparse past 4 GiB", chemin, taille, crc, [32 * k for k in range(1, 129)])

    code, sortie = lourdix()
    if (code, sortie) != (2, "Usage : lourdix FICHIER\n"):
        echecs.append(f"no argument: {code} {sortie!r}")
    code, sortie = lourdix("Z:" + os.path.join(dossier, "absent"))
    if code != 1 or not re.fullmatch(r"Impossible d'ouvrir Z:\S+absent \(erreur 2\)\n", sortie):
        echecs.append(f"missing file: {code} {sortie!r}")

for e in echecs:
    print("FAIL", e)
sys.exit(1 if echecs else 0)
