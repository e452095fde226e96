#!/usr/bin/env python3
"""The wire protocol as an outside client sees it: a real kelvora-server
process over a fresh database, spoken to through sockets of its own over TLS
(trusting only the installation's certificate, as the program does).

Run: python3 protocol_test.py --server <kelvora-server> --dbtool <kelvora-db>
With --database host/port:path the database is made on a Firebird server, and
--servers N serves it from N server processes (connections take turns).
"""
import argparse
import itertools
import json
import os
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ARGS = None
SERVERS = []  # the running server processes
PORTS = None  # their ports, taken in turn by connect()
SECRET = ""
SESSIONS = {}  # port -> session of a SUPERVISOR login on that server
TIMEOUT = 60.0
MAX_REQUEST = 16 * 1024 * 1024


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def tls_context(cafile):
    """Trusts exactly the installation's certificate; the server is known by
    it, not by a host name."""
    ctx = ssl.create_default_context(ssl.Purpose.SERVER_AUTH, cafile=cafile)
    ctx.check_hostname = False
    ctx.verify_mode = ssl.CERT_REQUIRED
    # The server may hang up without a TLS goodbye: that is an end, not an error.
    ctx.options |= getattr(ssl, "OP_IGNORE_UNEXPECTED_EOF", 0)
    return ctx


def plain_connect():
    s = socket.create_connection(("127.0.0.1", next(PORTS)), timeout=TIMEOUT)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def connect():
    return tls_context(CERT_FILE).wrap_socket(plain_connect())


def send_frame(s, payload):
    s.sendall(struct.pack(">I", len(payload)) + payload)


def send(s, request):
    send_frame(s, json.dumps(request).encode("utf-8"))


def read_exact(s, n):
    """n bytes, or None when the server closed the connection first."""
    data = b""
    while len(data) < n:
        try:
            chunk = s.recv(n - len(data))
        except (ConnectionResetError, ssl.SSLError):
            return None
        if not chunk:
            return None
        data += chunk
    return data


def receive(s):
    head = read_exact(s, 4)
    if head is None:
        return None
    (length,) = struct.unpack(">I", head)
    body = read_exact(s, length)
    if body is None:
        return None
    return json.loads(body.decode("utf-8"))


def ask(s, request):
    send(s, request)
    answer = receive(s)
    if answer is None:
        raise AssertionError("connection closed instead of answering %r" % (request,))
    return answer


def greeted():
    """A connection that presented the secret and is logged in (the first one
    to a server logs in; later ones present the session with their Hello)."""
    s = connect()
    port = s.getpeername()[1]
    hello = {"function": "Hello", "secret": SECRET}
    if port in SESSIONS:
        hello["session"] = SESSIONS[port]
    a = ask(s, hello)
    if a["status"] != 200:
        raise AssertionError("Hello refused: %r" % (a,))
    if port not in SESSIONS:
        a = ask(s, {"function": "Login", "user": "SUPERVISOR", "password": "SUPERVISOR"})
        if a.get("outcome") != "OK":
            raise AssertionError("Login refused: %r" % (a,))
        SESSIONS[port] = a["session"]
    return s


def is_closed(s):
    """True when the server has ended the connection (EOF or reset)."""
    s.settimeout(TIMEOUT)
    try:
        return s.recv(1) == b""
    except (ConnectionResetError, ssl.SSLError):
        return True


