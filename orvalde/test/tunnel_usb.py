"""The remote side of orvalde's USB/IP tunnel, for tests only, written from USB/IP 1.1.1 and
USB 2.0 chapter 9 (with the CDC ACM class descriptors):

- `Importateur`: what a USB/IP client stack does over TunnelUsb slots (open, device list,
  import, control/bulk/interrupt/iso URBs, unlink), with the seqnums it owns;
- `verifier_descripteurs`: a descriptor checker written from USB 2.0 chapter 9 and CDC 1.1;
- `FauxUsbipd`: a usbipd on 127.0.0.1 with canned devices (an ordinary one, one whose bus id
  begins with "9-", one with 17 interfaces, optionally a stall mid-list) and an import relay
  that checks the 40 request bytes and then echoes every byte;
- a pty COM port mapped into the Wine prefix ($WINEPREFIX/dosdevices/comN).

pair_distant.py wires it: --usbipd, --pty-com N, and the actions usb:liste, usb:com:N,
usb:reel:BUSID, each logging "USB ... OK" or "USB ... ECHEC <why>" to the journal.
"""

import os
import queue
import select
import socket
import struct
import subprocess
import tempfile
import threading
import time

CMD_SUBMIT, CMD_UNLINK, RET_SUBMIT, RET_UNLINK = 1, 2, 3, 4
PAS_ISO = 0xFFFFFFFF


# ---------------------------------------------------------------- descriptors (USB 2.0 ch. 9)

def verifier_descripteurs(dev, config):
    """Problems found in a device descriptor and its configuration set; empty when sound."""
    p = []
    if len(dev) != 18 or dev[0] != 18 or dev[1] != 1:
        return ["device descriptor: length or type"]
    if struct.unpack_from("<H", dev, 2)[0] not in (0x0110, 0x0200):
        p.append("bcdUSB")
    if dev[7] not in (8, 16, 32, 64):
        p.append("bMaxPacketSize0")
    if dev[17] < 1:
        p.append("bNumConfigurations")
    if len(config) < 9 or config[0] != 9 or config[1] != 2:
        return p + ["configuration descriptor: length or type"]
    total = struct.unpack_from("<H", config, 2)[0]
    if total != len(config):
        p.append("wTotalLength %d for %d bytes" % (total, len(config)))
    n_interfaces = config[4]
    if config[5] == 0:
        p.append("bConfigurationValue 0")
    if not config[7] & 0x80:
        p.append("bmAttributes bit 7")
    i = 9
    interfaces = {}
    courante = None
    attendus = 0
    classe_courante = None
    cdc = {}
    while i < len(config):
        n, t = config[i], config[i + 1] if i + 1 < len(config) else 0
        if n < 2 or i + n > len(config):
            p.append("descriptor at %d: length %d" % (i, n))
            break
        d = config[i:i + n]
        if t == 4:
            if n != 9:
                p.append("interface length")
            if courante is not None and attendus:
                p.append("interface %d: %d endpoints missing" % (courante, attendus))
            courante, alt, attendus, classe_courante = d[2], d[3], d[4], d[5]
            interfaces.setdefault(courante, []).append((alt, d[5], d[6], d[7]))
        elif t == 5:
            if courante is None:
                p.append("endpoint before any interface")
            elif not attendus:
                p.append("interface %d: endpoint beyond bNumEndpoints" % courante)
            else:
                attendus -= 1
            if n not in (7, 9):
                p.append("endpoint length %d" % n)
            adresse, attributs = d[2], d[3]
            if adresse & 0x70 or not 1 <= adresse & 0x0F <= 15:
                p.append("endpoint address 0x%02X" % adresse)
            taille = struct.unpack_from("<H", d, 4)[0] & 0x7FF
            genre = attributs & 3
            if genre == 0:
                p.append("control endpoint in a configuration")
            if genre == 2 and taille not in (8, 16, 32, 64):
                p.append("full-speed bulk size %d" % taille)
            if genre == 3 and (taille > 64 or d[6] == 0):
                p.append("interrupt size or interval")
            if genre == 1 and taille > 1023:
                p.append("iso size %d" % taille)
        elif t == 0x24 and classe_courante == 2:
            cdc[d[2]] = d
        i += n
    if courante is not None and attendus:
        p.append("interface %d: %d endpoints missing" % (courante, attendus))
    if sorted(interfaces) != list(range(n_interfaces)):
        p.append("interface numbers %s for bNumInterfaces %d" % (sorted(interfaces), n_interfaces))
    for numero, alts in interfaces.items():
        if sorted(a[0] for a in alts) != list(range(len(alts))):
            p.append("interface %d: alternate settings" % numero)
    if any(a[1] == 2 for alts in interfaces.values() for a in alts):
        # CDC 1.1: header first, union naming real interfaces, ACM capabilities.
        if 0 not in cdc or len(cdc[0]) != 5 or struct.unpack_from("<H", cdc[0], 3)[0] < 0x0110:
            p.append("CDC header")
        if 6 not in cdc or any(b not in interfaces for b in cdc[6][3:]):
            p.append("CDC union")
        if 2 not in cdc or len(cdc[2]) != 4:
            p.append("CDC ACM")
        if 1 in cdc and cdc[1][4] not in interfaces:
            p.append("CDC call management data interface")
    return p


