#!/usr/bin/env python3
"""nouveautes.exe under Wine: --auto with nothing new (no window, quilor.ini untouched, the stored
revision never lowered), --auto with new revisions opens the window (screenshot), a second
start hands over to the first. The stand-in gives revision 43 in service."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

BIN = os.environ["QUILOR_BIN_DIR"]
WINE = os.environ["QUILOR_WINE"]
PREFIXE = os.environ["WINEPREFIX"]
INI = os.path.join(PREFIXE, "drive_c", "windows", "quilor.ini")
FICHIER = os.path.join(PREFIXE, "drive_c", "nouveautes.txt")
SOURCE = os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "nouveautes")
PHOTOS = os.path.join(os.environ["QUILOR_BUILD_DIR"], "screenshots")
echecs = []


def ini(vue):
    texte = "[Radio]\r\nIndicatif=F4QLR\r\n" + ("" if vue is None else f"[Systeme]\r\nNouveautes={vue}\r\n")
    open(INI, "wb").write(texte.encode())
    return texte.encode()


def lancer(*arguments):
    return subprocess.Popen([WINE, os.path.join(BIN, "nouveautes.exe"), *arguments], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


ancien_ini = open(INI, "rb").read() if os.path.exists(INI) else None
with tempfile.TemporaryDirectory() as dossier:
    fixture = os.path.join(dossier, "fixture.txt")
    open(fixture, "w").write("maj\t24\t43\nQlrReleve\taccord\t=>\t0\n")
    env = dict(os.environ, QUILOR_STANDIN=fixture)
    shutil.copy(os.path.join(SOURCE, "nouveautes.txt"), FICHIER)
    try:
        for vue in (43, 50):
            avant = ini(vue)
            p = lancer("--auto")
            try:
                code = p.wait(30)
            except subprocess.TimeoutExpired:
                p.kill()
                code = "a window"
            if code != 0 or open(INI, "rb").read() != avant:
                echecs.append(f"--auto with {vue} seen: {code}, ini {open(INI, 'rb').read()!r}")

        ini(41)
        premier = lancer("--auto")
        time.sleep(5)
        if premier.poll() is not None:
            echecs.append(f"--auto with 41 seen ended with {premier.returncode} instead of showing 42 and 43")
        second = lancer()
        try:
            if second.wait(20) != 0:
                echecs.append(f"second start: exit {second.returncode}")
        except subprocess.TimeoutExpired:
            second.kill()
            echecs.append("second start did not hand over to the first")
        os.makedirs(PHOTOS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(PHOTOS, "nouveautes.png")], timeout=30)
        # Closing stores the revision in service.
        subprocess.run([WINE, os.path.join(BIN, "essai-fenetres.exe"), "fermer", "Nouveautes"], env=env, timeout=30)
        try:
            premier.wait(20)
        except subprocess.TimeoutExpired:
            premier.kill()
            premier.wait()
            echecs.append("the window did not close on WM_CLOSE")
        if "Nouveautes=43" not in open(INI, "rb").read().decode():
            echecs.append(f"closing did not store 43: {open(INI, 'rb').read()!r}")
    finally:
        os.remove(FICHIER)
        if ancien_ini is None:
            os.remove(INI)
        else:
            open(INI, "wb").write(ancien_ini)

for e in echecs:
    print("FAIL", e)
print("nouveautes:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
