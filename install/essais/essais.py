"""Shared helpers of the installation programs' script tests under Wine: start a program, act on
its windows through essai-fenetres.exe, take a screenshot, and record the addresses that Wine's
browser is asked to open."""
import os
import subprocess
import tempfile
import time

BIN = os.environ["QUILOR_BIN_DIR"]
WINE = os.environ["QUILOR_WINE"]
PREFIXE = os.environ["WINEPREFIX"]
PHOTOS = os.path.join(os.environ["QUILOR_BUILD_DIR"], "screenshots")


def environnement(**variables):
    env = dict(os.environ, **variables)
    env.pop("http_proxy", None)
    env.pop("https_proxy", None)
    return env


def lancer(programme, *arguments, env=None):
    return subprocess.Popen([WINE, os.path.join(BIN, programme + ".exe"), *arguments], env=env or environnement(),
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def outil(*arguments):
    """essai-fenetres.exe: (exit code, its output as text)."""
    r = subprocess.run([WINE, os.path.join(BIN, "essai-fenetres.exe"), *arguments], capture_output=True, timeout=60)
    return r.returncode, r.stdout.decode("utf-8", "replace")


def attendre_fenetre(titre, delai=30):
    """1 once a window of that title is on the display (a loaded machine can take seconds). It
    asks the X server, not Wine, so a busy prefix cannot stall the wait."""
    fin = time.time() + delai
    while time.time() < fin:
        r = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, timeout=10)
        if f'"{titre}"'.encode() in r.stdout:
            return 1
        time.sleep(0.3)
    return 0


def boite(titre, bouton="1"):
    """(exit code, text) of the message box titled titre once it is on the display and settled,
    after pressing its button; the box is gone when this returns. None when no box came."""
    if not attendre_fenetre(titre):
        return None
    time.sleep(1)
    code, texte = outil("boite", titre, bouton)
    fin = time.time() + 10
    while time.time() < fin and outil("existe", "#32770")[0] == 0:
        time.sleep(0.3)
    return code, texte.replace("\r\n", "\n")


def photo(nom, attente=0):
    time.sleep(attente)
    os.makedirs(PHOTOS, exist_ok=True)
    subprocess.run(["import", "-window", "root", os.path.join(PHOTOS, nom)], timeout=30)


def finir(processus, delai=20):
    """The exit code, or None after killing a process that did not end."""
    try:
        return processus.wait(delai)
    except subprocess.TimeoutExpired:
        processus.kill()
        processus.wait()
        return None


class Navigateur:
    """Points Wine's browser setting at a script that records the address it gets."""

    def __init__(self):
        self.dossier = tempfile.mkdtemp()
        self.journal = os.path.join(self.dossier, "adresses.txt")
        script = os.path.join(self.dossier, "navigateur.sh")
        open(script, "w").write(f'#!/bin/sh\necho "$1" >> {self.journal}\n')
        os.chmod(script, 0o755)
        subprocess.run([WINE, "reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers", "/d", script, "/f"],
                       capture_output=True, timeout=60)

    def adresses(self, attente=5):
        fin = time.time() + attente
        while time.time() < fin and not os.path.exists(self.journal):
            time.sleep(0.2)
        return open(self.journal).read().split() if os.path.exists(self.journal) else []
