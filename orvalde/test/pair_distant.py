#!/usr/bin/env python3
"""Listening side of orvalde's remote-access protocol, for tests only.

An independent implementation on the `cryptography` package: the hybrid hello
(X25519 + ML-KEM-1024, signed by an Ed25519 host key), the ChaCha20-Poly1305
records, the login answer and screen updates in the five tile encodings, with
encoders and a decoder of its own. It serves 127.0.0.1 on a port bound to 0 and
prints, before anything else:
    PORT <n>
    EMPREINTE <fingerprint of its host key>
It logs every connection and every opened client record to --journal.

Misbehaviour is chosen per connection with --modes m1,m2,... (connection i
takes mode i, the last one repeats). A trailing command after "--" is run with
ORVALDE_PORT and ORVALDE_EMPREINTE set, and its exit status is returned.
"""

import argparse
import hashlib
import os
import socket
import struct
import subprocess
import sys
import threading
import time

from cryptography.hazmat.primitives import hashes
from cryptography.hazmat.primitives.asymmetric import ed25519, x25519
from cryptography.hazmat.primitives.ciphers.aead import ChaCha20Poly1305
from cryptography.hazmat.primitives.kdf.hkdf import HKDF
from cryptography.hazmat.primitives import serialization

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import codec_ecran  # noqa: E402
import tunnel_usb  # noqa: E402
import son_distant  # noqa: E402
import pair_entree  # noqa: E402
import pair_presse  # noqa: E402
import fichiers_pair  # noqa: E402
import gestion_pair  # noqa: E402

try:
    from cryptography.hazmat.primitives.asymmetric import mlkem

    def mlkem_encaps(ek):
        shared, ct = mlkem.MLKEM1024PublicKey.from_public_bytes(ek).encapsulate()
        return shared, ct
except ImportError:  # an older package: the reference of the crypto tests, never the C++ code
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "crypto", "test"))
    import mlkem_reference

    def mlkem_encaps(ek):
        return mlkem_reference.encaps(4, ek, os.urandom(32))

SALUT = 1617
GREETING = b"QUILOR-DISTANT-2\n"


def fingerprint(public):
    d = hashlib.sha256(public).digest()
    return "-".join("%02X%02X" % (d[2 * g], d[2 * g + 1]) for g in range(8))


def raw_public(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw)


