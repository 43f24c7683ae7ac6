#!/usr/bin/env python3
"""A recording HTTP(S) server on 127.0.0.1 for the installation programs' tests.

Certificates: a test CA made with the cryptography package (kept in DOSSIER/ca.pem, ca.der)
and a certificate for "localhost" signed by it; the CA is trusted only where a test installs it
(the build's Wine prefix). Each request is recorded as one JSON line (method, path, headers,
body in base64) in the journal; the answer comes from a list given on the command line.
"""
import base64
import datetime
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import time

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID


def _nom(texte):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, texte)])


def certificats(dossier):
    """(ca.der path, server cert path, server key path), made once per folder."""
    os.makedirs(dossier, exist_ok=True)
    ca_pem, ca_der = os.path.join(dossier, "ca.pem"), os.path.join(dossier, "ca.der")
    cert, cle = os.path.join(dossier, "localhost.pem"), os.path.join(dossier, "localhost.key")
    if all(os.path.exists(p) for p in (ca_pem, ca_der, cert, cle)):
        return ca_der, cert, cle
    maintenant = datetime.datetime.now(datetime.timezone.utc)
    cle_ca = ec.generate_private_key(ec.SECP256R1())
    ca = (x509.CertificateBuilder().subject_name(_nom("QUILOR test CA")).issuer_name(_nom("QUILOR test CA"))
          .public_key(cle_ca.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(maintenant - datetime.timedelta(days=1))
          .not_valid_after(maintenant + datetime.timedelta(days=3650))
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), critical=True)
          .add_extension(x509.KeyUsage(digital_signature=True, key_cert_sign=True, crl_sign=True,
                                       content_commitment=False, key_encipherment=False, data_encipherment=False,
                                       key_agreement=False, encipher_only=False, decipher_only=False), critical=True)
          .sign(cle_ca, hashes.SHA256()))
    cle_serveur = ec.generate_private_key(ec.SECP256R1())
    serveur = (x509.CertificateBuilder().subject_name(_nom("localhost")).issuer_name(ca.subject)
               .public_key(cle_serveur.public_key()).serial_number(x509.random_serial_number())
               .not_valid_before(maintenant - datetime.timedelta(days=1))
               .not_valid_after(maintenant + datetime.timedelta(days=825))
               .add_extension(x509.SubjectAlternativeName([x509.DNSName("localhost")]), critical=False)
               .add_extension(x509.ExtendedKeyUsage([x509.oid.ExtendedKeyUsageOID.SERVER_AUTH]), critical=False)
               .sign(cle_ca, hashes.SHA256()))
    open(ca_pem, "wb").write(ca.public_bytes(serialization.Encoding.PEM))
    open(ca_der, "wb").write(ca.public_bytes(serialization.Encoding.DER))
    open(cert, "wb").write(serveur.public_bytes(serialization.Encoding.PEM))
    open(cle, "wb").write(cle_serveur.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                                    serialization.NoEncryption()))
    return ca_der, cert, cle


def certificat_etranger(dossier):
    """A "localhost" certificate signed by a CA nobody trusts."""
    return certificats(os.path.join(dossier, "etranger"))[1:]


class Serveur:
    """Serves the answers in turn (the last repeating): (status, headers dict, body bytes). A body
    given as a list is sent piece by piece, 0.1 s apart; a body shorter than the Content-Length
    it announces is followed by the end of the connection."""

    def __init__(self, reponses, cert=None, cle=None, port=0):
        self.reponses = list(reponses)
        self.requetes = []
        serveur = self

        class Gestion(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

            def _repondre(self):
                n = int(self.headers.get("Content-Length", 0) or 0)
                corps = self.rfile.read(n) if n else b""
                serveur.requetes.append({"methode": self.command, "chemin": self.path,
                                         "entetes": dict(self.headers.items()), "corps": corps})
                statut, entetes, reponse = serveur.reponses[min(len(serveur.requetes), len(serveur.reponses)) - 1]
                self.send_response(statut)
                for k, v in entetes.items():
                    self.send_header(k, v)
                morceaux = reponse if isinstance(reponse, list) else [reponse]
                if "Content-Length" not in entetes and "Transfer-Encoding" not in entetes:
                    self.send_header("Content-Length", str(sum(len(m) for m in morceaux)))
                self.end_headers()
                try:
                    for i, morceau in enumerate(morceaux):
                        if i:
                            time.sleep(0.1)
                        self.wfile.write(morceau)
                        self.wfile.flush()
                except OSError:
                    self.close_connection = True
                    return
                if int(entetes.get("Content-Length", -1)) > sum(len(m) for m in morceaux):
                    self.close_connection = True

            do_GET = do_POST = _repondre

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", port), Gestion)
        if cert:
            contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            contexte.load_cert_chain(cert, cle)
            self.httpd.socket = contexte.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def fermer(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class ServeurMuet:
    """A TLS peer on 127.0.0.1 that misbehaves on every connection, by its mode:
    "silence" reads the request and never answers; "entetes" sends the headers of a 200 answer
    announcing 1000 bytes, then nothing; "ferme" closes each connection as soon as it is taken;
    "goutte" sends the headers of a 20-byte answer, then its body one byte a second. The
    connections are held until fermer()."""

    def __init__(self, mode, cert, cle, port=0):
        self.mode = mode
        self.connexions = 0
        self.contexte = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.contexte.load_cert_chain(cert, cle)
        self.ecoute = socket.socket()
        self.ecoute.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.ecoute.bind(("127.0.0.1", port))
        self.ecoute.listen(8)
        self.port = self.ecoute.getsockname()[1]
        self.tenues = []
        self.fini = threading.Event()
        threading.Thread(target=self._accepter, daemon=True).start()

    def _accepter(self):
        while not self.fini.is_set():
            try:
                s, _ = self.ecoute.accept()
            except OSError:
                return
            self.connexions += 1
            if self.mode == "ferme":
                s.close()
                continue
            threading.Thread(target=self._servir, args=(s,), daemon=True).start()

    def _servir(self, s):
        self.tenues.append(s)
        try:
            t = self.contexte.wrap_socket(s, server_side=True)
            self.tenues.append(t)
            requete = b""
            while b"\r\n\r\n" not in requete:
                morceau = t.recv(65536)
                if not morceau:
                    return
                requete += morceau
            if self.mode == "entetes":
                t.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n")
            elif self.mode == "goutte":
                t.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n")
                for _ in range(20):
                    if self.fini.wait(1):
                        return
                    t.sendall(b"g")
            self.fini.wait()
        except OSError:
            pass

    def fermer(self):
        self.fini.set()
        # A thread blocked in accept() keeps the port bound until shutdown() wakes it.
        try:
            self.ecoute.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.ecoute.close()
        for t in self.tenues:
            try:
                t.close()
            except OSError:
                pass
