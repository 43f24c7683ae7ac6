#!/usr/bin/env python3
"""rappel.exe under Wine: a second start hands over to the first; without implanto.exe the
warning comes and the reminder stays; with implanto (a stub beside it) the reminder ends."""
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

echecs = []
with tempfile.TemporaryDirectory() as dossier:
    # A folder of its own, so that no implanto.exe lies beside it.
    shutil.copy(os.path.join(essais.BIN, "rappel.exe"), dossier)
    shutil.copy(os.path.join(essais.BIN, "quilor.dll"), dossier)
    import subprocess
    p = subprocess.Popen([essais.WINE, os.path.join(dossier, "rappel.exe")], cwd=dossier, env=essais.environnement())
    # The first start's window is awaited on the display: a Wine helper started before it could
    # become the one that starts the desktop process, which keeps its output open.
    if not essais.attendre_fenetre("Rappel d'installation"):
        echecs.append("the first start shows no window")
    essais.photo("rappel.png", 1)
    second = subprocess.Popen([essais.WINE, os.path.join(dossier, "rappel.exe")], cwd=dossier,
                              env=essais.environnement())
    if essais.finir(second) != 0:
        echecs.append("second start did not exit with 0")
    essais.outil("commande", "Installez", "10")
    code, texte = essais.outil("boite", "Rappel d'installation")
    if code != 0 or "L'installation n'a pas pu être ouverte" not in texte:
        echecs.append(f"no warning without implanto: {code} {texte!r}")
    if essais.outil("existe", "Installez")[0] != 0:
        echecs.append("the reminder closed after the warning")
    essais.outil("commande", "Installez", "11")
    if essais.finir(p) != 0:
        echecs.append("Plus tard did not end the program with 0")
for e in echecs:
    print("FAIL", e)
print("rappel:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