def texte_chaine(d):
    if len(d) < 2 or d[0] != len(d) or d[1] != 3 or len(d) % 2:
        return None
    return d[2:].decode("utf-16-le")


# ---------------------------------------------------------------- the importing side

class Emplacement:
    def __init__(self):
        self.flux = bytearray()
        self.ouvert = threading.Event()
        self.ferme = threading.Event()
        self.refuse = False
        self.lock = threading.Condition()


class Importateur:
    """USB/IP over the link's TunnelUsb messages (type 7 to the client, 9 back)."""

    def __init__(self, session):
        self.session = session
        self.emplacements = [Emplacement() for _ in range(8)]
        self.seqnum = 0

    def recu(self, message):
        if len(message) < 3 or message[0] != 9 or message[1] > 7:
            return
        e = self.emplacements[message[1]]
        with e.lock:
            if message[2] == 0:
                e.ouvert.set()
            elif message[2] == 1:
                e.flux += message[3:]
            elif message[2] == 2:
                e.refuse = not e.ouvert.is_set()
                e.ferme.set()
            e.lock.notify_all()

    def ouvrir(self, slot):
        self.emplacements[slot] = Emplacement()
        self.session.send_record(bytes([7, slot, 0]))
        e = self.emplacements[slot]
        fin = time.time() + 10
        while time.time() < fin and not (e.ouvert.is_set() or e.ferme.is_set()):
            time.sleep(0.01)
        return e.ouvert.is_set() and not e.ferme.is_set()

    def envoyer(self, slot, octets, morceau=16384):
        for i in range(0, len(octets), morceau):
            self.session.send_record(bytes([7, slot, 1]) + octets[i:i + morceau])

    def fermer(self, slot):
        self.session.send_record(bytes([7, slot, 2]))

    def lire(self, slot, n, attente=10.0):
        e = self.emplacements[slot]
        fin = time.time() + attente
        with e.lock:
            while len(e.flux) < n:
                reste = fin - time.time()
                if reste <= 0 or (e.ferme.is_set() and len(e.flux) < n):
                    raise TimeoutError("slot %d: %d of %d bytes" % (slot, len(e.flux), n))
                e.lock.wait(min(reste, 0.1))
            d = bytes(e.flux[:n])
            del e.flux[:n]
            return d

    def attendre_fermeture(self, slot, attente=10.0):
        return self.emplacements[slot].ferme.wait(attente)

    # operations
    def liste(self, slot=0):
        if not self.ouvrir(slot):
            raise RuntimeError("slot refused")
        self.envoyer(slot, struct.pack(">HHI", 0x0111, 0x8005, 0))
        tete = self.lire(slot, 12)
        version, code, statut, n = struct.unpack(">HHII", tete)
        if (version, code, statut) != (0x0111, 0x0005, 0):
            raise RuntimeError("OP_REP_DEVLIST header %s" % tete.hex())
        appareils = []
        for _ in range(n):
            fiche = self.lire(slot, 312)
            interfaces = [self.lire(slot, 4) for _ in range(fiche[311])]
            appareils.append((lire_fiche(fiche), interfaces))
        if not self.attendre_fermeture(slot):
            raise RuntimeError("the slot stays open after the list")
        return appareils

    def importer(self, slot, busid):
        if not self.ouvrir(slot):
            raise RuntimeError("slot refused")
        self.envoyer(slot, struct.pack(">HHI", 0x0111, 0x8003, 0) + busid.encode().ljust(32, b"\0"))
        tete = self.lire(slot, 8)
        version, code, statut = struct.unpack(">HHI", tete)
        if (version, code) != (0x0111, 0x0003):
            raise RuntimeError("OP_REP_IMPORT header %s" % tete.hex())
        if statut:
            return statut, None
        return 0, lire_fiche(self.lire(slot, 312))

    def suivant(self):
        self.seqnum += 1
        return self.seqnum

    def soumettre(self, slot, direction, endpoint, longueur, setup=bytes(8), donnees=b"", paquets=None):
        seq = self.suivant()
        n = PAS_ISO if paquets is None else len(paquets)
        tete = struct.pack(">IIIIIIIIII", CMD_SUBMIT, seq, 0x00090001, direction, endpoint, 0, longueur, 0, n, 0)
        corps = donnees + b"".join(struct.pack(">IIII", o, l, 0, 0) for o, l in (paquets or []))
        self.envoyer(slot, tete + setup + corps)
        return seq

    def delier(self, slot, cible):
        seq = self.suivant()
        self.envoyer(slot, struct.pack(">IIIIII", CMD_UNLINK, seq, 0x00090001, 0, 0, cible) + bytes(24))
        return seq

    def reponse(self, slot, entree, attente=10.0):
        """One RET_SUBMIT or RET_UNLINK: (command, seqnum, status, data, iso descriptors)."""
        t = self.lire(slot, 48, attente)
        commande, seq, _, _, _, statut, longueur, _, paquets, erreurs = struct.unpack(">IIIIIiIIII", t[:40])
        if t[40:] != bytes(8):
            raise RuntimeError("answer padding")
        donnees = b""
        if commande == RET_SUBMIT:
            if entree and longueur:
                donnees = self.lire(slot, longueur)
            iso = [struct.unpack(">IIIi", self.lire(slot, 16)) for _ in range(paquets)]
        elif commande == RET_UNLINK:
            iso = []
        else:
            raise RuntimeError("answer command %d" % commande)
        return commande, seq, statut, donnees, iso

    def controle(self, slot, requete, type_, valeur, index, longueur, donnees=b""):
        setup = struct.pack("<BBHHH", requete, type_, valeur, index, longueur)
        entree = bool(requete & 0x80)
        seq = self.soumettre(slot, 1 if entree else 0, 0, longueur if entree else len(donnees), setup, donnees)
        c, s, statut, d, _ = self.reponse(slot, entree)
        if s != seq:
            raise RuntimeError("seqnum %d for %d" % (s, seq))
        return statut, d


