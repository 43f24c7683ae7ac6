#!/usr/bin/env python3
"""bienvenue.exe under Wine: quilor.ini after each way out, Langue=EN opening in English with
"us" proposed (screenshots of both languages)."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.environ["QUILOR_SOURCE_DIR"], "install", "essais"))
import essais  # noqa: E402

INI = os.path.join(essais.PREFIXE, "drive_c", "windows", "quilor.ini")
echecs = []
ancien = open(INI, "rb").read() if os.path.exists(INI) else None
fixture = os.path.join(tempfile.mkdtemp(), "f.txt")


def session(ini, commande, photo, fixture_texte="info\t8\tde\n"):
    open(INI, "wb").write(ini.encode())
    open(fixture, "w", encoding="utf-8").write(fixture_texte)
    p = essais.lancer("bienvenue", env=essais.environnement(QUILOR_STANDIN=fixture))
    essais.photo(photo, 3)
    if commande:
        essais.outil("commande", "Bienvenue", commande)
    else:
        essais.outil("fermer", "Bienvenue")
    code = essais.finir(p)
    return code, open(INI, "rb").read().decode("utf-8", "replace")


try:
    code, texte = session("[Systeme]\r\nLangue=fr\r\n", "13", "bienvenue-fr.png")
    for ligne in ["Indicatif=", "Locator=", "Clavier=de", "Langue=fr", "Accueil=fait"]:
        if ligne not in texte.splitlines():
            echecs.append(f"Enregistrer: no {ligne!r} in {texte!r}")
    if code != 0:
        echecs.append(f"Enregistrer: exit {code}")
    code, texte = session("[Systeme]\r\nLangue=EN\r\n", None, "bienvenue-en.png",
                          "langue\t1\ninfo\t8\tde\ntraduction\tBienvenue\tWelcome\n")
    if "Accueil=plus tard" not in texte or "Langue=en" not in texte or code != 0:
        echecs.append(f"close box: {code} {texte!r}")
    code, texte = session("[Systeme]\r\nLangue=EN\r\n", "13", "bienvenue-en2.png")
    if "Clavier=us" not in texte:
        echecs.append(f"English without Clavier should propose us: {texte!r}")
    code, texte = session("[Systeme]\r\nLangue=EN\r\nClavier=fr\r\n", "13", "bienvenue-en3.png")
    if "Clavier=de" not in texte:
        echecs.append(f"with Clavier set the system's keyboard is proposed: {texte!r}")
    code, texte = session("[Systeme]\r\nLangue=fr\r\n", "14", "bienvenue-tard.png")
    if "Accueil=plus tard" not in texte or "Indicatif" in texte:
        echecs.append(f"Plus tard: {texte!r}")
finally:
    if ancien is None:
        os.remove(INI)
    else:
        open(INI, "wb").write(ancien)
for e in echecs:
    print("FAIL", e)
print("bienvenue:", "fail" if echecs else "ok")
sys.exit(1 if echecs else 0)
