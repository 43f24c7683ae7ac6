"""The remote side of orvalde's USB/IP tunnel, for tests only, written from USB/IP 1.1.1,
USB 2.0 chapter 9, CDC ACM (PSTN) and USB Audio Class 1.0:

- `Importateur`: what a USB/IP client stack does over TunnelUsb slots (open, device list,
  import, control/bulk/interrupt/iso URBs, unlink), with the seqnums it owns;
- `verifier_descripteurs`: a descriptor checker written from USB 2.0 chapter 9, CDC 1.1 and
  (`audio`) USB Audio Class 1.0; `verifier_carte` adds the lent sound card's own figures;
- `FauxUsbipd`: a usbipd on 127.0.0.1 with canned devices (an ordinary one, one whose bus id
  begins with "9-", one with 17 interfaces, optionally a stall mid-list) and an import relay
  that checks the 40 request bytes and then echoes every byte;
- a pty COM port mapped into the Wine prefix ($WINEPREFIX/dosdevices/comN).

pair_distant.py wires it: --usbipd, --pty-com N, and the actions usb:liste, usb:com:N,
usb:son:N (a lent sound card "9-N" driven as a UAC1 host would), usb:reel:BUSID, each logging
"USB ... OK" or "USB ... ECHEC <why>" to the journal. Run alone, it tests its checkers.
"""

import os
import queue
import random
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
                if n < 9:
                    i += n
                    continue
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
                if n < 7:
                    i += n
                    continue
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
        elif t == 0x24 and classe_courante == 2 and n >= 3:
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
        if 1 in cdc and (len(cdc[1]) < 5 or cdc[1][4] not in interfaces):
            p.append("CDC call management data interface")
    if any(a[1] == 1 for alts in interfaces.values() for a in alts):
        p += audio(dev, config)[0]
    return p


# ---------------------------------------------------------------- USB Audio Class 1.0

CS_INTERFACE, CS_ENDPOINT = 0x24, 0x25
HEADER, INPUT_TERMINAL, OUTPUT_TERMINAL, FEATURE_UNIT = 1, 2, 3, 6
AS_GENERAL, FORMAT_TYPE = 1, 2
USB_STREAMING = 0x0101


def blocs_configuration(config):
    """The configuration set cut at each interface descriptor: [(interface, [what follows])]."""
    blocs = []
    i = 9
    while i + 1 < len(config):
        n = config[i]
        if n < 2 or i + n > len(config):
            break
        d = bytes(config[i:i + n])
        if d[1] == 4 and n >= 9:
            blocs.append((d, []))
        elif blocs:
            blocs[-1][1].append(d)
        i += n
    return blocs


