#!/usr/bin/env python3
"""sonde.exe under Wine against the simulated FT-891 on COM15: output, exit codes and the
commands the transceiver received. Run by CTest with QUILOR_WINE, QUILOR_BIN_DIR, WINEPREFIX."""
import os
import subprocess
import sys
import tempfile

SOURCE = os.environ["QUILOR_SOURCE_DIR"]
SIMULATEUR = os.path.join(SOURCE, "station-programs", "simulateur-ft891", "ft891.py")
SONDE = os.path.join(os.environ["QUILOR_BIN_DIR"], "sonde.exe")
WINE = os.environ["QUILOR_WINE"]
INI = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "quilor.ini")

echecs = []


def sonde(arguments, options=()):
    """Runs sonde with the simulator on COM15; returns (exit code, output, commands received)."""
    with tempfile.TemporaryDirectory() as dossier:
        journal = os.path.join(dossier, "journal.txt")
        r = subprocess.run([sys.executable, SIMULATEUR, "com", "15", "--journal", journal, *options, "--",
                            WINE, SONDE, *arguments], capture_output=True, timeout=60)
        recus = open(journal).read().split() if os.path.exists(journal) else []
        return r.returncode, r.stdout.decode("ascii", "replace").replace("\r\n", "\n"), recus


def verifier(nom, arguments, options, code, lignes, absentes, commandes):
    obtenu, sortie, recus = sonde(arguments, options)
    if obtenu != code:
        echecs.append(f"{nom}: exit code {obtenu} instead of {code}\n{sortie}")
    for ligne in lignes:
        if ligne not in sortie:
            echecs.append(f"{nom}: no line {ligne!r} in\n{sortie}")
    for ligne in absentes:
        if ligne in sortie:
            echecs.append(f"{nom}: unexpected {ligne!r} in\n{sortie}")
    if commandes is not None and recus != commandes:
        echecs.append(f"{nom}: transceiver received {recus} instead of {commandes}")
    print(f"{nom}: {obtenu}")


def reglage(port):
    """Sets [Radio] PortCAT in the prefix's quilor.ini; returns the old text of the file."""
    ancien = open(INI, "rb").read() if os.path.exists(INI) else None
    lignes = [l for l in (ancien or b"").decode("latin-1").splitlines() if not l.startswith("PortCAT=")]
    if "[Radio]" not in lignes:
        lignes.insert(0, "[Radio]")
    lignes.insert(lignes.index("[Radio]") + 1, "PortCAT=" + port)
    open(INI, "wb").write(("\r\n".join(lignes) + "\r\n").encode("latin-1"))
    return ancien


verifier("tunes and reads back", ["com15", "7074000"], ["--mode", "C"], 0,
         ["Port com15 a 4800 bauds.", "Identification : ID0650; (Yaesu FT-891)",
          "Frequence demandee : FA007074000;", "Frequence VFO-A  : 7074.000 kHz", "Mode             : DATA-USB"],
         [], ["ID;", "FA007074000;", "FA;", "MD0;"])
verifier("other model", ["COM15"], ["--id", "ID0670;", "--mode", "2"], 0,
         ["Identification : ID0670; (autre modele)", "Frequence VFO-A  : 14074.000 kHz", "Mode             : USB"],
         ["Frequence demandee"], ["ID;", "FA;", "MD0;"])
verifier("no answer to FA", ["COM15"], ["--ignorer", "FA"], 0, ["Identification : ID0650;"], ["Frequence VFO-A"], None)
verifier("silent transceiver", ["COM15"], ["--muet"], 2,
         ["Le poste ne repond pas (cable, vitesse CAT, alimentation ?)."], ["Identification"], ["ID;"])
for refuse in ("0", "-7074000", "1000000000", "abc"):
    verifier("refused " + refuse, ["COM15", refuse], [], 3, ["Usage : sonde [PORT] [HERTZ]"], ["Port COM15"], [])

ancien = reglage("COM15")
try:
    verifier("port of the settings", [], [], 0, ["Port COM15 a 4800 bauds.", "Frequence VFO-A  : 14074.000 kHz"],
             [], ["ID;", "FA;", "MD0;"])
    verifier("frequency alone", ["14074000"], ["--frequence", "7000000"], 0,
             ["Port COM15", "Frequence demandee : FA014074000;", "Frequence VFO-A  : 14074.000 kHz"], [],
             ["ID;", "FA014074000;", "FA;", "MD0;"])
finally:
    if ancien is None:
        os.unlink(INI)
    else:
        open(INI, "wb").write(ancien)

for e in echecs:
    print("FAILED", e)
sys.exit(1 if echecs else 0)