def start_server(database, secret_file):
    """Starts a server on a free port; retries when the port got taken."""
    for _ in range(5):
        port = free_port()
        proc = subprocess.Popen(
            [ARGS.server, "-d", database, "-p", str(port), "--secret-file", secret_file],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        line = proc.stdout.readline()
        if "listening" in line:
            SERVERS.append((proc, port))
            return
        proc.kill()
        rest = proc.communicate()[0]
        last = line + rest
    raise RuntimeError("kelvora-server did not start: " + last)


def stop_servers():
    while SERVERS:
        proc, _ = SERVERS.pop()
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        proc.stdout.close()


def setUpModule():
    global SECRET, PORTS
    home = tempfile.mkdtemp(prefix="kvproto-")
    unittest.addModuleCleanup(shutil.rmtree, home, ignore_errors=True)
    database = ARGS.database or os.path.join(home, "data", "8001VANTIRO.DKV")
    secret_file = os.path.join(home, "data", "server.secret")
    env = dict(os.environ)
    env.pop("KELVORA_INITIAL_PASSWORD", None)
    made = subprocess.run([ARGS.dbtool, "-d", database, "--secret-file", secret_file], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if made.returncode != 0:
        raise RuntimeError("kelvora-db failed: " + made.stdout)
    mode = os.stat(secret_file).st_mode & 0o777
    if mode & 0o077:
        raise RuntimeError("the secret is readable by others: %o" % mode)
    with open(secret_file, encoding="ascii") as f:
        SECRET = f.read().strip()
    global CERT_FILE
    CERT_FILE = os.path.join(home, "data", "server.crt")
    for made_file in (CERT_FILE, os.path.join(home, "data", "server.key")):
        mode = os.stat(made_file).st_mode & 0o777
        if mode & 0o077:
            raise RuntimeError("%s is readable by others: %o" % (made_file, mode))
    unittest.addModuleCleanup(stop_servers)
    for _ in range(ARGS.servers):
        start_server(database, secret_file)
    PORTS = itertools.cycle([port for _, port in SERVERS])
    global DATABASE, SECRET_FILE
    DATABASE, SECRET_FILE = database, secret_file


DATABASE = SECRET_FILE = CERT_FILE = None


class Requests(unittest.TestCase):
    def setUp(self):
        self.s = greeted()

    def tearDown(self):
        self.s.close()

    def test_select_returns_the_supervisor(self):
        a = ask(self.s, {"function": "MetaSql", "sql": "select USERID from ML_USR order by USERID"})
        self.assertEqual(a["status"], 200, a["message"])
        self.assertEqual(a["columns"][0]["name"], "USERID")
        self.assertIn(["SUPERVISOR"], a["rows"])
        self.assertFalse(a["more"])

    def test_rpc_square(self):
        for fields in (["SQUARE", "3", "4"], ["square", "3", "4"], ["Square", 3, 4]):
            with self.subTest(fields=fields):
                a = ask(self.s, {"function": "RPC", "fields": fields})
                self.assertEqual(a["status"], 200, a["message"])
                self.assertEqual(a["rows"], [[12]])

    def test_unknown_function_answers_501(self):
        a = ask(self.s, {"function": "NoSuchFunction"})
        self.assertEqual((a["status"], a["error"]), (501, 501))
        self.assertIn("NOSUCHFUNCTION", a["message"])
        self.assertEqual(ask(self.s, {"function": "RPC", "fields": ["SQUARE", "2", "2"]})["rows"], [[4]])

    def test_bad_json_answers_400_and_the_connection_goes_on(self):
        for payload in (b"{not json", b"[1, 2]", b'"text"', b"\xff\xfe", b"{}"):
            with self.subTest(payload=payload):
                send_frame(self.s, payload)
                a = receive(self.s)
                self.assertIsNotNone(a, "connection closed")
                self.assertEqual((a["status"], a["error"]), (400, 400))
                b = ask(self.s, {"function": "MetaSql", "sql": "select 1 from SETUP"})
                self.assertEqual(b["rows"], [[1]])

    def test_failing_statement_answers_the_database_message(self):
        cases = [
            ("MetaSql", "select * from NO_SUCH_TABLE", "NO_SUCH_TABLE"),
            ("ExecSql", "insert into ML_USR (USERID) values ('SUPERVISOR')", "PK_ML_USR"),
            ("ExecSql", "update ML_USR set NO_SUCH_COLUMN = 1", "NO_SUCH_COLUMN"),
        ]
        for function, sql, mentioned in cases:
            with self.subTest(sql=sql):
                a = ask(self.s, {"function": function, "sql": sql})
                self.assertEqual((a["status"], a["error"]), (500, 500))
                self.assertIn(mentioned, a["message"])
                b = ask(self.s, {"function": "MetaSql", "sql": "select count(*) from ML_USR where USERID = 'SUPERVISOR'"})
                self.assertEqual((b["status"], b["rows"]), (200, [[1]]))

    def test_paging_returns_every_row_once(self):
        total = 250
        # Rows made by the select itself: the request path may not create tables.
        select = ("with recursive n (ID) as (select 1 from SETUP union all "
                  "select ID + 1 from n where ID < %d) select ID, cast('row ' || ID as varchar(20)) as TXT "
                  "from n order by ID" % total)
        for packet in (7, total, 1):
            with self.subTest(packetSize=packet):
                a = ask(self.s, {"function": "MetaSql", "packetSize": packet,
                                 "sql": select})
                self.assertEqual(a["status"], 200, a["message"])
                self.assertEqual([c["name"] for c in a["columns"]], ["ID", "TXT"])
                ids = []
                while True:
                    self.assertLessEqual(len(a["rows"]), packet)
                    ids += [r[0] for r in a["rows"]]
                    if not a["more"]:
                        break
                    self.assertEqual(len(a["rows"]), packet)
                    a = ask(self.s, {"function": "NextPacket", "packetSize": packet})
                    self.assertEqual(a["status"], 200, a["message"])
                self.assertEqual(ids, list(range(1, total + 1)))
                # The cursor is gone once the last packet is out.
                self.assertEqual(ask(self.s, {"function": "NextPacket", "packetSize": packet})["status"], 400)


class Refusals(unittest.TestCase):
    def test_without_a_valid_hello_the_answer_is_401_and_the_connection_closes(self):
        cases = [
            ("request before Hello", {"function": "MetaSql", "sql": "select USERID from ML_USR"}),
            ("wrong secret", {"function": "Hello", "secret": "0" * len(SECRET)}),
            ("secret with a different length", {"function": "Hello", "secret": SECRET + "0"}),
            ("no secret", {"function": "Hello"}),
        ]
        for name, request in cases:
            with self.subTest(name):
                with connect() as s:
                    a = ask(s, request)
                    self.assertEqual((a["status"], a["error"]), (401, 401))
                    self.assertEqual(a["rows"], [])
                    self.assertTrue(is_closed(s))

    def test_a_plain_text_client_gets_nothing_and_is_closed(self):
        with plain_connect() as s:
            send(s, {"function": "Hello", "secret": SECRET})
            s.settimeout(TIMEOUT)
            received = b""
            try:
                while True:
                    chunk = s.recv(4096)
                    if not chunk:
                        break
                    received += chunk
            except ConnectionResetError:
                pass
            # At most a TLS alert: never a frame, let alone an answer.
            self.assertNotIn(b"status", received)
            self.assertTrue(received == b"" or received[0] == 0x15, received[:16])

    def test_a_bad_length_closes_only_that_connection(self):
        with greeted() as bystander:
            # The answer must also survive bytes still arriving behind the bad length.
            for length, behind in ((0, 0), (MAX_REQUEST + 1, 0), (0xFFFFFFFF, 0), (MAX_REQUEST + 1, 8 << 20)):
                with self.subTest(length=length, behind=behind):
                    with greeted() as s:
                        try:
                            s.sendall(struct.pack(">I", length) + b" " * behind)
                        except OSError:
                            pass  # the server may hang up before taking it all
                        a = receive(s)
                        self.assertIsNotNone(a, "no answer before the close")
                        self.assertEqual((a["status"], a["error"]), (400, 400))
                        self.assertTrue(is_closed(s))
                    a = ask(bystander, {"function": "RPC", "fields": ["SQUARE", "2", "5"]})
                    self.assertEqual(a["rows"], [[10]])
                    with greeted() as fresh:
                        self.assertEqual(ask(fresh, {"function": "RPC", "fields": ["SQUARE", "1", "1"]})["rows"], [[1]])

    def test_largest_allowed_request_is_read(self):
        with greeted() as s:
            send_frame(s, b" " * MAX_REQUEST)
            a = receive(s)
            self.assertIsNotNone(a, "connection closed")
            self.assertEqual(a["status"], 400)  # read in full, then found empty
            self.assertEqual(ask(s, {"function": "RPC", "fields": ["SQUARE", "2", "3"]})["rows"], [[6]])


class Zshutdown(unittest.TestCase):
    """Runs last: the servers stop on signals and the database opens again."""

    # Half a second or so of work for the database (clients may not send
    # EXECUTE BLOCK).
    BUSY = ("with recursive n (I) as (select 1 from SETUP union all select I + 1 from n where I < 1000) "
            "select count(*) from n a, n b")

    def test_sigterm_lets_running_requests_finish_and_exits_0(self):
        global PORTS
        import signal
        for sig in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal=sig.name):
                busy = [greeted() for _ in SERVERS]
                for s in busy:
                    send(s, {"function": "MetaSql", "sql": self.BUSY})
                time.sleep(0.3)  # the statements are running, not just sent
                for proc, _ in SERVERS:
                    proc.send_signal(sig)
                for s in busy:
                    a = receive(s)
                    self.assertIsNotNone(a, "the running request got no answer")
                    self.assertEqual(a["status"], 200, a.get("message"))
                    s.close()
                while SERVERS:
                    proc, _ = SERVERS.pop()
                    self.assertEqual(proc.wait(timeout=30), 0)
                    self.assertIn("stopped", proc.stdout.read())
                    proc.stdout.close()
                # The database opens clean for the next server.
                SESSIONS.clear()
                start_server(DATABASE, SECRET_FILE)
                PORTS = itertools.cycle([port for _, port in SERVERS])
                with greeted() as s:
                    self.assertEqual(ask(s, {"function": "MetaSql", "sql": "select 1 from SETUP"})["rows"], [[1]])


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--server", required=True)
    p.add_argument("--dbtool", required=True)
    p.add_argument("--database", help="host[/port]:path of a database to make on a Firebird server")
    p.add_argument("--servers", type=int, default=1, help="server processes on the one database")
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