def audio(dev, config):
    """Problems of an audio function (USB Audio Class 1.0) and what a host drives it with:
    {"flux": one entry per streaming alternate setting, "muets": feature units with a master
    mute, "total_ac": the AC header's wTotalLength}."""
    p = []
    info = {"flux": [], "muets": [], "total_ac": None}
    if dev[4] != 0:
        p.append("audio: bDeviceClass %d where the interfaces give the class" % dev[4])
    blocs = [b for b in blocs_configuration(config) if b[0][5] == 1]
    for tete, _ in blocs:
        if tete[6] not in (1, 2, 3) or tete[7] != 0:
            p.append("audio interface %d: subclass %d protocol %d" % (tete[2], tete[6], tete[7]))
    ac = [b for b in blocs if b[0][6] == 1]
    as_ = [b for b in blocs if b[0][6] == 2]
    if len(ac) != 1:
        return p + ["audio: %d AudioControl interfaces" % len(ac)], info
    tete, suite = ac[0]
    if tete[3] != 0 or tete[4] > 1:
        p.append("AudioControl: alternate %d, %d endpoints" % (tete[3], tete[4]))
    cs = [d for d in suite if d[1] == CS_INTERFACE and len(d) >= 3]
    if not cs or cs[0][2] != HEADER or len(cs[0]) < 8:
        return p + ["AC header missing or not first"], info
    h = cs[0]
    n = h[7]
    if len(h) != 8 + n:
        p.append("AC header bLength %d for %d streaming interfaces" % (len(h), n))
    if struct.unpack_from("<H", h, 3)[0] != 0x0100:
        p.append("AC header bcdADC 0x%04X" % struct.unpack_from("<H", h, 3)[0])
    info["total_ac"] = struct.unpack_from("<H", h, 5)[0]
    if info["total_ac"] != sum(len(d) for d in cs):
        p.append("AC header wTotalLength %d for %d bytes" % (info["total_ac"], sum(len(d) for d in cs)))
    numeros_as = sorted({b[0][2] for b in as_})
    if sorted(h[8:8 + n]) != numeros_as:
        p.append("AC header interfaces %s, streaming interfaces %s" % (list(h[8:8 + n]), numeros_as))
    # Terminals and units: ids unique and not 0, sources that exist, channel clusters that agree.
    entites = {}
    tailles = {INPUT_TERMINAL: 12, OUTPUT_TERMINAL: 9}
    for d in cs[1:]:
        genre = d[2]
        if genre == HEADER:
            p.append("second AC header")
            continue
        if genre not in (INPUT_TERMINAL, OUTPUT_TERMINAL, 4, 5, FEATURE_UNIT, 7, 8) or len(d) < 4:
            p.append("AC descriptor subtype %d" % genre)
            continue
        if genre in tailles and len(d) != tailles[genre]:
            p.append("AC subtype %d: bLength %d" % (genre, len(d)))
            continue
        if genre == FEATURE_UNIT and (len(d) < 8 or d[5] == 0 or (len(d) - 7) % d[5]):
            p.append("feature unit %d: bLength %d for bControlSize %d" % (d[3], len(d), d[5] if len(d) > 5 else 0))
            continue
        if d[3] == 0 or d[3] in entites:
            p.append("AC entity id %d not 0 and unique" % d[3])
            continue
        entites[d[3]] = d

    def canaux(ident, vus=()):
        d = entites.get(ident)
        if d is None or ident in vus:
            return None
        if d[2] == INPUT_TERMINAL:
            return d[7]
        if d[2] == OUTPUT_TERMINAL:
            return canaux(d[7], vus + (ident,))
        if d[2] == FEATURE_UNIT:
            return canaux(d[4], vus + (ident,))
        return None  # mixers, selectors, processing units: not used by these devices

    for ident, d in entites.items():
        if d[2] == INPUT_TERMINAL:
            genre = struct.unpack_from("<H", d, 4)[0]
            if genre >> 8 == 3 or genre == 0x0100:
                p.append("input terminal %d type 0x%04X" % (ident, genre))
            if bin(struct.unpack_from("<H", d, 8)[0]).count("1") > d[7]:
                p.append("input terminal %d: wChannelConfig beyond bNrChannels" % ident)
        elif d[2] == OUTPUT_TERMINAL:
            genre = struct.unpack_from("<H", d, 4)[0]
            if genre >> 8 == 2 or genre == 0x0100:
                p.append("output terminal type 0x%04X (terminal %d)" % (genre, ident))
            if d[7] not in entites or d[7] == ident:
                p.append("output terminal %d: source %d missing" % (ident, d[7]))
            elif canaux(ident) is None and entites[d[7]][2] in (INPUT_TERMINAL, FEATURE_UNIT):
                p.append("output terminal %d: a loop in its sources" % ident)
        elif d[2] == FEATURE_UNIT:
            if d[4] not in entites or d[4] == ident:
                p.append("feature unit %d: source %d missing" % (ident, d[4]))
                continue
            n = canaux(d[4], (ident,))
            if n is not None and (len(d) - 7) // d[5] != n + 1:
                p.append("feature unit %d: controls for %d channels, its source has %d" % (
                    ident, (len(d) - 7) // d[5] - 1, n))
            if d[6] & 1:
                info["muets"].append(ident)
    info["muets"].sort()
    # Streaming interfaces: alternate 0 carries no bandwidth, the others one isochronous data
    # endpoint whose direction follows the USB streaming terminal it is linked to.
    adresses = {}
    for tete, suite in as_:
        numero, alt = tete[2], tete[3]
        eps = [d for d in suite if d[1] == 5]
        if alt == 0:
            if tete[4] or eps:
                p.append("AS interface %d: alternate 0 must have no endpoint" % numero)
            continue
        generaux = [d for d in suite if d[1] == CS_INTERFACE and len(d) >= 3 and d[2] == AS_GENERAL]
        formats = [d for d in suite if d[1] == CS_INTERFACE and len(d) >= 3 and d[2] == FORMAT_TYPE]
        if len(generaux) != 1 or len(generaux[0]) != 7:
            p.append("AS interface %d alt %d: AS general descriptor" % (numero, alt))
            continue
        g = generaux[0]
        lien = entites.get(g[3])
        if not lien or lien[2] not in (INPUT_TERMINAL, OUTPUT_TERMINAL) or \
                struct.unpack_from("<H", lien, 4)[0] != USB_STREAMING:
            p.append("AS interface %d: terminal link %d is not a USB streaming terminal" % (numero, g[3]))
            continue
        if struct.unpack_from("<H", g, 5)[0] != 1:
            p.append("AS interface %d: wFormatTag 0x%04X, not PCM" % (numero, struct.unpack_from("<H", g, 5)[0]))
        if len(formats) != 1 or len(formats[0]) < 8 or formats[0][3] != 1:
            p.append("AS interface %d: format type I descriptor" % numero)
            continue
        f = formats[0]
        nf = f[7]
        if len(f) != 8 + (6 if nf == 0 else 3 * nf):
            p.append("AS interface %d: format bLength %d for bSamFreqType %d" % (numero, len(f), nf))
            continue
        taux = [f[8 + 3 * k] | f[9 + 3 * k] << 8 | f[10 + 3 * k] << 16 for k in range(nf or 2)]
        if f[4] != canaux(g[3]):
            p.append("AS interface %d: format channels %d, terminal %d has %s" % (numero, f[4], g[3], canaux(g[3])))
        if not 1 <= f[5] <= 4 or not 1 <= f[6] <= 8 * f[5]:
            p.append("AS interface %d: subframe %d bytes, %d bits" % (numero, f[5], f[6]))
        if not (48000 in taux if nf else taux[0] <= 48000 <= taux[1]):
            p.append("AS interface %d: format without 48000 Hz (%s)" % (numero, taux))
        if len(eps) != 1:
            p.append("AS interface %d alt %d: %d endpoints, one isochronous data endpoint expected" % (
                numero, alt, len(eps)))
            continue
        ep = eps[0]
        if len(ep) < 7:
            continue  # the chapter 9 walk reports its length
        sortie = lien[2] == INPUT_TERMINAL  # the host's data enter the function
        if ep[3] & 3 != 1:
            p.append("AS interface %d: endpoint 0x%02X is not isochronous" % (numero, ep[2]))
        if len(ep) != 9:
            p.append("AS interface %d: audio endpoint of %d bytes, 9 bytes with bRefresh and bSynchAddress" % (
                numero, len(ep)))
        if bool(ep[2] & 0x80) == sortie:
            p.append("AS interface %d: endpoint 0x%02X direction for terminal %d" % (numero, ep[2], g[3]))
        synchro = ep[3] >> 2 & 3
        if sortie and synchro == 1 and (len(ep) < 9 or ep[8] == 0):
            p.append("AS interface %d: asynchronous OUT endpoint without a synch endpoint" % numero)
        if ep[6] != 1:
            p.append("AS interface %d: bInterval %d, 1 at full speed" % (numero, ep[6]))
        if len(ep) == 9 and ep[7] != 0:
            p.append("AS interface %d: bRefresh %d on a data endpoint" % (numero, ep[7]))
        taille = struct.unpack_from("<H", ep, 4)[0] & 0x7FF
        besoin = -(-max(taux) // 1000) * f[4] * f[5]
        if taille < besoin:
            p.append("AS interface %d: wMaxPacketSize %d below %d" % (numero, taille, besoin))
        if ep[2] in adresses and adresses[ep[2]] != numero:
            p.append("endpoint 0x%02X in interfaces %d and %d" % (ep[2], adresses[ep[2]], numero))
        adresses[ep[2]] = numero
        k = suite.index(ep)
        cse = suite[k + 1] if k + 1 < len(suite) else b""
        if len(cse) != 7 or cse[1] != CS_ENDPOINT or cse[2] != 1:
            p.append("AS interface %d: class-specific endpoint after 0x%02X" % (numero, ep[2]))
            cse = bytes(7)
        info["flux"].append({"interface": numero, "alt": alt, "adresse": ep[2], "taille": taille,
                             "synchro": synchro, "frequence": bool(cse[3] & 1), "taux": taux,
                             "canaux": f[4], "octets": f[5], "bits": f[6]})
    return p, info


def verifier_carte(dev, config):
    """What the lent sound card itself must present, beyond the class rules: one fixed format
    (48000 Hz, 2 channels, 16 bits), playback on 0x01 (adaptive) and recording on 0x82
    (asynchronous), 196-byte packets, and the sizes that follow (configuration 194 or 110, AC
    header 72 or 40)."""
    p = []
    if len(dev) != 18:
        return ["device descriptor of %d bytes" % len(dev)]
    vid, pid, bcd = struct.unpack_from("<HHH", dev, 8)
    if (vid, pid, bcd) != (0x1209, 0x0C02, 0x0100) or struct.unpack_from("<H", dev, 2)[0] != 0x0110:
        p.append("device: bcdUSB, idVendor, idProduct or bcdDevice")
    if tuple(dev[14:18]) != (1, 2, 3, 1) or dev[7] != 64:
        p.append("device: string indexes, configurations or bMaxPacketSize0")
    if len(config) < 9:
        return p + ["configuration of %d bytes" % len(config)]
    complet = config[4] == 3
    if config[4] not in (2, 3) or struct.unpack_from("<H", config, 2)[0] != (194 if complet else 110):
        p.append("configuration: %d interfaces, wTotalLength %d" % (config[4], struct.unpack_from("<H", config, 2)[0]))
    if config[8] > 250:
        p.append("bMaxPower")
    problemes, info = audio(dev, config)
    p += problemes
    if info["total_ac"] != (72 if complet else 40):
        p.append("AC header wTotalLength %s" % info["total_ac"])
    if info["muets"] != ([2, 5] if complet else [2]):
        p.append("mute units %s" % info["muets"])
    attendus = [(1, 0x01, 2)] + ([(2, 0x82, 1)] if complet else [])
    vus = [(f["interface"], f["adresse"], f["synchro"]) for f in info["flux"]]
    if vus != attendus:
        p.append("streams %s, expected %s" % (vus, attendus))
    for f in info["flux"]:
        if (f["taux"], f["canaux"], f["octets"], f["bits"], f["taille"], f["frequence"]) != ([48000], 2, 2, 16, 196, True):
            p.append("stream of 0x%02X: %s" % (f["adresse"], f))
    return p


def verifier_chaine(d, index):
    """A string descriptor as this device gives them: index 0 the language list (US English),
    else UTF-16 text cut at 62 units."""
    if index == 0:
        return [] if bytes(d) == bytes([4, 3, 9, 4]) else ["string 0: %s" % bytes(d).hex()]
    if len(d) < 2 or d[0] != len(d) or d[1] != 3 or len(d) % 2:
        return ["string %d: bLength, type or odd length" % index]
    if (len(d) - 2) // 2 > 62:
        return ["string %d: %d units, cut at 62" % (index, (len(d) - 2) // 2)]
    return []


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
        """One RET_SUBMIT or RET_UNLINK: (command, seqnum, status, data, iso descriptors). entree
        says whether IN data follow; a function of the seqnum when several URBs are in flight.
        The header's other fields stay in self.derniere."""
        t = self.lire(slot, 48, attente)
        commande, seq, _, _, _, statut, longueur, _, paquets, erreurs = struct.unpack(">IIIIIiIIII", t[:40])
        if t[40:] != bytes(8):
            raise RuntimeError("answer padding")
        if callable(entree):
            entree = entree(seq)
        self.derniere = {"longueur": longueur, "paquets": paquets, "erreurs": erreurs}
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
            "vid": vid, "pid": pid, "bcd": bcd, "classe": f[306], "sous_classe": f[307], "protocole": f[308],
            "config": f[309], "nconfig": f[310], "ninterfaces": f[311]}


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

    def lister(self, imp):
        """The device list, with the client's own devices' records checked: "BUSID ..." texts."""
        appareils = imp.liste(0)
        for f, interfaces in appareils:
            if len(interfaces) != f["ninterfaces"]:
                raise RuntimeError("interfaces of %s" % f["busid"])
            if f["busid"].startswith("9-"):
                problemes = verifier_fiche_emulee(f, interfaces)
                if problemes:
                    raise RuntimeError("record of %s: %s" % (f["busid"], problemes))
        self.derniere_liste = {f["busid"]: f for f, _ in appareils}
        return "%d %s" % (len(appareils), " ".join(f["busid"] for f, _ in appareils))

    def action_liste(self, imp):
        self.log("USB LISTE %s" % self.lister(imp))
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


    def action_son(self, imp, numero):
        """Imports the lent card "9-N" and drives it as a UAC1 host would: descriptors checked,
        configuration, mutes, alternate settings and the sampling rate, then both streams of
        10 ms URBs for three seconds, their end, and the card back in the list once closed."""
        slot, busid = 4, "9-" + numero
        statut, f = imp.importer(slot, busid)
        if statut:
            raise RuntimeError("import refused %d" % statut)
        listee = getattr(self, "derniere_liste", {}).get(busid)
        if listee is not None and f != listee:
            raise RuntimeError("imported record %s, listed %s" % (f, listee))
        problemes = verifier_fiche_emulee(f, None)
        if problemes:
            raise RuntimeError("record %s" % problemes)
        self.log("USB SON LISTE PENDANT %s" % self.lister(imp))

        def controle(type_, requete, valeur, index, longueur, donnees=b"", statut=0, attendu=None):
            s, d = imp.controle(slot, type_, requete, valeur, index, longueur, donnees)
            # An accepted OUT request reports its whole data stage as transferred.
            transfere = len(d) if type_ & 0x80 else longueur
            if s != statut or (attendu is not None and d != attendu) or (s == 0 and imp.derniere["longueur"] != transfere):
                raise RuntimeError("request %02X %02X %04X %04X: status %d, %s, %s" % (
                    type_, requete, valeur, index, s, d.hex(), imp.derniere))
            return d

        dev = controle(0x80, 6, 0x0100, 0, 64)
        debut = controle(0x80, 6, 0x0200, 0, 9)
        total = struct.unpack_from("<H", debut, 2)[0] if len(debut) == 9 else 0
        config = controle(0x80, 6, 0x0200, 0, total)
        controle(0x80, 6, 0x0200, 0, 1024, attendu=config)  # never more than the set
        problemes = verifier_descripteurs(dev, config) + verifier_carte(dev, config)
        if problemes:
            raise RuntimeError("descriptors %s" % problemes)
        textes = []
        for i in range(4):
            d = controle(0x80, 6, 0x0300 | i, 0 if i == 0 else 0x0409, 255)
            problemes += verifier_chaine(d, i)
            if i:
                textes.append(texte_chaine(d))
        controle(0x80, 6, 0x0302, 0x0409, 2, attendu=bytes([2 + 2 * len(textes[1]), 3]))
        controle(0x80, 6, 0x0304, 0x0409, 255, statut=-32)
        if problemes or textes[0] != "QUILOR" or textes[2] != busid or \
                not (textes[1].endswith(" (pret)") or textes[1].endswith(" (micro)")):
            raise RuntimeError("strings %s %s" % (textes, problemes))
        self.log("USB SON CHAINES %s" % ",".join(textes))

        controle(0x00, 5, 2, 0, 0)
        controle(0x00, 9, 1, 0, 0)
        controle(0x80, 8, 0, 0, 1, attendu=b"\x01")
        controle(0x80, 0, 0, 0, 2, attendu=b"\x00\x00")
        _, info = audio(dev, config)
        controle(0x01, 11, 0, 0, 0)
        controle(0x81, 0x0A, 0, 0, 1, attendu=b"\x00")
        controle(0x81, 0x0A, 0, len(info["flux"]) + 1, 1, statut=-32)
        for fl in info["flux"]:
            controle(0x81, 0x0A, 0, fl["interface"], 1, attendu=b"\x00")
            controle(0x81, 0, 0, fl["interface"], 2, attendu=b"\x00\x00")
            controle(0x82, 0, 0, fl["adresse"], 2, attendu=b"\x00\x00")
            controle(0x02, 1, 0, fl["adresse"], 0)  # CLEAR_FEATURE(ENDPOINT_HALT)
            controle(0x01, 11, 2, fl["interface"], 0, statut=-32)  # no alternate 2
        # Master mute of each feature unit (control 1, channel 0), on and off; 2 is no value.
        for unite in info["muets"]:
            for v in (1, 0):
                controle(0x21, 0x01, 0x0100, unite << 8, 1, bytes([v]))
                controle(0xA1, 0x81, 0x0100, unite << 8, 1, attendu=bytes([v]))
            controle(0x21, 0x01, 0x0100, unite << 8, 1, b"\x02", statut=-32)
            controle(0x21, 0x01, 0x0100, unite << 8, 0, statut=-32)  # no value at all
        controle(0x21, 0x01, 0x0100, 0x0300, 1, b"\x01", statut=-32)  # a terminal has no mute
        self.log("USB SON MUET %s" % " ".join(str(u) for u in info["muets"]))
        for fl in info["flux"]:
            controle(0x01, 11, fl["alt"], fl["interface"], 0)
            controle(0x81, 0x0A, 0, fl["interface"], 1, attendu=bytes([fl["alt"]]))
        # Sampling frequency control of each endpoint: the one rate passes, another stalls.
        for fl in info["flux"]:
            controle(0x22, 0x01, 0x0100, fl["adresse"], 3, struct.pack("<I", 48000)[:3])
            controle(0xA2, 0x81, 0x0100, fl["adresse"], 3, attendu=struct.pack("<I", 48000)[:3])
            controle(0x22, 0x01, 0x0100, fl["adresse"], 3, struct.pack("<I", 44100)[:3], statut=-32)
            controle(0x22, 0x01, 0x0100, fl["adresse"], 2, struct.pack("<I", 48000)[:2], statut=-32)
            controle(0xA2, 0x81, 0x0100, fl["adresse"], 3, attendu=struct.pack("<I", 48000)[:3])
        self.log("USB SON FREQUENCE 48000 OK 44100 CALE")

        sortie = next(fl for fl in info["flux"] if not fl["adresse"] & 0x80)
        entree = next((fl for fl in info["flux"] if fl["adresse"] & 0x80), None)
        self.flux_son(imp, slot, sortie, entree)
        self.fin_de_flux(imp, slot, sortie, entree)

        imp.fermer(slot)
        fin = time.time() + 5
        while True:
            apres = self.lister(imp)
            if busid in apres.split() or time.time() > fin:
                break
            time.sleep(0.2)
        self.log("USB SON LISTE APRES %s" % apres)
        self.log("USB son OK")

    def flux_son(self, imp, slot, sortie, entree, duree=3.0, en_vol=4, paquets=10):
        """Both streams at once, `en_vol` URBs of `paquets` 1 ms packets in flight each way: OUT
        packets of 192 bytes (48 frames), IN packets of the endpoint's size, each asking 48
        frames. Every answer is checked; the frames completed per second are logged, and must
        never run ahead of 48000 a second (the client keeps time with silence)."""
        en_cours = {}

        def soumettre(vers_hote):
            if vers_hote:
                t = entree["taille"]
                paq = [(k * t, t) for k in range(paquets)]
                seq = imp.soumettre(slot, 1, entree["adresse"] & 0x0F, t * paquets, paquets=paq)
            else:
                paq = [(k * 192, 192) for k in range(paquets)]
                donnees = b"".join(struct.pack("<hh", k, -k) for k in range(48 * paquets))
                seq = imp.soumettre(slot, 0, sortie["adresse"] & 0x0F, len(donnees), donnees=donnees, paquets=paq)
            en_cours[seq] = (vers_hote, paq)

        depart = time.time()
        for _ in range(en_vol):
            soumettre(False)
            if entree:
                soumettre(True)
        faits = {False: [], True: []}
        while time.time() - depart < duree:
            c, seq, statut, d, iso = imp.reponse(slot, lambda s: en_cours.get(s, (False,))[0])
            if c != RET_SUBMIT or seq not in en_cours:
                raise RuntimeError("answer %d for seqnum %d" % (c, seq))
            vers_hote, paq = en_cours.pop(seq)
            attendu = [(o, l, 192, 0) for o, l in paq]
            if statut or iso != attendu or imp.derniere["erreurs"] or imp.derniere["paquets"] != len(paq) or \
                    imp.derniere["longueur"] != 192 * len(paq):
                raise RuntimeError("iso %s answer: status %d, %s, %s" % (
                    "IN" if vers_hote else "OUT", statut, iso[:2], imp.derniere))
            if vers_hote and d != bytes(192 * len(paq)):
                raise RuntimeError("recording without a device is not silence")
            faits[vers_hote].append((time.time(), 48 * len(paq)))
            soumettre(vers_hote)
        self.en_cours = en_cours
        for vers_hote, nom in ((False, "SORTIE"), (True, "ENTREE")):
            f = faits[vers_hote]
            if vers_hote and not entree:
                continue
            if len(f) < 20:
                raise RuntimeError("%s: %d URBs completed in %.1f s" % (nom, len(f), duree))
            trames = sum(n for _, n in f)
            # Completions are paced by the client's clock: never more than real time, plus what
            # may be queued ahead (the kept buffers, the 60 ms recording ring) and a margin.
            if trames > 48000 * (f[-1][0] - depart) + 4800:
                raise RuntimeError("%s: %d frames in %.3f s, faster than 48000/s" % (nom, trames, f[-1][0] - depart))
            mesure = [x for x in f if x[0] - depart >= 0.5]
            taux = sum(n for _, n in mesure[1:]) / (mesure[-1][0] - mesure[0][0]) if len(mesure) > 2 else 0
            self.log("USB SON %s %d URB %.0f trames/s" % (nom, len(f), taux))
        self.log("USB SON FLUX OK")

    def fin_de_flux(self, imp, slot, sortie, entree):
        """Four 64 ms OUT URBs, the last unlinked, then both streams stopped by SET_INTERFACE 0:
        every URB still queued is answered once, before the request's own answer; then URBs
        on a stopped stream, a bulk URB on the iso endpoint and a stale unlink."""
        en_cours = self.en_cours
        paq = [(k * 192, 192) for k in range(64)]
        for _ in range(4):
            seq = imp.soumettre(slot, 0, sortie["adresse"] & 0x0F, 192 * 64, donnees=bytes(192 * 64), paquets=paq)
            en_cours[seq] = (False, paq)
        cible = seq
        delie = imp.delier(slot, cible)
        setup = [struct.pack("<BBHHH", 0x01, 11, 0, fl["interface"], 0) for fl in (sortie, entree) if fl]
        arrets = [imp.soumettre(slot, 0, 0, 0, s) for s in setup]
        entree_de = {s: en_cours.get(s, (False,))[0] for s in en_cours}
        reponses = []
        while len([r for r in reponses if r[1] in arrets]) < len(arrets):
            c, seq, statut, d, iso = imp.reponse(slot, lambda s: entree_de.get(s, False))
            reponses.append((c, seq, statut, d, iso))
        vus = {}
        for k, (c, seq, statut, d, iso) in enumerate(reponses):
            if c == RET_UNLINK:
                if seq != delie or statut not in (0, -104):
                    raise RuntimeError("unlink answer %d status %d" % (seq, statut))
                vus["delie"] = (k, statut)
                continue
            if seq in arrets:
                if statut:
                    raise RuntimeError("SET_INTERFACE 0 status %d" % statut)
                vus[seq] = k
                continue
            if seq not in en_cours or seq in vus:
                raise RuntimeError("answer for seqnum %d (unknown or twice)" % seq)
            vers_hote, p = en_cours[seq]
            pleins = [(o, l, 192, 0) for o, l in p]
            vides = [(o, l, 0, 0) for o, l in p]
            if statut or (iso != pleins and not (vers_hote and iso == vides and not d)):
                raise RuntimeError("queued URB %d answered %d %s" % (seq, statut, iso[:2]))
            vus[seq] = k
        if "delie" not in vus:
            raise RuntimeError("no answer to the unlink")
        k_delie, statut_delie = vus["delie"]
        if (cible in vus) == (statut_delie == -104) or (cible in vus and vus[cible] > k_delie):
            raise RuntimeError("unlinked URB: status %d, its own answer %s" % (statut_delie, vus.get(cible)))
        self.log("USB SON DELIER %d" % statut_delie)
        manquants = [s for s in en_cours if s not in vus and s != cible]
        if manquants:
            raise RuntimeError("queued URBs never answered: %s" % manquants)
        for s, fl in zip(arrets, (sortie, entree)):
            if any(vus[q] > vus[s] for q in en_cours if q in vus and en_cours[q][0] == bool(fl["adresse"] & 0x80)):
                raise RuntimeError("a queued URB answered after SET_INTERFACE 0 of interface %d" % fl["interface"])
        # Stopped streams stall at once, every packet with them.
        for fl in (sortie, entree):
            if not fl:
                continue
            vers_hote = bool(fl["adresse"] & 0x80)
            seq = imp.soumettre(slot, int(vers_hote), fl["adresse"] & 0x0F, 384,
                                donnees=b"" if vers_hote else bytes(384), paquets=[(0, 192), (192, 192)])
            c, s, statut, d, iso = imp.reponse(slot, vers_hote)
            if (s, statut, d) != (seq, -32, b"") or [x[2:] for x in iso] != [(0, -32), (0, -32)] or imp.derniere["longueur"]:
                raise RuntimeError("iso on a stopped stream: %d %s %s" % (statut, iso, imp.derniere))
        seq = imp.soumettre(slot, 0, sortie["adresse"] & 0x0F, 4, donnees=bytes(4))
        c, s, statut, _, _ = imp.reponse(slot, False)
        if (s, statut) != (seq, -32):
            raise RuntimeError("bulk URB on the iso endpoint: %d" % statut)
        u = imp.delier(slot, arrets[0])
        c, s, statut, _, _ = imp.reponse(slot, False)
        if (c, s, statut) != (RET_UNLINK, u, 0):
            raise RuntimeError("stale unlink %d %d %d" % (c, s, statut))
        self.log("USB SON FIN DE FLUX OK")


def verifier_fiche_emulee(f, interfaces):
    """The record of one of the client's own devices ("9-N"): a lent COM port below 101, a
    lent sound card from 101; its interface entries when given."""
    numero = int(f["busid"][2:])
    carte = numero >= 101
    p = []
    chemin = "/quilor/bureau-a-distance/" + ("son%d" % numero if carte else "COM%d" % numero)
    if (f["chemin"], f["busnum"], f["devnum"], f["vitesse"]) != (chemin, 9, numero, 2):
        p.append("path, bus, device number or speed: %s" % f)
    if (f["vid"], f["pid"], f["bcd"], f["config"], f["nconfig"]) != (0x1209, 0x0C02 if carte else 0x0C01, 0x0100, 1, 1):
        p.append("ids or configuration: %s" % f)
    if (f["classe"], f["sous_classe"], f["protocole"]) != ((0 if carte else 2), 0, 0):
        p.append("device class")
    n = f["ninterfaces"]
    if n != 2 and not (carte and n == 3):
        p.append("%d interfaces" % n)
    if interfaces is not None:
        attendues = ([bytes([1, 1, 0, 0])] + [bytes([1, 2, 0, 0])] * (n - 1) if carte else
                     [bytes([2, 2, 1, 0]), bytes([0x0A, 0, 0, 0])])
        if interfaces != attendues:
            p.append("interface entries %s" % [i.hex() for i in interfaces])
    return p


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
    _au_hasard(dev, config)
    _verifier_audio()
    print("verificateur OK")


# The sound card's descriptors as the USB Audio Class 1.0 device it presents, one per line.
CARTE_APPAREIL = bytes.fromhex("120110010000004009120 20C0001010203 01".replace(" ", ""))
CARTE_COMPLETE = [
    "0902C20003010080 32", "090400000001010000", "0A240100014800020102",
    "0C2402010101000203000000", "0A240602010101000000", "092403030103000200",
    "0C2402040306000203000000", "0A240605040101000000", "092403060101000500",
    "090401000001020000", "090401010101020000", "07240101010100", "0B2402010202100180BB00",
    "090501 09C4000100 00", "07250101000000",
    "090402000001020000", "090402010101020000", "07240106010100", "0B2402010202100180BB00",
    "090582 05C4000100 00", "07250101000000"]
CARTE_LECTURE = [
    "09026E0002010080 32", "090400000001010000", "092401000128000101",
    "0C2402010101000203000000", "0A240602010101000000", "092403030103000200",
    "090401000001020000", "090401010101020000", "07240101010100", "0B2402010202100180BB00",
    "090501 09C4000100 00", "07250101000000"]


def assembler(lignes, total=None, total_ac=None):
    """The configuration set from its descriptors, both totals counted unless given."""
    descs = [bytearray.fromhex(l.replace(" ", "")) if isinstance(l, str) else bytearray(l) for l in lignes]
    # The AC part: the class-specific descriptors before the first streaming interface.
    premier_as = next((k for k, d in enumerate(descs) if d[1] == 4 and d[2] != 0), len(descs))
    ac = [d for d in descs[:premier_as] if d[1] == CS_INTERFACE]
    if ac and ac[0][2] == HEADER:
        struct.pack_into("<H", ac[0], 5, sum(len(d) for d in ac) if total_ac is None else total_ac)
    config = b"".join(descs)
    descs[0][2:4] = struct.pack("<H", len(config) if total is None else total)
    return b"".join(bytes(d) for d in descs)


def _verifier_audio():
    """The card's descriptors pass both checkers; each broken copy is refused for its reason."""
    dev = CARTE_APPAREIL
    for lignes in (CARTE_COMPLETE, CARTE_LECTURE):
        config = assembler(lignes)
        assert config == bytes.fromhex("".join(lignes).replace(" ", "")), "the totals as given"
        assert verifier_descripteurs(dev, config) == [], verifier_descripteurs(dev, config)
        assert verifier_carte(dev, config) == [], verifier_carte(dev, config)

    def change(ligne, position, octets, enleves=None):
        """Line `ligne` with `enleves` bytes at `position` (as many as given) replaced; its
        bLength follows unless the change is at byte 0."""
        def f(lignes):
            lignes = list(lignes)
            d = bytearray.fromhex(lignes[ligne].replace(" ", ""))
            d[position:position + (len(octets) if enleves is None else enleves)] = octets
            if position:
                d[0] = len(d)
            lignes[ligne] = bytes(d)
            return assembler(lignes)
        return f

    def sans(ligne):
        return lambda lignes: assembler(lignes[:ligne] + lignes[ligne + 1:])

    # (what is broken, how, a word the refusal must hold); lines of CARTE_COMPLETE.
    casses = [
        ("configuration total", lambda l: assembler(l, total=193), "wTotalLength 193"),
        ("AC header total", lambda l: assembler(l, total_ac=71), "AC header wTotalLength 71"),
        ("AC header names the control interface", change(2, 9, b"\x00"), "AC header interfaces"),
        ("bInCollection and bLength disagree", change(2, 7, b"\x01"), "AC header bLength"),
        ("bcdADC 2.0", change(2, 3, b"\x00\x02"), "bcdADC"),
        ("feature unit's source missing", change(4, 4, b"\x09"), "source 9 missing"),
        ("feature unit with one channel too few", change(4, 7, b"", 1), "controls for 1 channels"),
        ("two entities with one id", change(7, 3, b"\x02"), "unique"),
        ("speaker as a microphone", change(5, 4, b"\x01\x02"), "output terminal type 0x0201"),
        ("input terminal of an output type", change(6, 4, b"\x01\x03"), "input terminal 4 type"),
        ("more channel bits than channels", change(3, 8, b"\x07"), "wChannelConfig"),
        ("playback linked to the speaker", change(11, 3, b"\x03"), "terminal link 3"),
        ("not PCM", change(11, 5, b"\x02"), "wFormatTag"),
        ("only 44100 Hz", change(12, 8, b"\x44\xAC\x00"), "48000"),
        ("bSamFreqType beyond bLength", change(12, 7, b"\x02"), "format bLength"),
        ("one channel in the format", change(12, 4, b"\x01"), "format channels 1"),
        ("more bits than the subframe", change(12, 6, b"\x18"), "subframe"),
        ("bulk playback endpoint", change(13, 3, b"\x02"), "not isochronous"),
        ("playback endpoint IN", change(13, 2, b"\x81"), "direction"),
        ("recording endpoint OUT", change(19, 2, b"\x02"), "direction"),
        ("asynchronous OUT without feedback", change(13, 3, b"\x05"), "synch endpoint"),
        ("interval 2", change(13, 6, b"\x02"), "bInterval 2"),
        ("packets too small for 48 frames", change(13, 4, b"\xBE\x00"), "wMaxPacketSize 190"),
        ("7-byte audio endpoint", change(13, 7, b"", 2), "9 bytes"),
        ("refresh on a data endpoint", change(13, 7, b"\x02"), "bRefresh"),
        ("class-specific endpoint missing", sans(14), "class-specific endpoint"),
        ("AS general missing", sans(17), "AS general"),
        ("format missing", sans(18), "format type I"),
        ("bandwidth in alternate 0", change(9, 4, b"\x01"), "alternate 0"),
        ("AC header not first", lambda l: assembler(l[:2] + [l[3], l[2]] + l[4:]), "header missing"),
        ("two AudioControl interfaces", change(9, 6, b"\x01"), "AudioControl"),
    ]
    for quoi, casser, mot in casses:
        config = casser(CARTE_COMPLETE)
        problemes = verifier_descripteurs(dev, config)
        assert any(mot in q for q in problemes), (quoi, problemes)
    assert any("bDeviceClass" in q for q in verifier_descripteurs(dev[:4] + b"\x02" + dev[5:], assembler(CARTE_COMPLETE)))
    assert verifier_descripteurs(dev[:17], assembler(CARTE_COMPLETE)) == ["device descriptor: length or type"]
    # Class rules hold but the card's own figures do not.
    cartes = [
        ("the 110-byte set claiming three interfaces", change(0, 4, b"\x03"), "configuration: 3 interfaces"),
        ("no mute on unit 5", change(7, 6, b"\x00"), "mute units [2]"),
        ("a second rate", change(12, 7, b"\x02\x80\xBB\x00\x44\xAC\x00", 4), "stream of 0x01"),
        ("no sampling frequency control", change(14, 3, b"\x00"), "stream of 0x01"),
        ("another product", None, "idProduct"),
    ]
    for quoi, casser, mot in cartes:
        if casser is None:
            problemes = verifier_carte(dev[:10] + b"\x01\x0C" + dev[12:], assembler(CARTE_COMPLETE))
        else:
            config = casser(CARTE_LECTURE if "110" in quoi else CARTE_COMPLETE)
            assert casser is None or "110" in quoi or verifier_descripteurs(dev, config) == [], (quoi, verifier_descripteurs(dev, config))
            problemes = verifier_carte(dev, config)
        assert any(mot in q for q in problemes), (quoi, problemes)
    # Strings: 62 units pass, 63 do not; the language list is US English.
    assert verifier_chaine(bytes([126, 3]) + "a".encode("utf-16-le") * 62, 2) == []
    for faux in (bytes([128, 3]) + "a".encode("utf-16-le") * 63, bytes([5, 3, 65, 0, 66]),
                 bytes([6, 3, 65, 0]), bytes([4, 2, 65, 0])):
        assert verifier_chaine(faux, 2), faux
    assert verifier_chaine(bytes([4, 3, 9, 4]), 0) == [] and verifier_chaine(bytes([4, 3, 7, 4]), 0)
    for lignes in (CARTE_COMPLETE, CARTE_LECTURE):
        _au_hasard(dev, assembler(lignes))


def _au_hasard(dev, sain, essais=3000):
    """Whatever a faulty device sends, the checkers report and never fail themselves."""
    hasard = random.Random(len(sain))
    for _ in range(essais):
        d = bytearray(sain)
        for _ in range(hasard.randint(1, 4)):
            d[hasard.randrange(len(d))] = hasard.choice((0, 1, 2, 3, 4, 5, 7, 9, 0x24, 0x25, 0x80, 0xFF, hasard.randrange(256)))
        d = bytes(d[:hasard.randint(len(d) - 20, len(d))])
        verifier_descripteurs(dev, d)
        verifier_carte(dev, d)


if __name__ == "__main__":
    _verifier_le_verificateur()