def lire_fiche(f):
    chemin = f[:256].rstrip(b"\0").decode()
    busid = f[256:288].rstrip(b"\0").decode()
    busnum, devnum, vitesse, vid, pid, bcd = struct.unpack(">IIIHHH", f[288:306])
    return {"chemin": chemin, "busid": busid, "busnum": busnum, "devnum": devnum, "vitesse": vitesse,
            "vid": vid, "pid": pid, "bcd": bcd, "classe": f[306], "config": f[309], "nconfig": f[310],
            "ninterfaces": f[311]}


# ---------------------------------------------------------------- usbipd on 127.0.0.1

def fiche(busid, interfaces, vid=0x1234, pid=0x5678):
    chemin = ("/sys/devices/pci0000:00/usb1/" + busid).encode().ljust(256, b"\0")
    return (chemin + busid.encode().ljust(32, b"\0") +
            struct.pack(">IIIHHHBBBBBB", 1, 2, 2, vid, pid, 0x0100, 0, 0, 0, 1, 1, interfaces) +
            b"".join(bytes([3, 1, 1, 0]) for _ in range(interfaces)))


class FauxUsbipd:
    """Canned devices: "1-1" (2 interfaces), "9-3" (one of the client's own, to drop), "2-4" with
    17 interfaces (the list must stop there), "1-2" after it (never seen). calage=True stalls
    after the first device instead. Importing "1-1" relays: the 40 bytes are checked, the
    answer sent, then every byte echoed."""

    def __init__(self, journal, port=0, calage=False):
        self.journal = journal
        self.calage = calage
        self.ecoute = socket.socket()
        self.ecoute.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.ecoute.bind(("127.0.0.1", port))
        self.ecoute.listen(8)
        self.port = self.ecoute.getsockname()[1]
        threading.Thread(target=self.servir, daemon=True).start()

    def servir(self):
        while True:
            try:
                s, _ = self.ecoute.accept()
            except OSError:
                return
            threading.Thread(target=self.connexion, args=(s,), daemon=True).start()

    def connexion(self, s):
        try:
            s.settimeout(30)
            tete = lire_tout(s, 8)
            if not tete:
                return  # the client's probe
            version, code, _ = struct.unpack(">HHI", tete)
            if code == 0x8005:
                self.journal("USBIPD LISTE")
                appareils = [fiche("1-1", 2), fiche("9-3", 2), fiche("2-4", 17), fiche("1-2", 1)]
                s.sendall(struct.pack(">HHII", 0x0111, 0x0005, 0, len(appareils)) + appareils[0])
                if self.calage:
                    time.sleep(5)
                    return
                s.sendall(b"".join(appareils[1:]))
                time.sleep(1)
            elif code == 0x8003:
                reste = lire_tout(s, 32)
                busid = reste.rstrip(b"\0").decode("ascii", "replace")
                bon = version == 0x0111 and len(reste) == 32 and reste[31] == 0 and busid == "1-1"
                self.journal("USBIPD IMPORT %s %s" % (busid, "OK" if bon else "ECHEC"))
                if not bon:
                    s.sendall(struct.pack(">HHI", 0x0111, 0x0003, 1))
                    return
                s.sendall(struct.pack(">HHI", 0x0111, 0x0003, 0) + fiche("1-1", 2)[:312])
                while True:
                    d = s.recv(65536)
                    if not d:
                        break
                    s.sendall(d)
        except OSError:
            pass
        finally:
            s.close()


