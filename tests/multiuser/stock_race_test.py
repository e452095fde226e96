#!/usr/bin/env python3
"""The last units of an item sold at once through two kelvora-server
processes on one database of a Firebird server: twenty workstations, ten on
each server, each save one sale of one unit of an item with ten on hand.
Exactly ten sales are kept, the others get the stock message, and no lot
goes below zero.

Run: python3 stock_race_test.py --server <kelvora-server> --dbtool <kelvora-db>
         --database host/port:path
(KELVORA_DB_USER / KELVORA_DB_PASSWORD name the server's administrator.)
"""
import argparse
import sys
import threading
import unittest
import uuid

import office_test as office  # the workstation client and the two servers

STOCK_MESSAGE = "出货数量不能大于库存数量"
PER_SERVER = 10
ON_HAND = 10
ROUNDS = 3


def setUpModule():
    office.setUpModule()


def save(client, statements):
    """One document saved as the program saves it: every statement bound,
    each expected to change one row, all in one transaction."""
    return client.ask({
        "function": "ExecCacheSQL",
        "requestId": str(uuid.uuid4()),
        "statements": [{"sql": sql, "params": params} for sql, params in statements],
        "expectRows": [1] * len(statements),
    })


def header(table, key, prefix, date):
    return ("insert into %s (KEYNO, PREFIXID, VTXNO, BOOKDATE, STATUS, LASTSTAFF) values (?, ?, ?, ?, 'O', ?)"
            % table, [key, prefix, key, date, "SUPERVISOR"])


def receipt_line(key, item, qty, lot):
    return ("insert into STOCKINL (KEYNO, ISEQ, ITEMNO, VENDORID, QTY, USEQTY, UNITPRICE, WHVNO, SOURCENO, "
            "WHLKEYNO, REMARK, STATUS) values (?, 1, ?, 'V1', ?, 0, 2.5, 'W1', ?, ?, 'in', 'O')",
            [key, item, qty, lot, lot])


def sale_line(key, item, source):
    return ("insert into SALEL (KEYNO, ISEQ, ITEMNO, CUSTID, QTY, UNITPRICE, WHVNO, SOURCENO, REMARK, STATUS) "
            "values (?, 1, ?, 'C1', 1, 9.5, 'W1', ?, 'out', 'O')", [key, item, source])


class StockRace(unittest.TestCase):
    maxDiff = None

    def one_round(self, n):
        item = "RACE%d" % n
        admin = office.Client(office.SERVERS[0][1])
        try:
            # Ten on hand in two lots; the later one saved first, so both are drawn from.
            for key, date in (("RB%d" % n, "2026-02-01"), ("RA%d" % n, "2026-01-01")):
                a = save(admin, [header("STOCKINH", key, "SI", date), receipt_line(key, item, ON_HAND // 2, "L" + key)])
                self.assertEqual(a["status"], 200, a.get("message"))
        finally:
            admin.close()

        # Logged in one after another: the race is the sale, not the login.
        ports = [port for _, port in office.SERVERS for _ in range(PER_SERVER)]
        workstations = [office.Client(port) for port in ports]
        start = threading.Barrier(len(workstations))
        answers = [None] * len(workstations)

        def sell(i, c):
            try:
                key = "S%d_%02d" % (n, i)
                statements = [header("SALEH", key, "SO", "2026-03-01"), sale_line(key, item, "O" + key)]
                start.wait(office.TIMEOUT)
                answers[i] = save(c, statements)
            except Exception as e:
                answers[i] = {"status": -1, "message": repr(e)}
            finally:
                c.close()

        threads = [threading.Thread(target=sell, args=(i, c)) for i, c in enumerate(workstations)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()

        sold = [i for i, a in enumerate(answers) if a["status"] == 200]
        refused = [i for i, a in enumerate(answers) if a["status"] != 200 and STOCK_MESSAGE in a.get("message", "")]
        other = [(ports[i], a.get("message")) for i, a in enumerate(answers) if i not in sold + refused]

        # Everything at once, so that one fault does not hide another.
        c = office.Client(office.SERVERS[1][1])
        try:
            def one(sql):
                return c.sql("MetaSql", sql % item)
            kept = c.sql("MetaSql", "select KEYNO from SALEH where KEYNO starting with 'S%d_' order by KEYNO" % n)
            got = {
                "sold": len(sold),
                "refused with the stock message": len(refused),
                "other answers": other,
                "on hand": one("select QTY from WHH where ITEMNO = '%s'"),
                "lots drawn beyond their quantity": one(
                    "select SOURCENO, INQTY, USEQTY, CHAQTY from WHM where ITEMNO = '%s' "
                    "and (USEQTY > INQTY + 0.0000999 or CHAQTY < -0.0000999)"),
                "lots used and left": one("select sum(USEQTY), sum(CHAQTY) from WHM where ITEMNO = '%s'"),
                "movements": one("select sum(QTY) from WHL where ITEMNO = '%s'"),
                "draws and their sales": one(
                    "select sum(m.QTY), count(distinct m.KEYNO) from SALEM m "
                    "join SALEL l on l.KEYNO = m.KEYNO and l.ISEQ = m.ISEQ where l.ITEMNO = '%s'"),
                # a refused sale left nothing: the kept headers are those answered OK
                "kept headers": [r[0] for r in kept],
            }
        finally:
            c.close()
        first = sum(1 for i in sold if ports[i] == office.SERVERS[0][1])
        print("round %d: %d sold through the first server, %d through the second" % (n, first, len(sold) - first),
              file=sys.stderr)
        self.assertEqual(got, {
            "sold": ON_HAND,
            "refused with the stock message": len(workstations) - ON_HAND,
            "other answers": [],
            "on hand": [[0]],
            "lots drawn beyond their quantity": [],
            "lots used and left": [[ON_HAND, 0]],
            "movements": [[0]],
            "draws and their sales": [[ON_HAND, len(sold)]],
            "kept headers": ["S%d_%02d" % (n, i) for i in sold],
        })

    def test_twenty_sell_the_last_ten_units_at_once_through_two_servers(self):
        for n in range(1, ROUNDS + 1):
            with self.subTest(round=n):
                self.one_round(n)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--server", required=True)
    p.add_argument("--dbtool", required=True)
    p.add_argument("--database", required=True, help="host[/port]:path on a Firebird server")
    office.ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
