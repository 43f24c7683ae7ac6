#!/usr/bin/env python3
"""essaiconsole.exe and essaithreads.exe under Wine: their text on a pipe and their exit codes."""
import os
import re
import subprocess
import sys

BIN = os.environ["QUILOR_BIN_DIR"]
WINE = os.environ["QUILOR_WINE"]
echecs = []

r = subprocess.run([WINE, os.path.join(BIN, "essaiconsole.exe")], capture_output=True, timeout=60)
attendu = (b"API Win32 directe (WriteFile, SetConsoleTextAttribute) :\r\n"
           b"  bleu  vert  cyan  rouge  magenta  jaune  blanc\r\n"
           b"Pause d'une seconde avec Sleep()... termine.\r\n")
if r.returncode != 42 or r.stdout != attendu:
    echecs.append(f"essaiconsole: exit {r.returncode}, {r.stdout!r}")

r = subprocess.run([WINE, os.path.join(BIN, "essaithreads.exe")], capture_output=True, timeout=120)
sortie = r.stdout.decode("ascii", "replace").replace("\r\n", "\n")
lignes = sortie.splitlines()
if r.returncode != 0:
    echecs.append(f"essaithreads: exit {r.returncode}")
for ligne in ["Lancement de 3 threads de calcul et d'un thread horloge...",
              "Attente terminee (tous les threads ont fini).",
              "  thread 1 : code de sortie 10", "  thread 2 : code de sortie 20", "  thread 3 : code de sortie 30",
              "Total calcule : 80999946 (attendu : 80999946)"]:
    if ligne not in lignes:
        echecs.append(f"essaithreads: no line {ligne!r} in\n{sortie}")
tours = [l for l in lignes if re.fullmatch(r"  thread [123] : tour [123] termine", l)]
tics = [l for l in lignes if re.fullmatch(r"  \(tic [123] du thread horloge\)", l)]
if len(set(tours)) != 9 or len(tics) != 3:
    echecs.append(f"essaithreads: {len(tours)} round lines, {len(tics)} ticks\n{sortie}")
r = subprocess.run([WINE, os.path.join(BIN, "essaison.exe")], capture_output=True, timeout=60)
# No capture device here: the no-card line and exit 1 (ALSA may complain on stderr).
if r.returncode != 1 or r.stdout.replace(b"\r\n", b"\n") != b"Aucune carte son : impossible d'enregistrer.\n":
    echecs.append(f"essaison: exit {r.returncode}, {r.stdout!r}")

for e in echecs:
    print("FAIL", e)
print("console tools:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
