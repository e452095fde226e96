#!/usr/bin/env python3
"""An office: two kelvora-server processes on one database of a Firebird
server, with several clients at once, as workstations would use them.

Run: python3 office_test.py --server <kelvora-server> --dbtool <kelvora-db>
         --database host/port:path
(KELVORA_DB_USER / KELVORA_DB_PASSWORD name the server's administrator.)
"""
import argparse
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

ARGS = None
SERVERS = []  # (process, port)
SECRET = ""
CERT_FILE = None  # the installation's certificate, the only one trusted
TIMEOUT = 120.0


class Client:
    """One workstation's connection to one application server, logged in."""

    def __init__(self, port):
        # Over TLS, trusting only the installation's certificate (the server
        # is known by it, not by a host name).
        ctx = ssl.create_default_context(ssl.Purpose.SERVER_AUTH, cafile=CERT_FILE)
        ctx.check_hostname = False
        ctx.verify_mode = ssl.CERT_REQUIRED
        self.s = ctx.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT))
        a = self.ask({"function": "Hello", "secret": SECRET})
        if a["status"] != 200:
            raise AssertionError("Hello refused: %r" % (a,))
        a = self.ask({"function": "Login", "user": "SUPERVISOR", "password": "SUPERVISOR"})
        if a["status"] != 200 or a.get("outcome") != "OK":
            raise AssertionError("Login refused: %r" % (a,))

    def ask(self, request):
        body = json.dumps(request).encode("utf-8")
        self.s.sendall(struct.pack(">I", len(body)) + body)
        (length,) = struct.unpack(">I", self._read(4))
        return json.loads(self._read(length).decode("utf-8"))

    def sql(self, function, sql):
        a = self.ask({"function": function, "sql": sql})
        if a["status"] != 200:
            raise AssertionError("%s failed: %s (%s)" % (function, a.get("message"), sql))
        return a.get("rows", [])

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.s.recv(n - len(data))
            if not chunk:
                raise AssertionError("the server closed the connection")
            data += chunk
        return data

    def close(self):
        self.s.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_server(database, secret_file):
    last = ""
    for _ in range(5):
        port = free_port()
        proc = subprocess.Popen(
            [ARGS.server, "-d", database, "-p", str(port), "--secret-file", secret_file],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = proc.stdout.readline()
        if "listening" in line:
            SERVERS.append((proc, port))
            return port
        proc.kill()
        last = line + proc.communicate()[0]
    raise RuntimeError("kelvora-server did not start: " + last)


def stop_servers():
    while SERVERS:
        proc, _ = SERVERS.pop()
        proc.kill()
        proc.wait()
        proc.stdout.close()


def setUpModule():
    global SECRET
    home = tempfile.mkdtemp(prefix="kvoffice-")
    unittest.addModuleCleanup(shutil.rmtree, home, ignore_errors=True)
    secret_file = os.path.join(home, "server.secret")
    env = dict(os.environ)
    env.pop("KELVORA_INITIAL_PASSWORD", None)
    made = subprocess.run([ARGS.dbtool, "-d", ARGS.database, "--secret-file", secret_file], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        raise RuntimeError("kelvora-db failed: " + made.stdout)
    with open(secret_file, encoding="ascii") as f:
        SECRET = f.read().strip()
    global CERT_FILE
    CERT_FILE = os.path.join(home, "server.crt")
    unittest.addModuleCleanup(stop_servers)
    start_server(ARGS.database, secret_file)
    start_server(ARGS.database, secret_file)


class Office(unittest.TestCase):
    def test_a_commit_through_one_server_is_seen_through_the_other(self):
        a, b = Client(SERVERS[0][1]), Client(SERVERS[1][1])
        try:
            # b looks first, so a snapshot kept from one request to the next would show.
            where = " from ML_PARAMETER where KEY1ID = 'OFFICE' and KEY2ID = 'T1'"
            self.assertEqual(b.sql("MetaSql", "select count(*)" + where), [[0]])
            a.sql("ExecSql", "insert into ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) values ('OFFICE', 'T1', 'from A')")
            self.assertEqual(b.sql("MetaSql", "select PVALUE" + where), [["from A"]])
            b.sql("ExecSql", "update ML_PARAMETER set PVALUE = 'from B'" + where[len(" from ML_PARAMETER"):])
            self.assertEqual(a.sql("MetaSql", "select PVALUE" + where), [["from B"]])
        finally:
            a.close()
            b.close()

    def test_numbers_and_keys_drawn_at_once_through_both_servers_are_all_distinct(self):
        clients_per_server, draws = 3, 20
        draws_by = {
            "doc": "select ODOCNO from SP_GETNEWDOCNO('SALE', '12/13/2026', 'SA')",
            "key": "select TKEYNO from GENKEYNO('genno')",
            "item": "select TKEYNO from GENKEYNO('itemno')",
        }
        kinds = sorted(draws_by)
        drawn, errors = [], []
        lock = threading.Lock()
        start = threading.Barrier(clients_per_server * len(SERVERS))

        def workstation(port, seed):
            got = []
            try:
                c = Client(port)
                try:
                    start.wait(TIMEOUT)
                    for i in range(draws):
                        kind = kinds[(i + seed) % len(kinds)]
                        rows = c.sql("MetaSql", draws_by[kind])
                        got.append((kind, rows[0][0] if rows and rows[0] else None))
                finally:
                    c.close()
            except Exception as e:  # reported below, with every other worker's
                with lock:
                    errors.append("%s (port %d)" % (e, port))
            with lock:
                drawn.extend(got)

        threads = [threading.Thread(target=workstation, args=(port, n))
                   for n, (_, port) in enumerate(SERVERS * clients_per_server)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(errors, [])
        self.assertEqual(len(drawn), len(threads) * draws)
        for kind in kinds:
            values = [v for k, v in drawn if k == kind]
            with self.subTest(kind=kind):
                self.assertNotIn(None, values)
                self.assertNotIn("", values)
                self.assertEqual(len(set(values)), len(values), "a %s was handed out twice" % kind)
        # The number sequence counted every document number once.
        c = Client(SERVERS[0][1])
        try:
            docs = sum(1 for k, _ in drawn if k == "doc")
            self.assertEqual(c.sql("MetaSql", "select sum(NUM) from ML_SEQ"), [[docs]])
        finally:
            c.close()


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--server", required=True)
    p.add_argument("--dbtool", required=True)
    p.add_argument("--database", required=True, help="host[/port]:path on a Firebird server")
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