def lire_tout(s, n):
    d = b""
    while len(d) < n:
        c = s.recv(n - len(d))
        if not c:
            return d
        d += c
    return d


# ---------------------------------------------------------------- a pty COM port in Wine

class PtyCom:
    """A socat pty pair; one end becomes $WINEPREFIX/dosdevices/comN, the other is ours."""

    def __init__(self, numero):
        self.dossier = tempfile.mkdtemp(prefix="orvalde-com-")
        self.nous = os.path.join(self.dossier, "distant")
        self.wine = os.path.join(self.dossier, "wine")
        self.socat = subprocess.Popen(["socat", "pty,raw,echo=0,link=" + self.nous, "pty,raw,echo=0,link=" + self.wine],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(self.nous) and os.path.exists(self.wine):
                break
            time.sleep(0.05)
        self.lien = self.ancien = None
        prefixe = os.environ.get("WINEPREFIX")
        if prefixe:
            dosdevices = os.path.join(prefixe, "dosdevices")
            os.makedirs(dosdevices, exist_ok=True)
            self.lien = os.path.join(dosdevices, "com%d" % numero)
            if os.path.islink(self.lien):
                self.ancien = os.readlink(self.lien)
                os.unlink(self.lien)
            os.symlink(os.path.realpath(self.wine), self.lien)
        # Wine announces a port (QueryDosDevice, SERIALCOMM) only when its mount manager
        # starts with it in HKLM\Software\Wine\Ports: the prefix's server is restarted.
        self.nom = "COM%d" % numero
        self.wine_reg = os.environ.get("QUILOR_WINE") if prefixe else None
        if self.wine_reg:
            self.reg("add", "/d", os.path.realpath(self.wine), "/f")
            redemarrer_wine()
        self.fd = os.open(self.nous, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def reg(self, verbe, *reste):
        subprocess.call([self.wine_reg, "reg", verbe, "HKLM\\Software\\Wine\\Ports", "/v", self.nom] + list(reste),
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def lire(self, n, attente=5.0):
        d = b""
        fin = time.time() + attente
        while len(d) < n and time.time() < fin:
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                d += os.read(self.fd, n - len(d))
        return d

    def ecrire(self, d):
        os.write(self.fd, d)

    def fermer(self):
        os.close(self.fd)
        if self.wine_reg:
            self.reg("delete", "/f")
            redemarrer_wine()
        self.socat.terminate()
        self.socat.wait()
        if self.lien:
            if os.path.islink(self.lien):
                os.unlink(self.lien)
            if self.ancien:
                os.symlink(self.ancien, self.lien)
        for nom in (self.nous, self.wine):
            if os.path.islink(nom):
                os.unlink(nom)
        os.rmdir(self.dossier)


def redemarrer_wine():
    serveur = "/usr/lib/wine/wineserver64"
    if os.path.exists(serveur):
        subprocess.call([serveur, "-k"], stderr=subprocess.DEVNULL)
        subprocess.call([serveur, "-w"], stderr=subprocess.DEVNULL)


# ---------------------------------------------------------------- the actions

def ajouter_arguments(p):
    p.add_argument("--usbipd", action="store_true", help="serve a canned usbipd on 127.0.0.1")
    p.add_argument("--usbipd-calage", action="store_true", help="the canned usbipd stalls mid-list")
    p.add_argument("--pty-com", type=int, help="map a pty as Wine's COMn")


class Tunnel:
    def __init__(self, args, journal):
        self.log = journal.write
        self.usbipd = FauxUsbipd(self.log, calage=args.usbipd_calage) if args.usbipd or args.usbipd_calage else None
        self.pty = PtyCom(args.pty_com) if args.pty_com else None
        self.importateurs = {}

    def environnement(self):
        env = {}
        if self.usbipd:
            env["ORVALDE_USBIPD_PORT"] = str(self.usbipd.port)
        if self.pty:
            env["ORVALDE_PTY_COM"] = self.pty.nous
        return env

    def fermer(self):
        if self.pty:
            self.pty.fermer()

    def importateur(self, session):
        if session not in self.importateurs:
            self.importateurs[session] = Importateur(session)
        return self.importateurs[session]

    def recu(self, session, message):
        if message and message[0] == 9:
            self.importateur(session).recu(message)

    def agir(self, session, action):
        imp = self.importateur(session)
        nom = action.split(":")[0]
        try:
            getattr(self, "action_" + nom)(imp, *action.split(":")[1:])
        except Exception as e:  # the test reads the reason in the journal
            self.log("USB %s ECHEC %s: %s" % (action, type(e).__name__, e))

    def action_liste(self, imp):
        appareils = imp.liste(0)
        busids = [f["busid"] for f, _ in appareils]
        for f, interfaces in appareils:
            if len(interfaces) != f["ninterfaces"]:
                raise RuntimeError("interfaces of %s" % f["busid"])
        self.log("USB LISTE %d %s" % (len(appareils), " ".join(busids)))
        self.log("USB liste OK")

    def action_ouvert(self, imp, slot):
        imp.ouvrir(int(slot))
        imp.ouvrir(int(slot))
        self.log("USB ouvert %s" % ("OK" if imp.emplacements[int(slot)].ferme.is_set() else "ECHEC pas de refus"))

    def action_reel(self, imp, busid):
        statut, f = imp.importer(2, busid)
        if statut:
            raise RuntimeError("import refused %d" % statut)
        urb = struct.pack(">IIIIIIIIII", CMD_SUBMIT, 77, 0, 1, 1, 0, 8, 0, PAS_ISO, 0) + bytes(8)
        imp.envoyer(2, urb)
        if imp.lire(2, len(urb)) != urb:
            raise RuntimeError("relay echo")
        imp.fermer(2)
        self.log("USB reel OK %s" % f["busid"])

    def action_com(self, imp, numero):
        slot = 1
        statut, f = imp.importer(slot, "9-" + numero)
        if statut:
            raise RuntimeError("import refused %d" % statut)
        if f["busid"] != "9-" + numero or f["pid"] != 0x0C01 or f["ninterfaces"] != 2:
            raise RuntimeError("record %s" % f)
        s, dev = imp.controle(slot, 0x80, 6, 0x0100, 0, 64)
        s2, debut = imp.controle(slot, 0x80, 6, 0x0200, 0, 9)
        total = struct.unpack_from("<H", debut, 2)[0]
        s3, config = imp.controle(slot, 0x80, 6, 0x0200, 0, total)
        problemes = verifier_descripteurs(dev, config)
        if s or s2 or s3 or problemes:
            raise RuntimeError("descriptors %s" % problemes)
        chaines = [texte_chaine(imp.controle(slot, 0x80, 6, 0x0300 | i, 0x0409, 255)[1]) for i in (1, 2, 3)]
        if chaines != ["QUILOR", "COM%s de l'autre ordinateur" % numero, "COM" + numero]:
            raise RuntimeError("strings %s" % chaines)
        if imp.controle(slot, 0x00, 9, 1, 0, 0)[0]:
            raise RuntimeError("SET_CONFIGURATION")
        codage = struct.pack("<IBBB", 19200, 0, 0, 8)
        if imp.controle(slot, 0x21, 0x20, 0, 0, 7, codage)[0]:
            raise RuntimeError("SET_LINE_CODING")
        if imp.controle(slot, 0xA1, 0x21, 0, 0, 7)[1] != codage:
            raise RuntimeError("GET_LINE_CODING")
        if imp.controle(slot, 0x21, 0x22, 3, 0, 0)[0]:
            raise RuntimeError("SET_CONTROL_LINE_STATE")
        # Interrupt IN: the first SERIAL_STATE comes at once.
        seq = imp.soumettre(slot, 1, 1, 16)
        _, s, statut, etat, _ = imp.reponse(slot, True)
        if s != seq or statut or etat[:8] != bytes([0xA1, 0x20, 0, 0, 0, 0, 2, 0]):
            raise RuntimeError("SERIAL_STATE %s" % etat.hex())
        # Bulk OUT reaches the pty.
        message = b"bonjour du distant\r\n"
        seq = imp.soumettre(slot, 0, 2, len(message), donnees=message)
        _, s, statut, _, _ = imp.reponse(slot, False)
        if s != seq or statut:
            raise RuntimeError("bulk OUT status %d" % statut)
        recu = self.pty.lire(len(message)) if self.pty else b""
        if recu != message:
            raise RuntimeError("the pty got %r" % recu)
        # Bulk IN takes what the pty sends.
        seq = imp.soumettre(slot, 1, 2, 64)
        self.pty.ecrire(b"salut du poste")
        _, s, statut, d, _ = imp.reponse(slot, True)
        tout = d
        while len(tout) < 14:
            seq = imp.soumettre(slot, 1, 2, 64)
            _, s, statut, d, _ = imp.reponse(slot, True)
            tout += d
        if tout != b"salut du poste":
            raise RuntimeError("bulk IN %r" % tout)
        # An isochronous URB has no endpoint here: every packet stalls.
        seq = imp.soumettre(slot, 1, 2, 128, paquets=[(0, 64), (64, 64)])
        _, s, statut, _, iso = imp.reponse(slot, True)
        if s != seq or statut != -32 or [p[1:] for p in iso] != [(64, 0, -32), (64, 0, -32)]:
            raise RuntimeError("iso %d %s" % (statut, iso))
        # A queued URB unlinked answers -104 and never comes back.
        seq = imp.soumettre(slot, 1, 2, 64)
        u = imp.delier(slot, seq)
        c, s, statut, _, _ = imp.reponse(slot, False)
        if (c, s, statut) != (RET_UNLINK, u, -104):
            raise RuntimeError("unlink %d %d %d" % (c, s, statut))
        imp.fermer(slot)
        self.log("USB com OK")


def _verifier_le_verificateur():
    """The checker passes the CDC-ACM device and catches each fault planted in it."""
    dev = bytes([18, 1, 0, 2, 2, 0, 0, 64, 0x09, 0x12, 0x01, 0x0C, 0, 1, 1, 2, 3, 1])
    config = bytes.fromhex(
        "090243000201008032" "090400000102020100" "0524001001" "0524010001" "04240202" "0524060001"
        "07058103100010" "09040100020a000000" "07050202400000" "07058202400000")
    assert verifier_descripteurs(dev, config) == [], verifier_descripteurs(dev, config)
    fautes = {
        "wTotalLength": config[:2] + bytes([66]) + config[3:],
        "endpoints": config[:13] + bytes([2]) + config[14:],
        "union": config[:35] + bytes([5]) + config[36:],
        "address": config[:39] + bytes([0x90]) + config[40:],
        "bNumInterfaces": config[:4] + bytes([3]) + config[5:],
    }
    for quoi, faux in fautes.items():
        assert verifier_descripteurs(dev, faux), quoi
    assert verifier_descripteurs(dev[:7] + bytes([63]) + dev[8:], config)
    print("verificateur OK")


if __name__ == "__main__":
    _verifier_le_verificateur()