def recv_exact(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise EOFError
        data += chunk
    return data


class Journal:
    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        if path:
            open(path, "w").close()

    def write(self, line):
        if not self.path:
            return
        with self.lock, open(self.path, "a") as f:
            f.write(line + "\n")


class Session:
    def __init__(self, peer, sock, index, mode):
        self.peer, self.sock, self.index, self.mode = peer, sock, index, mode
        self.send_counter = 0
        self.recv_counter = 0
        self.send_lock = threading.Lock()

    def log(self, text):
        self.peer.journal.write("%d %s" % (self.index, text))

    # records
    def seal(self, message, counter=None):
        if counter is None:
            counter = self.send_counter
            self.send_counter += 1
        header = struct.pack("<I", len(message))
        nonce = struct.pack("<IQ", 2, counter)
        return header + self.to_client.encrypt(nonce, message, header)

    def send_record(self, message):
        with self.send_lock:
            self.sock.sendall(self.seal(message))

    def recv_record(self):
        header = recv_exact(self.sock, 4)
        (n,) = struct.unpack("<I", header)
        body = recv_exact(self.sock, n + 16)
        nonce = struct.pack("<IQ", 1, self.recv_counter)
        self.recv_counter += 1
        message = self.to_server.decrypt(nonce, body, header)
        self.log("RECU %d %d %s" % (message[0], len(message), message[:24].hex()))
        if message[0] == 11:
            self.log(son_distant.microphone_line(message))
        line = pair_entree.decrire(message)
        if line:
            self.log(line)
        pair_presse.recu(self, message)
        fichiers_pair.recu(self, message)
        return message

    def run(self):
        try:
            self.handshake()
        except (EOFError, ConnectionError, OSError) as e:
            self.log("FIN %s" % type(e).__name__)
        finally:
            try:
                self.sock.close()
            except OSError:
                pass

    def handshake(self):
        mode = self.mode
        hello = recv_exact(self.sock, SALUT)
        if hello[:17] != GREETING:
            self.log("SALUT FAUX")
            return
        client_x = hello[17:49]
        client_ek = hello[49:]
        self.log("CONNEXION x25519=%s mlkem=%s" % (client_x.hex(), hashlib.sha256(client_ek).hexdigest()[:16]))
        if mode == "ferme":
            return
        if mode == "muet":
            time.sleep(25)
            return
        host = self.peer.host_key
        if mode == "autrecle" or (mode == "change" and self.index > 0):
            host = ed25519.Ed25519PrivateKey.from_private_bytes(hashlib.sha256(b"autre" + bytes([self.index])).digest())
        eph = x25519.X25519PrivateKey.generate()
        server_x = raw_public(eph)
        if mode == "zero":
            server_x = bytes(32)
        mlkem_shared, ct = mlkem_encaps(client_ek)
        server_key = raw_public(host)
        reply = server_x + ct + server_key
        h = hashlib.sha256(hello + reply).digest()
        signature = host.sign(h)
        if mode == "signature":
            signature = bytes([signature[0] ^ 1]) + signature[1:]
        reply += signature
        if mode.startswith("goutte"):
            # goutte:BYTES:SECONDS trickles the reply
            _, size, pause = mode.split(":")
            size, pause = int(size), float(pause)
            for i in range(0, len(reply), size):
                self.sock.sendall(reply[i:i + size])
                time.sleep(pause)
        else:
            self.sock.sendall(reply)
        if mode == "zero":
            x_shared = bytes(32)
        else:
            x_shared = eph.exchange(x25519.X25519PublicKey.from_public_bytes(client_x))
        ikm = x_shared + mlkem_shared
        labels = (b"QUILOR distant client", b"QUILOR distant serveur")
        if mode == "etiquettes":
            labels = labels[::-1]
        keys = [HKDF(algorithm=hashes.SHA256(), length=32, salt=h, info=l).derive(ikm) for l in labels]
        self.to_server = ChaCha20Poly1305(keys[0])
        self.to_client = ChaCha20Poly1305(keys[1])
        try:
            login = self.recv_record()
        except (EOFError, ConnectionError):
            self.log("FIN avant le compte")
            return
        except Exception as e:  # InvalidTag for swapped labels
            self.log("OUVERTURE IMPOSSIBLE %s" % type(e).__name__)
            return
        a = login[1]
        self.log("COMPTE %s" % login[2:2 + a].decode("utf-8", "replace"))
        self.after_login(mode)

    def welcome(self):
        w, h = self.peer.size
        return bytes([1]) + struct.pack("<HH", w, h) + b"\0\0" + bytes([self.peer.offer, self.peer.management])

    def after_login(self, mode):
        if mode == "muetlogin":
            time.sleep(25)
            return
        if mode.startswith("lentlogin"):
            _, size, pause = mode.split(":")
            record = self.seal(self.welcome())
            for i in range(0, len(record), int(size)):
                self.sock.sendall(record[i:i + int(size)])
                time.sleep(float(pause))
        elif mode.startswith("reponse:"):
            self.send_record(bytes.fromhex(mode.split(":", 1)[1]))
        else:
            self.send_record(self.welcome())
        reader = threading.Thread(target=self.read_loop, daemon=True)
        reader.start()
        self.scenario(mode)
        reader.join(self.peer.linger)

    def read_loop(self):
        try:
            while True:
                message = self.recv_record()
                self.peer.tunnel.recu(self, message)
                gestion_pair.repondre(self, message)
        except Exception as e:
            self.log("FIN %s" % type(e).__name__)

    def scenario(self, mode):
        """The server records after the welcome: a bad one on command, else the action list."""
        first = self.peer.first_message()
        if mode == "altere":
            record = bytearray(self.seal(first))
            record[6] ^= 1
            self.sock.sendall(bytes(record))
            return
        if mode == "rejoue":
            record = self.seal(first)
            self.sock.sendall(record + record)
            return
        if mode == "desordre":
            a = self.seal(first)
            b = self.seal(first)
            self.sock.sendall(b + a)
            return
        if mode in ("long0", "long400001"):
            n = 0 if mode == "long0" else 400001
            self.sock.sendall(struct.pack("<I", n) + bytes(64))
            return
        if mode == "coupe":
            record = self.seal(first)
            self.sock.sendall(record[:len(record) // 2])
            self.sock.shutdown(socket.SHUT_WR)
            return
        if mode == "silence":
            return
        for action in self.peer.actions:
            if action == "fin":
                self.send_record(b"\x04")
            elif action.startswith("pause:"):
                time.sleep(float(action[6:]))
            elif action.startswith("grand:"):
                # a record of that many bytes, of a type the client ignores
                self.send_record(b"\xc8" + bytes(int(action[6:]) - 1))
            elif action.startswith("hex:"):
                self.send_record(bytes.fromhex(action[4:]))
            elif action.startswith("ecran:"):
                for message in self.peer.updates(action[6:]):
                    self.send_record(message)
            elif action.startswith("usb:"):
                self.peer.tunnel.agir(self, action[4:])
            elif action.startswith("son:"):
                for message in son_distant.blocks(action[4:]):
                    self.send_record(message)
                self.log("SON ENVOYE %s" % action[4:])
            elif fichiers_pair.action(self, action):
                pass
            elif action == "fermer":
                self.sock.shutdown(socket.SHUT_RDWR)
                return
            elif pair_presse.action(self, action):
                pass


class Peer:
    def __init__(self, args):
        seed = bytes.fromhex(args.cle) if args.cle else os.urandom(32)
        self.host_key = ed25519.Ed25519PrivateKey.from_private_bytes(seed)
        self.journal = Journal(args.journal)
        self.modes = args.modes.split(",")
        self.size = tuple(int(v) for v in args.ecran.split("x"))
        self.offer = int(args.offre, 0)
        self.management = int(args.gestion)
        self.actions = [a for a in args.actions.split(",") if a]
        self.linger = args.attente
        self.fichiers = fichiers_pair.Reglages(args)
        self.management_answers = args.reponse_gestion
        self.management_infos = args.infos_gestion
        self.picture_path = args.image
        picture = codec_ecran.PICTURES[args.motif]
        self.picture = picture(self.size[0], self.size[1]) if self.size[0] <= 8192 else None
        self.shown = [0] * (self.size[0] * self.size[1]) if self.picture else None
        self.tunnel = tunnel_usb.Tunnel(args, self.journal)

    def first_message(self):
        return b"\x0b\x01"  # a management answer the client handles whatever the options

    def updates(self, spec):
        """Ecran messages for the whole picture in one encoding; the picture the client must show is
        what this peer's own decoder makes of them."""
        w, h = self.size
        encoding, _, quality = spec.partition(":")
        messages = codec_ecran.encode_screen(self.picture, w, h, int(encoding), int(quality or 75))
        for m in messages:
            codec_ecran.decode_screen(m, self.shown, w, h)
        if self.picture_path:
            codec_ecran.write_ppm(self.picture_path, self.shown, w, h)
        return messages

    def serve(self, listener):
        index = 0
        threads = []
        while True:
            try:
                sock, _ = listener.accept()
            except OSError:
                break
            mode = self.modes[min(index, len(self.modes) - 1)]
            session = Session(self, sock, index, mode)
            t = threading.Thread(target=session.run, daemon=True)
            t.start()
            threads.append(t)
            index += 1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--cle", help="host key seed, 64 hex digits")
    p.add_argument("--journal")
    p.add_argument("--modes", default="bon")
    p.add_argument("--ecran", default="640x480")
    p.add_argument("--offre", default="0xFF")
    p.add_argument("--gestion", default="0")
    p.add_argument("--actions", default="")
    p.add_argument("--image", help="PPM file of the picture the client must show")
    p.add_argument("--motif", default="essai", choices=sorted(codec_ecran.PICTURES), help="the picture served")
    p.add_argument("--attente", type=float, default=60.0)
    fichiers_pair.arguments(p)
    tunnel_usb.ajouter_arguments(p)
    gestion_pair.arguments(p)
    p.add_argument("commande", nargs=argparse.REMAINDER)
    args = p.parse_args()
    peer = Peer(args)
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    port = listener.getsockname()[1]
    print("PORT %d" % port)
    print("EMPREINTE %s" % fingerprint(raw_public(peer.host_key)), flush=True)
    threading.Thread(target=peer.serve, args=(listener,), daemon=True).start()
    command = args.commande[1:] if args.commande[:1] == ["--"] else args.commande
    if command:
        env = dict(os.environ, ORVALDE_PORT=str(port), ORVALDE_EMPREINTE=fingerprint(raw_public(peer.host_key)),
                   ORVALDE_JOURNAL=args.journal or "", ORVALDE_IMAGE=args.image or "", **peer.tunnel.environnement())
        code = subprocess.call(command, env=env)
        peer.tunnel.fermer()
        sys.exit(code)
    # Without a command: serve until stdin closes (the test that started us ended).
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
