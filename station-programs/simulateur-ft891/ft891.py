#!/usr/bin/env python3
"""A small Yaesu FT-891 on a serial pty, for the tests of the station programs.

It answers the CAT commands the programs use:
  ID;          -> ID0650;                (or the text of --id)
  FA;          -> FA + 9 digits + ;     (VFO-A in hertz)
  FA<digits>;  sets VFO-A, no answer
  MD0;         -> MD0 + letter + ;      (mode letter, one of 123456789ABCD)
  MD0<letter>; sets the mode, no answer
  anything else -> ?;
A pty carries no modem lines: DTR keying cannot be seen from here.

Usage
  ft891.py com N [options] -- COMMAND [ARGS...]
      Makes a socat pty pair, maps one end to Wine's COMn ($WINEPREFIX/dosdevices/comN, the old
      link put back afterwards), runs the simulator on the other end, runs COMMAND and exits with
      its code. COMMAND gets FT891_PORT=COMn and FT891_JOURNAL (the file of commands received) in
      its environment. Take a test lock on the COM ports (LOCKS com_ports) since other tests map
      them too. Without WINEPREFIX the mapping is skipped and FT891_PTY names the program's end.
  ft891.py serve PTY [options]
      Runs the simulator on an already opened pty path until killed.

Options
  --frequence HZ     starting VFO-A frequency (default 14074000)
  --mode LETTER      starting mode letter (default C, DATA-USB)
  --id TEXT          answer to ID; (default ID0650;)
  --ignorer LIST     commands left unanswered, comma separated prefixes (e.g. FA,MD0)
  --muet             answer nothing at all (a transceiver switched off)
  --journal FILE     append each command received, one a line
  --sans-poste       com only: map COMn to a pty with nothing on its other end

Example (a quilor_script_test):
  python3 ft891.py com 5 --mode 3 -- "$QUILOR_WINE" "$QUILOR_BIN_DIR/journal_poste_test.exe"
"""

import argparse
import os
import select
import signal
import subprocess
import sys
import tempfile
import termios
import time
import tty

MODES = "123456789ABCD"


class Poste:
    def __init__(self, args):
        self.frequence = args.frequence
        self.mode = args.mode
        self.identite = args.id
        self.ignorer = [c for c in (args.ignorer or "").split(",") if c]
        self.muet = args.muet
        self.journal = args.journal

    def repondre(self, commande):
        """The answer to one command (with its ';'), or None."""
        if self.journal:
            with open(self.journal, "a") as f:
                f.write(commande + "\n")
        if self.muet or any(commande.startswith(p) for p in self.ignorer):
            return None
        corps = commande[:-1]
        if corps == "ID":
            return self.identite
        if corps == "FA":
            return "FA%09d;" % self.frequence
        if corps.startswith("FA") and corps[2:].isdigit():
            self.frequence = int(corps[2:])
            return None
        if corps == "MD0":
            return "MD0%s;" % self.mode
        if corps.startswith("MD0") and len(corps) == 4 and corps[3] in MODES:
            self.mode = corps[3]
            return None
        return "?;"


def servir(chemin, poste, arret=None):
    fd = os.open(chemin, os.O_RDWR | os.O_NOCTTY)
    try:
        tty.setraw(fd)
    except termios.error:
        pass
    tampon = b""
    while arret is None or not arret():
        prets, _, _ = select.select([fd], [], [], 0.1)
        if not prets:
            continue
        try:
            octets = os.read(fd, 256)
        except OSError:
            time.sleep(0.05)  # the other end closed: a program may open the port again
            continue
        if not octets:
            time.sleep(0.05)
            continue
        tampon += octets
        while b";" in tampon:
            un, tampon = tampon.split(b";", 1)
            reponse = poste.repondre(un.decode("latin-1").strip("\r\n ") + ";")
            if reponse:
                os.write(fd, reponse.encode("latin-1"))
    os.close(fd)


def attendre_liens(chemins, delai=10.0):
    fin = time.time() + delai
    while time.time() < fin:
        if all(os.path.exists(c) for c in chemins):
            return True
        time.sleep(0.05)
    return False


def com(args, commande):
    dossier = tempfile.mkdtemp(prefix="ft891-")
    cote_poste = os.path.join(dossier, "poste")
    cote_programme = os.path.join(dossier, "programme")
    journal = args.journal or os.path.join(dossier, "journal.txt")
    args.journal = journal
    open(journal, "w").close()
    socat = subprocess.Popen(
        ["socat", "-d", "-d",
         "pty,raw,echo=0,link=" + cote_poste, "pty,raw,echo=0,link=" + cote_programme],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    lien = None
    ancien = None
    enfant = None
    try:
        if not attendre_liens([cote_poste, cote_programme]):
            print("ft891: socat n'a pas fait ses deux pty", file=sys.stderr)
            return 3
        env = dict(os.environ)
        env["FT891_PTY"] = cote_programme
        env["FT891_JOURNAL"] = journal
        env["FT891_PORT"] = "COM%d" % args.numero
        prefixe = os.environ.get("WINEPREFIX")
        if prefixe:
            dosdevices = os.path.join(prefixe, "dosdevices")
            os.makedirs(dosdevices, exist_ok=True)
            lien = os.path.join(dosdevices, "com%d" % args.numero)
            if os.path.islink(lien):
                ancien = os.readlink(lien)
                os.unlink(lien)
            os.symlink(os.path.realpath(cote_programme), lien)
        if not args.sans_poste:
            poste = Poste(args)
            enfant = os.fork()
            if enfant == 0:
                signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
                try:
                    servir(cote_poste, poste)
                finally:
                    os._exit(0)
        return subprocess.call(commande, env=env)
    finally:
        if enfant:
            os.kill(enfant, signal.SIGTERM)
            os.waitpid(enfant, 0)
        socat.terminate()
        socat.wait()
        if lien:
            if os.path.islink(lien):
                os.unlink(lien)
            if ancien:
                os.symlink(ancien, lien)
        for nom in (cote_poste, cote_programme):
            if os.path.islink(nom):
                os.unlink(nom)
        if journal.startswith(dossier) and not args.garder:
            os.unlink(journal)
        if not args.garder:
            try:
                os.rmdir(dossier)
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser(description="Yaesu FT-891 simulator on a serial pty")
    sous = parser.add_subparsers(dest="action", required=True)
    for nom in ("com", "serve"):
        p = sous.add_parser(nom)
        if nom == "com":
            p.add_argument("numero", type=int)
            p.add_argument("--sans-poste", action="store_true")
            p.add_argument("--garder", action="store_true", help=argparse.SUPPRESS)
        else:
            p.add_argument("pty")
        p.add_argument("--frequence", type=int, default=14074000)
        p.add_argument("--mode", default="C", choices=list(MODES))
        p.add_argument("--id", default="ID0650;")
        p.add_argument("--ignorer", default="")
        p.add_argument("--muet", action="store_true")
        p.add_argument("--journal")
    argv = sys.argv[1:]
    commande = []
    if "--" in argv:
        i = argv.index("--")
        argv, commande = argv[:i], argv[i + 1:]
    args = parser.parse_args(argv)
    if args.action == "serve":
        servir(args.pty, Poste(args))
        return 0
    if not commande:
        parser.error("com: la commande manque après --")
    return com(args, commande)


if __name__ == "__main__":
    sys.exit(main())
