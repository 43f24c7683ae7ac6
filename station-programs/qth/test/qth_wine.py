#!/usr/bin/env python3
"""qth.exe under Wine: output and exit codes, with the own locator of the prefix's quilor.ini.
Run by CTest with QUILOR_WINE, QUILOR_BIN_DIR and WINEPREFIX."""
import os
import subprocess
import sys

QTH = os.path.join(os.environ["QUILOR_BIN_DIR"], "qth.exe")
WINE = os.environ["QUILOR_WINE"]
INI = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "quilor.ini")
USAGE = ("Usage : qth LOCATOR_DISTANT            (utilise votre locator des Parametres)\n"
         "        qth VOTRE_LOCATOR LOCATOR_DISTANT\nExemple : qth JN36 FN31\n")

echecs = []


def qth(*arguments):
    r = subprocess.run([WINE, QTH, *arguments], capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("ascii", "replace").replace("\r\n", "\n")


def verifier(arguments, code, sortie):
    obtenu, texte = qth(*arguments)
    if obtenu != code or texte != sortie:
        echecs.append(f"qth {' '.join(arguments)}: {obtenu} {texte!r} instead of {code} {sortie!r}")


def locator(valeur):
    """Sets [Radio] Locator (None removes it); returns the old text of the file."""
    ancien = open(INI, "rb").read() if os.path.exists(INI) else b""
    lignes = [l for l in ancien.decode("latin-1").splitlines() if not l.startswith("Locator=")]
    if "[Radio]" not in lignes:
        lignes.insert(0, "[Radio]")
    if valeur is not None:
        lignes.insert(lignes.index("[Radio]") + 1, "Locator=" + valeur)
    open(INI, "wb").write(("\r\n".join(lignes) + "\r\n").encode("latin-1"))
    return ancien


verifier(["JN36", "FN31"], 0,
         "De JN36 (46.50, 7.00) vers FN31 (41.50, -73.00)\nDistance : 6142 km    Azimut : 296 degres\n")
verifier([], 1, USAGE)
verifier(["JN36", "ZZ99"], 1, "Locator invalide : ZZ99\n")
ancien = locator("JN36")
try:
    verifier(["FN31"], 0,
             "De JN36 (46.50, 7.00) vers FN31 (41.50, -73.00)\nDistance : 6142 km    Azimut : 296 degres\n")
    locator(None)
    verifier(["FN31"], 1, USAGE)
finally:
    open(INI, "wb").write(ancien)

for e in echecs:
    print("FAILED", e)
sys.exit(1 if echecs else 0)
