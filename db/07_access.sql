-- Who may touch what, as the database enforces it.
--
-- Every logged-in session works under a role of its own user (KVR_n), which
-- holds exactly the privileges the user's rights in ML_SECU give on the
-- objects of ML_PGMTABLE. The request path's database user holds no privilege
-- of its own, only the roles. 90_access.sql keeps the roles up to date.

-- The objects each program's windows and reports use. PROGRAMID '*': every
-- logged-in session; '-': the bookkeeping, below. ACCESS 'R' read, 'W' written (and read), 'L' the lines
-- of a document or master (written also while editing it), 'X' a procedure
-- or function run, or a sequence drawn from.
CREATE TABLE ML_PGMTABLE (
    PROGRAMID VARCHAR(10) NOT NULL,
    OBJNAME VARCHAR(31) NOT NULL,
    ACCESS VARCHAR(1) NOT NULL,
    CONSTRAINT PK_ML_PGMTABLE PRIMARY KEY (PROGRAMID, OBJNAME),
    CONSTRAINT CK_ML_PGMTABLE_ACCESS CHECK (ACCESS IN ('R', 'W', 'L', 'X'))
);

-- Each user's role; DIRTY 'Y' until the role holds what the rights say;
-- BUILT moves on with each rebuild, so that every server attached to the
-- database sees a session's role changed.
CREATE SEQUENCE GEN_KVROLE;
CREATE TABLE ML_USRROLE (
    USERID VARCHAR(10) NOT NULL,
    ROLENAME VARCHAR(31) NOT NULL,
    DIRTY VARCHAR(1) DEFAULT 'Y' NOT NULL,
    BUILT INTEGER DEFAULT 0 NOT NULL,  -- how often the role was rebuilt
    CONSTRAINT PK_ML_USRROLE PRIMARY KEY (USERID),
    CONSTRAINT UQ_ML_USRROLE_ROLE UNIQUE (ROLENAME)
);
CREATE INDEX IX_ML_USRROLE_DIRTY ON ML_USRROLE (DIRTY);

-- The bookkeeping: tables only the database's triggers and procedures write
-- (PROGRAMID '-'). No user writes them, level 99 included.
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'WHH', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'WHM', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'WHL', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'SALEM', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'PRODM', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'ISSUEM', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'KV_REQUEST', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'ML_USRROLE', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'ML_USRPWD', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'KV_ROLEWANT', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'ML_LOCK', 'R');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('-', 'Z_CHECKLIST', 'R');

-- The server's own procedures every session's writes use (90_access.sql).
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('*', 'KV_REQUEST_GET', 'X');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('*', 'KV_REQUEST_PUT', 'X');
INSERT INTO ML_PGMTABLE (PROGRAMID, OBJNAME, ACCESS) VALUES ('*', 'KV_REQUEST_PRUNE', 'X');

-- A role's privileges while it is rebuilt (PRIV: S I U D on a relation, X
-- execute on a procedure or function, G usage of a sequence; ACT '+' wanted,
-- '-' to revoke, 'G' to grant).
CREATE GLOBAL TEMPORARY TABLE KV_ROLEWANT (
    OBJNAME VARCHAR(31) NOT NULL,
    OBJTYPE SMALLINT NOT NULL,
    PRIV VARCHAR(1) NOT NULL,
    ACT VARCHAR(1) NOT NULL
) ON COMMIT DELETE ROWS;

COMMIT;
