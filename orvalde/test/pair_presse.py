"""The test peer's side of the shared clipboard.

Client to peer: TextePressePapiers (8) is logged as "TEXTE <bytes> <sha256 hex>";
ImagePressePapiers (13) is assembled: "IMAGE TAILLE <n>", then at its end
"IMAGE RECUE <n> <width>x<height>x<bits> <sha256 hex> empreinte=bonne|fausse",
"IMAGE ABANDON" for an abort, "IMAGE FAUX <why>" for a message out of place.

Peer to client, as actions of --actions:
  texte:HEX                 a TextePressePapiers (5) with these UTF-8 bytes
  image:N                   a valid DIB whose header has N bytes (40, 52, 56, 108, 124)
  image-empreinte-fausse    a valid DIB with a wrong digest
  image-abandon             size, one chunk, abort
  image-39                  a size of 39 bytes (the client ends the link)
  attendre-texte:HEX        waits (60 s at most) until the client has sent this text
  lent:SECONDS              from now on reads each image chunk that slowly, with a small
                            receive buffer, so the client is still mid-image when it changes

Run alone with --verifier-bmp, it writes each fixture with a 14-byte file header to a scratch
folder and checks that ImageMagick's identify reads it at its size.
"""

import hashlib
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

CHUNK = 16384


def dib(header_size):
    """A valid packed DIB with a header of header_size bytes, made from the BMP format's own
    layout (BITMAPINFOHEADER and its V2 to V5 extensions)."""
    kinds = {
        40: (33, 17, 24, 0, b""),
        52: (20, -9, 16, 3, struct.pack("<III", 0xF800, 0x07E0, 0x001F)),
        56: (16, 16, 32, 3, struct.pack("<IIII", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)),
        108: (30, 20, 32, 0, bytes(68)),
        124: (17, 13, 8, 0, bytes(84)),
    }
    width, height, bits, compression, extra = kinds[header_size]
    row = (width * bits + 31) // 32 * 4
    pixels = bytes((i * 7 + 3) & 0xFF for i in range(row * abs(height)))
    table = b""
    if bits == 8:
        table = b"".join(struct.pack("<BBBB", i, 255 - i, (i * 3) & 0xFF, 0) for i in range(256))
    if header_size == 108:
        extra = struct.pack("<IIII", 0, 0, 0, 0) + struct.pack("<I", 0x73524742) + bytes(48)  # LCS_sRGB
    if header_size == 124:
        extra = struct.pack("<IIII", 0, 0, 0, 0) + struct.pack("<I", 0x73524742) + bytes(64)
    header = struct.pack("<IiiHHIIiiII", header_size, width, height, 1, bits, compression, len(pixels),
                         2835, 2835, 0, 0) + extra
    assert len(header) == header_size, (header_size, len(header))
    return header + table + pixels, width, abs(height), len(header) + len(table)


def describe(image):
    if len(image) < 16:
        return "?"
    width, height = struct.unpack("<ii", image[4:12])
    bits = struct.unpack("<H", image[14:16])[0]
    return "%dx%dx%d" % (width, height, bits)


class State:
    def __init__(self):
        self.image = None
        self.size = 0
        self.digest = None
        self.texts = []
        self.slow = 0.0
        self.cond = threading.Condition()


def state(session):
    if not hasattr(session, "presse"):
        session.presse = State()
    return session.presse


def recu(session, message):
    """Called for every record the client sends."""
    s = state(session)
    if message[0] == 8:
        text = message[1:]
        session.log("TEXTE %d %s" % (len(text), hashlib.sha256(text).hexdigest()))
        with s.cond:
            s.texts.append(text)
            s.cond.notify_all()
    elif message[0] == 13 and len(message) >= 2:
        kind = message[1]
        if kind == 0 and len(message) == 6:
            s.size = struct.unpack("<I", message[2:6])[0]
            s.image = bytearray()
            s.digest = hashlib.sha256()
            session.log("IMAGE TAILLE %d" % s.size)
        elif kind == 1 and s.image is not None:
            if len(s.image) + len(message) - 2 > s.size:
                session.log("IMAGE FAUX au-dela de la taille")
                s.image = None
                return
            s.image += message[2:]
            s.digest.update(message[2:])
            if s.slow:
                time.sleep(s.slow)
        elif kind == 2 and len(message) == 34 and s.image is not None:
            good = len(s.image) == s.size and s.digest.digest() == message[2:]
            session.log("IMAGE RECUE %d %s %s empreinte=%s" % (len(s.image), describe(s.image),
                                                               hashlib.sha256(s.image).hexdigest(),
                                                               "bonne" if good else "fausse"))
            s.image = None
        elif kind == 3 and len(message) == 2:
            session.log("IMAGE ABANDON")
            s.image = None
        else:
            session.log("IMAGE FAUX %s" % message[:6].hex())


def send_image(session, image, digest=None, abort=False):
    session.send_record(bytes([10, 0]) + struct.pack("<I", len(image)))
    for i in range(0, len(image), CHUNK):
        session.send_record(bytes([10, 1]) + image[i:i + CHUNK])
        if abort:
            session.send_record(bytes([10, 3]))
            return
    session.send_record(bytes([10, 2]) + (digest or hashlib.sha256(image).digest()))


def action(session, action):
    """Runs one peer action; False when it is not a clipboard action."""
    if action.startswith("texte:"):
        session.send_record(b"\x05" + bytes.fromhex(action[6:]))
    elif action.startswith("image:"):
        image = dib(int(action[6:]))[0]
        session.log("IMAGE ENVOYEE %d %s" % (len(image), hashlib.sha256(image).hexdigest()))
        send_image(session, image)
    elif action == "image-empreinte-fausse":
        image = dib(40)[0]
        send_image(session, image, digest=hashlib.sha256(image + b"x").digest())
    elif action == "image-abandon":
        send_image(session, dib(124)[0], abort=True)
    elif action == "image-39":
        session.send_record(bytes([10, 0]) + struct.pack("<I", 39))
    elif action.startswith("lent:"):
        session.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)
        state(session).slow = float(action[5:])
    elif action.startswith("attendre-texte:"):
        wanted = bytes.fromhex(action[15:])
        s = state(session)
        with s.cond:
            if not s.cond.wait_for(lambda: wanted in s.texts, timeout=60):
                session.log("ATTENTE VAINE %s" % action[15:])
    else:
        return False
    return True


def verify_bmp_fixtures():
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for size in (40, 52, 56, 108, 124):
            image, width, height, offset = dib(size)
            path = os.path.join(folder, "dib-%d.bmp" % size)
            with open(path, "wb") as f:
                f.write(b"BM" + struct.pack("<IHHI", 14 + len(image), 0, 0, 14 + offset) + image)
            seen = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True, text=True).stdout
            ok = seen == "%d %d" % (width, height)
            failures += not ok
            print("%d-byte header: %dx%d, identify %r %s" % (size, width, height, seen, "ok" if ok else "FAUX"))
    return failures


if __name__ == "__main__":
    if sys.argv[1:] == ["--verifier-bmp"]:
        sys.exit(1 if verify_bmp_fixtures() else 0)
