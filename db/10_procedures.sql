-- Stored procedures the client calls by name.
-- Selectable ones ("select ... from PROC(...)") end with SUSPEND and return
-- exactly one row; SP_HOUSEKEEPING is run with EXECUTE PROCEDURE.
-- Date arguments arrive as 'mm/dd/yyyy' literals; TIMESTAMP parameters take
-- them (and a full date-time) as they are.

SET TERM ^ ;

-- New keys --------------------------------------------------------------------
-- 'genno'  : 15 digits, zero padded (document, line, session keys).
-- 'itemno' : item numbers, at least 8 digits.
-- 'no8'    : vendor/customer/asset/contract numbers, at least 8 digits.
-- Each name has its own generator, so a key is never handed out twice.
-- An unknown name draws from the 'genno' generator rather than failing.
CREATE OR ALTER PROCEDURE GENKEYNO (IKEYNAME VARCHAR(20))
RETURNS (TKEYNO VARCHAR(15))
AS
DECLARE VARIABLE KNAME VARCHAR(20);
DECLARE VARIABLE N BIGINT;
DECLARE VARIABLE W INTEGER;
BEGIN
  KNAME = LOWER(TRIM(COALESCE(IKEYNAME, '')));
  IF (KNAME = 'itemno') THEN
  BEGIN
    N = GEN_ID(GEN_ITEMNO, 1);
    W = 8;
  END
  ELSE IF (KNAME = 'no8') THEN
  BEGIN
    N = GEN_ID(GEN_NO8, 1);
    W = 8;
  END
  ELSE
  BEGIN
    N = GEN_ID(GEN_GENNO, 1);
    W = 15;
  END
  TKEYNO = CAST(N AS VARCHAR(15));
  -- LPAD would cut a longer value, so only pad short ones
  IF (CHAR_LENGTH(TKEYNO) < W) THEN
    TKEYNO = LPAD(TKEYNO, W, '0');
  SUSPEND;
END^

CREATE OR ALTER PROCEDURE GET_SERVERTIMESTAMP
RETURNS (OTIMESTAMP TIMESTAMP)
AS
BEGIN
  OTIMESTAMP = CURRENT_TIMESTAMP;
  SUSPEND;
END^

-- Empty: every connection keeps the port it logged in on.
CREATE OR ALTER PROCEDURE GET_SERVERPORT
RETURNS (SERVERPORT VARCHAR(10))
AS
BEGIN
  SERVERPORT = '';
  SUSPEND;
END^

-- Document numbers --------------------------------------------------------------

-- The date-and-sequence part of a document number for one pattern.
-- OYEARNO/OMONTHNO give the ML_SEQ row the pattern counts in: MONTHNO 0 for
-- patterns that run through the year, YEARNO 0 as well for patterns without
-- a year.  OVALID 'N' for a pattern outside the list.
CREATE OR ALTER PROCEDURE SP_ZDOCNOPART (
  IMETHOD VARCHAR(10),
  IDATE TIMESTAMP,
  INUM INTEGER)
RETURNS (
  OPART VARCHAR(20),
  OYEARNO SMALLINT,
  OMONTHNO SMALLINT,
  OVALID VARCHAR(1))
AS
DECLARE VARIABLE M VARCHAR(10);
DECLARE VARIABLE Y SMALLINT;
DECLARE VARIABLE MO SMALLINT;
DECLARE VARIABLE YY VARCHAR(2);
DECLARE VARIABLE YYYY VARCHAR(4);
DECLARE VARIABLE MM VARCHAR(2);
DECLARE VARIABLE W INTEGER;
DECLARE VARIABLE S VARCHAR(12);
BEGIN
  M = LOWER(TRIM(COALESCE(IMETHOD, '')));
  Y = EXTRACT(YEAR FROM COALESCE(IDATE, CURRENT_TIMESTAMP));
  MO = EXTRACT(MONTH FROM COALESCE(IDATE, CURRENT_TIMESTAMP));
  YYYY = LPAD(CAST(Y AS VARCHAR(4)), 4, '0');
  YY = RIGHT(YYYY, 2);
  MM = LPAD(CAST(MO AS VARCHAR(2)), 2, '0');
  OVALID = 'Y';
  OYEARNO = Y;
  OMONTHNO = 0;

  IF (M IN ('yymm9999', 'yymm999', 'yymm99')) THEN
  BEGIN
    OMONTHNO = MO;
    W = CHAR_LENGTH(M) - 4;
  END
  ELSE IF (M IN ('yy9999', 'yy/9999', 'yy-9999', 'yyyy9999', '9999/yy')) THEN
    W = 4;
  ELSE IF (M IN ('yy99999', 'yy/99999')) THEN
    W = 5;
  ELSE IF (M IN ('99999', '999999')) THEN
  BEGIN
    OYEARNO = 0;
    W = CHAR_LENGTH(M);
  END
  ELSE
  BEGIN
    OVALID = 'N';
    OYEARNO = NULL;
    OMONTHNO = NULL;
    OPART = '';
    SUSPEND;
    EXIT;
  END

  S = CAST(COALESCE(INUM, 0) AS VARCHAR(12));
  IF (CHAR_LENGTH(S) < W) THEN
    S = LPAD(S, W, '0');

  IF (M STARTING WITH 'yymm') THEN OPART = YY || MM || S;
  ELSE IF (M = 'yyyy9999') THEN OPART = YYYY || S;
  ELSE IF (M IN ('yy/9999', 'yy/99999')) THEN OPART = YY || '/' || S;
  ELSE IF (M = 'yy-9999') THEN OPART = YY || '-' || S;
  ELSE IF (M = '9999/yy') THEN OPART = S || '/' || YY;
  ELSE IF (M STARTING WITH 'yy') THEN OPART = YY || S;
  ELSE OPART = S;
  SUSPEND;
END^

-- Next number of a document type:
--   company prefix (SETUP.PREFIX, when USECOPREFIX = 'Y')
--   + document prefix (the one passed, else ML_DOC.PREFIXID; when USEPREFIX = 'Y')
--   + the SEQMETHOD part.
-- The counter lives in ML_SEQ under the type's kind (TYPEID), the document
-- prefix, year and month: a type numbering under several prefixes (PRODIN
-- with PR and IP) counts each prefix on its own, and two types of one kind
-- sharing a prefix share its counter.  A type that does not show its prefix
-- (USEPREFIX <> 'Y') counts under its own PREFIXID whatever is passed, as
-- its numbers could not tell the prefixes apart.
-- The counter is advanced by one UPDATE ... RETURNING, so a concurrent draw
-- waits for the row lock and then fails with an update conflict, which the
-- server retries.  The first draw of a sequence locks one ML_DOC row of the
-- kind (the lowest DOCID, the same for every type of the kind) before
-- inserting, with the unique key on ML_SEQ as the last guard.
-- A pattern outside the list contributes nothing and draws no counter: the
-- number is the prefixes alone.  An unknown document type answers an empty
-- number (the client reports "Sequence No. Error").  SYSTEMGENERATE and
-- CHECKPERIOD are the client's business: a number is drawn whenever this is
-- called.
CREATE OR ALTER PROCEDURE SP_GETNEWDOCNO (
  IDOCID VARCHAR(30),
  IDATE TIMESTAMP,
  IPREFIX VARCHAR(10))
RETURNS (ODOCNO VARCHAR(40))
AS
DECLARE VARIABLE DOCID VARCHAR(15);
DECLARE VARIABLE DOCTYPE VARCHAR(1);
DECLARE VARIABLE DOCPFX VARCHAR(2);
DECLARE VARIABLE METHOD VARCHAR(10);
DECLARE VARIABLE USECO VARCHAR(1);
DECLARE VARIABLE USEPFX VARCHAR(1);
DECLARE VARIABLE INC INTEGER;
DECLARE VARIABLE COPFX VARCHAR(2);
DECLARE VARIABLE PFX VARCHAR(10);
DECLARE VARIABLE SEQPFX VARCHAR(2);
DECLARE VARIABLE SEQY SMALLINT;
DECLARE VARIABLE SEQM SMALLINT;
DECLARE VARIABLE VALID VARCHAR(1);
DECLARE VARIABLE PART VARCHAR(20);
DECLARE VARIABLE NUM INTEGER;
DECLARE VARIABLE NEWKEY VARCHAR(15);
DECLARE VARIABLE DUMMY VARCHAR(15);
DECLARE VARIABLE D TIMESTAMP;
BEGIN
  ODOCNO = '';
  D = COALESCE(IDATE, CURRENT_TIMESTAMP);
  DOCID = NULL;
  SELECT DOCID, COALESCE(TYPEID, ''), COALESCE(TRIM(PREFIXID), ''),
         SEQMETHOD, USECOPREFIX, USEPREFIX, DOCINCREMENT
    FROM ML_DOC
   WHERE DOCID = UPPER(TRIM(:IDOCID))
    INTO DOCID, DOCTYPE, DOCPFX, METHOD, USECO, USEPFX, INC;
  IF (DOCID IS NULL) THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  IF (INC IS NULL OR INC < 1) THEN
    INC = 1;

  PFX = UPPER(TRIM(COALESCE(IPREFIX, '')));
  IF (PFX = '') THEN
    PFX = DOCPFX;
  -- ML_SEQ.PREFIXID holds two characters: a longer prefix would share
  -- its counter with another, so it draws nothing.
  IF (COALESCE(USEPFX, '') = 'Y' AND CHAR_LENGTH(PFX) <= 2) THEN
    SEQPFX = PFX;
  ELSE IF (COALESCE(USEPFX, '') <> 'Y') THEN
    SEQPFX = DOCPFX;
  ELSE
  BEGIN
    SUSPEND;
    EXIT;
  END

  SELECT OYEARNO, OMONTHNO, OVALID FROM SP_ZDOCNOPART(:METHOD, :D, 0)
    INTO SEQY, SEQM, VALID;
  PART = '';
  IF (VALID = 'Y') THEN
  BEGIN
    UPDATE ML_SEQ SET NUM = COALESCE(NUM, 0) + :INC
     WHERE TYPEID = :DOCTYPE AND PREFIXID = :SEQPFX
       AND YEARNO = :SEQY AND MONTHNO = :SEQM
    RETURNING NUM INTO NUM;
    IF (ROW_COUNT = 0) THEN
    BEGIN
      SELECT FIRST 1 DOCID FROM ML_DOC WHERE COALESCE(TYPEID, '') = :DOCTYPE
       ORDER BY DOCID WITH LOCK INTO DUMMY;
      UPDATE ML_SEQ SET NUM = COALESCE(NUM, 0) + :INC
       WHERE TYPEID = :DOCTYPE AND PREFIXID = :SEQPFX
         AND YEARNO = :SEQY AND MONTHNO = :SEQM
      RETURNING NUM INTO NUM;
      IF (ROW_COUNT = 0) THEN
      BEGIN
        NUM = INC;
        SELECT TKEYNO FROM GENKEYNO('genno') INTO NEWKEY;
        INSERT INTO ML_SEQ (KEYNO, TYPEID, PREFIXID, YEARNO, MONTHNO, NUM)
        VALUES (:NEWKEY, :DOCTYPE, :SEQPFX, :SEQY, :SEQM, :NUM);
      END
    END
    SELECT OPART FROM SP_ZDOCNOPART(:METHOD, :D, :NUM) INTO PART;
  END

  COPFX = '';
  IF (COALESCE(USECO, '') = 'Y') THEN
    SELECT FIRST 1 COALESCE(TRIM(PREFIX), '') FROM SETUP ORDER BY SEQNO INTO COPFX;
  IF (COALESCE(USEPFX, '') <> 'Y') THEN
    PFX = '';
  ODOCNO = COALESCE(COPFX, '') || PFX || COALESCE(PART, '');
  SUSPEND;
END^

-- Currency rates -----------------------------------------------------------------
-- The rate in force on a date is the ML_RATE row with the latest REFDATE on
-- or before that day.  The company currency (SETUP.CURRENCYID) is always 1.
-- A foreign currency without such a row, or an empty currency, answers 0:
-- "no rate known", the same value the client uses when no row comes back, so
-- the user sees a zero rate to fill in rather than a silently wrong 1.
CREATE OR ALTER PROCEDURE SP_ZGETCURRATE (
  ICURRENCYID VARCHAR(10),
  IDATE TIMESTAMP)
RETURNS (ORATE DOUBLE PRECISION)
AS
DECLARE VARIABLE CUR VARCHAR(10);
DECLARE VARIABLE BASECUR VARCHAR(3);
DECLARE VARIABLE D DATE;
BEGIN
  CUR = UPPER(TRIM(COALESCE(ICURRENCYID, '')));
  D = CAST(COALESCE(IDATE, CURRENT_TIMESTAMP) AS DATE);
  ORATE = 0;
  IF (CUR <> '') THEN
  BEGIN
    BASECUR = NULL;
    SELECT FIRST 1 UPPER(TRIM(CURRENCYID)) FROM SETUP ORDER BY SEQNO INTO BASECUR;
    IF (CUR = BASECUR) THEN
      ORATE = 1;
    ELSE
    BEGIN
      SELECT FIRST 1 RATE FROM ML_RATE
       WHERE CURRENCYID = :CUR AND REFDATE < DATEADD(1 DAY TO :D)
       ORDER BY REFDATE DESC
        INTO ORATE;
      ORATE = COALESCE(ORATE, 0);
    END
  END
  SUSPEND;
END^

-- Rights ----------------------------------------------------------------------------
-- Whose ML_SECU row decides a user's rights for a program:
--   * an unknown or inactive (STATUS 'X') user has no rights;
--   * a user of level 99 has every right (OSUPER 'Y');
--   * the user's own row for the program, when there is one;
--   * otherwise the row of the equivalent user (EQUALUSERID), followed
--     along a chain of active equivalents (at most 10 steps, so a cycle
--     ends); level 99 of an equivalent user is not passed on.
-- OSECUREBYUSERID is the user whose row applies, empty when none applies.
CREATE OR ALTER PROCEDURE SP_ZUSERRIGHTS (
  IUSERID VARCHAR(30),
  IPROGRAMID VARCHAR(30))
RETURNS (
  OFUNCTIONAUTH VARCHAR(12),
  OSECUREBYUSERID VARCHAR(10),
  OSUPER VARCHAR(1))
AS
DECLARE VARIABLE UID VARCHAR(30);
DECLARE VARIABLE PID VARCHAR(30);
DECLARE VARIABLE CURUSER VARCHAR(30);
DECLARE VARIABLE NEXTUSER VARCHAR(30);
DECLARE VARIABLE LVL SMALLINT;
DECLARE VARIABLE ST VARCHAR(1);
DECLARE VARIABLE FOUND VARCHAR(1);
DECLARE VARIABLE HOPS INTEGER;
BEGIN
  UID = UPPER(TRIM(COALESCE(IUSERID, '')));
  PID = UPPER(TRIM(COALESCE(IPROGRAMID, '')));
  OFUNCTIONAUTH = 'NNNNNNNNNNNN';
  OSECUREBYUSERID = '';
  OSUPER = 'N';

  FOUND = 'N';
  SELECT 'Y', LEVELNO, COALESCE(STATUS, 'O') FROM ML_USR WHERE USERID = :UID
    INTO FOUND, LVL, ST;
  IF (FOUND <> 'Y' OR ST = 'X') THEN
  BEGIN
    SUSPEND;
    EXIT;
  END
  IF (COALESCE(LVL, 0) >= 99) THEN
  BEGIN
    OFUNCTIONAUTH = 'YYYYYYYYYYYY';
    OSUPER = 'Y';
    SUSPEND;
    EXIT;
  END

  CURUSER = UID;
  HOPS = 0;
  WHILE (HOPS <= 10) DO
  BEGIN
    FOUND = 'N';
    SELECT 'Y',
           IIF(UPPER(FUNCTION1) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION2) = 'Y', 'Y', 'N') ||
           IIF(UPPER(FUNCTION3) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION4) = 'Y', 'Y', 'N') ||
           IIF(UPPER(FUNCTION5) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION6) = 'Y', 'Y', 'N') ||
           IIF(UPPER(FUNCTION7) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION8) = 'Y', 'Y', 'N') ||
           IIF(UPPER(FUNCTION9) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION10) = 'Y', 'Y', 'N') ||
           IIF(UPPER(FUNCTION11) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION12) = 'Y', 'Y', 'N')
      FROM ML_SECU WHERE USERID = :CURUSER AND PROGRAMID = :PID
      INTO FOUND, OFUNCTIONAUTH;
    IF (FOUND = 'Y') THEN
    BEGIN
      IF (CURUSER <> UID) THEN
        OSECUREBYUSERID = CURUSER;
      LEAVE;
    END

    -- move on to the equivalent user, who must exist and be active
    NEXTUSER = NULL;
    SELECT UPPER(TRIM(EQUALUSERID)) FROM ML_USR WHERE USERID = :CURUSER INTO NEXTUSER;
    IF (COALESCE(NEXTUSER, '') = '' OR NEXTUSER = CURUSER) THEN
      LEAVE;
    ST = NULL;
    SELECT COALESCE(STATUS, 'O') FROM ML_USR WHERE USERID = :NEXTUSER INTO ST;
    IF (ST IS NULL OR ST = 'X') THEN
      LEAVE;
    CURUSER = NEXTUSER;
    HOPS = HOPS + 1;
  END
  SUSPEND;
END^

-- Rights of a user for a program: twelve 'Y'/'N' and the twelve captions of
-- ML_PGM joined by ','.  IFLAG and the second program ID are passed by the
-- client ("N", same program) and are not needed here.
CREATE OR ALTER PROCEDURE SP_ZGETUSERSECUREDFUNCTION (
  IUSERID VARCHAR(30),
  IFLAG VARCHAR(10),
  IPROGRAMID VARCHAR(30),
  IPROGRAMID2 VARCHAR(30))
RETURNS (
  OFUNCTIONAUTH VARCHAR(12),
  OFUNCTIONLIST VARCHAR(200))
AS
BEGIN
  SELECT OFUNCTIONAUTH FROM SP_ZUSERRIGHTS(:IUSERID, :IPROGRAMID) INTO OFUNCTIONAUTH;
  OFUNCTIONLIST = '';
  SELECT TRIM(COALESCE(FUNCTION1, '')) || ',' || TRIM(COALESCE(FUNCTION2, '')) || ',' ||
         TRIM(COALESCE(FUNCTION3, '')) || ',' || TRIM(COALESCE(FUNCTION4, '')) || ',' ||
         TRIM(COALESCE(FUNCTION5, '')) || ',' || TRIM(COALESCE(FUNCTION6, '')) || ',' ||
         TRIM(COALESCE(FUNCTION7, '')) || ',' || TRIM(COALESCE(FUNCTION8, '')) || ',' ||
         TRIM(COALESCE(FUNCTION9, '')) || ',' || TRIM(COALESCE(FUNCTION10, '')) || ',' ||
         TRIM(COALESCE(FUNCTION11, '')) || ',' || TRIM(COALESCE(FUNCTION12, ''))
    FROM ML_PGM WHERE PROGRAMID = UPPER(TRIM(:IPROGRAMID))
    INTO OFUNCTIONLIST;
  SUSPEND;
END^

-- Programs a user may see in the menu: '*' for level 99, otherwise the
-- comma-separated IDs of the programs where the applicable rights hold at
-- least one 'Y'; empty for an unknown or inactive user.
CREATE OR ALTER PROCEDURE SP_ZGETUSERDISPLAYPGMID (IUSERID VARCHAR(30))
RETURNS (OUSERSECUREDPGMID VARCHAR(8000))
AS
DECLARE VARIABLE PID VARCHAR(10);
DECLARE VARIABLE AUTH VARCHAR(12);
DECLARE VARIABLE SUPER VARCHAR(1);
BEGIN
  OUSERSECUREDPGMID = '';
  SELECT OSUPER FROM SP_ZUSERRIGHTS(:IUSERID, '') INTO SUPER;
  IF (SUPER = 'Y') THEN
  BEGIN
    OUSERSECUREDPGMID = '*';
    SUSPEND;
    EXIT;
  END
  FOR SELECT DISTINCT PROGRAMID FROM ML_SECU ORDER BY PROGRAMID INTO PID
  DO
  BEGIN
    SELECT OFUNCTIONAUTH FROM SP_ZUSERRIGHTS(:IUSERID, :PID) INTO AUTH;
    IF (POSITION('Y' IN AUTH) > 0) THEN
    BEGIN
      IF (OUSERSECUREDPGMID <> '') THEN
        OUSERSECUREDPGMID = OUSERSECUREDPGMID || ',';
      OUSERSECUREDPGMID = OUSERSECUREDPGMID || TRIM(PID);
    END
  END
  SUSPEND;
END^

-- User List report: one row per user in the range and program the user holds
-- rights for (every program for level 99); a user without any program gets
-- one row with an empty program so that he is still listed.
CREATE OR ALTER PROCEDURE SP_ZUSRMAS1 (
  IFROMUSERID VARCHAR(10),
  ITOUSERID VARCHAR(10))
RETURNS (
  OUSERID VARCHAR(10),
  ONAME VARCHAR(20),
  OSECTION VARCHAR(20),
  OLEVELNO SMALLINT,
  OUSERTYPENO VARCHAR(1),
  OEQUALUSERID VARCHAR(10),
  OSTATUS VARCHAR(1),
  OPROGRAMID VARCHAR(10),
  OPGMDESCRIPTION VARCHAR(120),
  OSECUREBYUSERID VARCHAR(10),
  OFUNCTIONAUTH VARCHAR(12),
  OFUNCTIONLIST VARCHAR(200))
AS
DECLARE VARIABLE ANY_ROW VARCHAR(1);
DECLARE VARIABLE SUPER VARCHAR(1);
DECLARE VARIABLE PDESC VARCHAR(60);
DECLARE VARIABLE PDESC_C VARCHAR(120);
BEGIN
  FOR SELECT USERID, NAME, SECTION, LEVELNO, USERTYPENO, EQUALUSERID, STATUS
        FROM ML_USR
       WHERE USERID >= COALESCE(:IFROMUSERID, '') AND USERID <= COALESCE(:ITOUSERID, '')
       ORDER BY USERID
        INTO OUSERID, ONAME, OSECTION, OLEVELNO, OUSERTYPENO, OEQUALUSERID, OSTATUS
  DO
  BEGIN
    ANY_ROW = 'N';
    FOR SELECT PROGRAMID, DESCRIPTION, DESCRIPTION_C FROM ML_PGM ORDER BY PROGRAMID
         INTO OPROGRAMID, PDESC, PDESC_C
    DO
    BEGIN
      SELECT OFUNCTIONAUTH, OSECUREBYUSERID, OSUPER
        FROM SP_ZUSERRIGHTS(:OUSERID, :OPROGRAMID)
        INTO OFUNCTIONAUTH, OSECUREBYUSERID, SUPER;
      -- rows of inactive users are listed too: the report filters on status
      IF (SUPER = 'Y' OR OSECUREBYUSERID <> ''
          OR EXISTS (SELECT 1 FROM ML_SECU WHERE USERID = :OUSERID AND PROGRAMID = :OPROGRAMID)) THEN
      BEGIN
        IF (OSTATUS = 'X') THEN
          SELECT IIF(UPPER(FUNCTION1) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION2) = 'Y', 'Y', 'N') ||
                 IIF(UPPER(FUNCTION3) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION4) = 'Y', 'Y', 'N') ||
                 IIF(UPPER(FUNCTION5) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION6) = 'Y', 'Y', 'N') ||
                 IIF(UPPER(FUNCTION7) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION8) = 'Y', 'Y', 'N') ||
                 IIF(UPPER(FUNCTION9) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION10) = 'Y', 'Y', 'N') ||
                 IIF(UPPER(FUNCTION11) = 'Y', 'Y', 'N') || IIF(UPPER(FUNCTION12) = 'Y', 'Y', 'N')
            FROM ML_SECU WHERE USERID = :OUSERID AND PROGRAMID = :OPROGRAMID
            INTO OFUNCTIONAUTH;
        SELECT OFUNCTIONLIST FROM SP_ZGETUSERSECUREDFUNCTION(:OUSERID, 'N', :OPROGRAMID, :OPROGRAMID)
          INTO OFUNCTIONLIST;
        OPGMDESCRIPTION = COALESCE(NULLIF(PDESC_C, ''), PDESC, '');
        ANY_ROW = 'Y';
        SUSPEND;
      END
    END
    IF (ANY_ROW = 'N') THEN
    BEGIN
      OPROGRAMID = '';
      OPGMDESCRIPTION = '';
      OSECUREBYUSERID = '';
      OFUNCTIONAUTH = '';
      OFUNCTIONLIST = '';
      SUSPEND;
    END
  END
END^

-- Menu ------------------------------------------------------------------------------
-- Rows of ML_MENUOPTION in menu-id order, titles in the session language
-- ('E' English, anything else Chinese, each falling back to the other).
-- menutitle: the row's own title, for a program row else the program's
-- description; description: the program's description (the menu item shows
-- description + ' - ' + programid).  Empty strings, not NULLs, for a missing
-- parent or program.  Entries with ISSHOWONMENU 'N' are left out.
CREATE OR ALTER PROCEDURE SP_GETMENUITEM (ILANGUAGE VARCHAR(10))
RETURNS (
  MENUID VARCHAR(20),
  MENUTITLE VARCHAR(120),
  PROGRAMID VARCHAR(10),
  PARENTMENUID VARCHAR(20),
  DESCRIPTION VARCHAR(120))
AS
DECLARE VARIABLE LANG VARCHAR(10);
DECLARE VARIABLE T_E VARCHAR(60);
DECLARE VARIABLE T_C VARCHAR(120);
DECLARE VARIABLE D_E VARCHAR(60);
DECLARE VARIABLE D_C VARCHAR(120);
DECLARE VARIABLE T VARCHAR(120);
DECLARE VARIABLE D VARCHAR(120);
BEGIN
  LANG = UPPER(TRIM(COALESCE(ILANGUAGE, 'C')));
  FOR SELECT M.MENUID, M.PARENTMENUID, TRIM(M.PROGRAMID),
             NULLIF(TRIM(M.MENUTITLE), ''), NULLIF(TRIM(M.MENUTITLE_C), ''),
             NULLIF(TRIM(P.DESCRIPTION), ''), NULLIF(TRIM(P.DESCRIPTION_C), '')
        FROM ML_MENUOPTION M
        LEFT JOIN ML_PGM P ON P.PROGRAMID = M.PROGRAMID
       WHERE COALESCE(M.ISSHOWONMENU, 'Y') <> 'N'
       ORDER BY M.MENUID
        INTO MENUID, PARENTMENUID, PROGRAMID, T_E, T_C, D_E, D_C
  DO
  BEGIN
    IF (LANG = 'E') THEN
    BEGIN
      T = COALESCE(T_E, T_C);
      D = COALESCE(D_E, D_C);
    END
    ELSE
    BEGIN
      T = COALESCE(T_C, T_E);
      D = COALESCE(D_C, D_E);
    END
    PROGRAMID = COALESCE(PROGRAMID, '');
    PARENTMENUID = COALESCE(TRIM(PARENTMENUID), '');
    IF (PROGRAMID = '-') THEN
    BEGIN
      MENUTITLE = '-';
      DESCRIPTION = '';
    END
    ELSE IF (PROGRAMID = '') THEN
    BEGIN
      MENUTITLE = COALESCE(T, MENUID);
      DESCRIPTION = MENUTITLE;
    END
    ELSE
    BEGIN
      MENUTITLE = COALESCE(T, D, PROGRAMID);
      DESCRIPTION = COALESCE(D, T, PROGRAMID);
    END
    SUSPEND;
  END
END^

-- Remarks ----------------------------------------------------------------------------
-- Copy of a record's remark (ML_REMARK2) under a new key; empty when the
-- remark does not exist.
CREATE OR ALTER PROCEDURE SP_ZCOPYREMARK (
  IUSERID VARCHAR(10),
  IREMARKID VARCHAR(30))
RETURNS (ONEWREMARKID VARCHAR(15))
AS
DECLARE VARIABLE RID VARCHAR(30);
BEGIN
  ONEWREMARKID = '';
  RID = TRIM(COALESCE(IREMARKID, ''));
  IF (RID <> '' AND EXISTS (SELECT 1 FROM ML_REMARK2 WHERE REMARKID = :RID)) THEN
  BEGIN
    SELECT TKEYNO FROM GENKEYNO('genno') INTO ONEWREMARKID;
    INSERT INTO ML_REMARK2 (REMARKID, DESCRIPTION, CONTENTWIDTH, REMARKCONTENT,
                            LINELIMIT, REMARKFONTNAME, REMARKFONTSIZE,
                            FIRSTUPDATE, FIRSTSTAFF, LASTUPDATE, LASTSTAFF)
    SELECT :ONEWREMARKID, DESCRIPTION, CONTENTWIDTH, REMARKCONTENT,
           LINELIMIT, REMARKFONTNAME, REMARKFONTSIZE,
           CURRENT_TIMESTAMP, :IUSERID, CURRENT_TIMESTAMP, :IUSERID
      FROM ML_REMARK2 WHERE REMARKID = :RID;
  END
  SUSPEND;
END^

-- In-use test ------------------------------------------------------------------------
-- Number of rows of a table whose column equals the value.  Table and column
-- are identifiers, so they are checked against the catalogue and quoted
-- before going into the statement; the value is only ever a parameter.
-- An unknown table/column, or a value the column cannot hold (wrong type,
-- too long), counts as not in use (0).
CREATE OR ALTER PROCEDURE SP_ITEMISUSEING (
  ITABLE VARCHAR(63),
  ICOLUMN VARCHAR(63),
  IVALUE VARCHAR(254))
RETURNS (ORESULT INTEGER)
AS
DECLARE VARIABLE TNAME VARCHAR(63);
DECLARE VARIABLE CNAME VARCHAR(63);
BEGIN
  ORESULT = 0;
  TNAME = UPPER(TRIM(COALESCE(ITABLE, '')));
  CNAME = UPPER(TRIM(COALESCE(ICOLUMN, '')));
  IF (EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
               WHERE RDB$RELATION_NAME = :TNAME AND RDB$FIELD_NAME = :CNAME)) THEN
  BEGIN
    EXECUTE STATEMENT ('SELECT COUNT(*) FROM "' || REPLACE(TNAME, '"', '""') ||
                       '" WHERE "' || REPLACE(CNAME, '"', '""') || '" = ?') (IVALUE)
      INTO ORESULT;
    -- the value does not convert to the column's type, or is longer than it
    WHEN GDSCODE CONVERT_ERROR, GDSCODE ARITH_EXCEPT DO
      ORESULT = 0;
  END
  SUSPEND;
END^

-- Housekeeping -----------------------------------------------------------------------
-- Empties the work tables: data-check findings and any stray locks (nothing
-- in the system holds an ML_LOCK row).  The argument is not used.
CREATE OR ALTER PROCEDURE SP_HOUSEKEEPING (IPARAM VARCHAR(20))
AS
BEGIN
  DELETE FROM Z_CHECKLIST;
  DELETE FROM ML_LOCK;
END^

-- Passwords and logins -----------------------------------------------------------------
-- Used only by the server's login service, on the database owner's connection:
-- the request path's user may not run them (91_grants.sql), and they alone
-- have rights on ML_USRPWD. User IDs arrive as typed, hence the wide parameter.

-- Hashes live in ML_USRPWD; a value written here is dropped.
CREATE OR ALTER TRIGGER ML_USR_NOPASSWORD FOR ML_USR
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  NEW.USERPASSWORD = NULL;
END^

-- The user's login state with the stored hash (null when none is set), and the
-- failed-login limit. No row for an unknown user.
CREATE OR ALTER PROCEDURE SP_ZLOGIN_STATE (IUSERID VARCHAR(63))
RETURNS (
  OPWHASH VARCHAR(128),
  OFAILLOGINCOUNT SMALLINT,
  OMAXTRY SMALLINT,
  OSTATUS VARCHAR(1))
AS
BEGIN
  FOR SELECT U.FAILLOGINCOUNT, U.STATUS, P.PWHASH
        FROM ML_USR U LEFT JOIN ML_USRPWD P ON P.USERID = U.USERID
       WHERE U.USERID = :IUSERID
        INTO OFAILLOGINCOUNT, OSTATUS, OPWHASH
  DO
  BEGIN
    OMAXTRY = (SELECT FIRST 1 USERLOGINMAXTRY FROM SETUP);
    SUSPEND;
  END
END^

-- A wrong password, at login or when changing it.
CREATE OR ALTER PROCEDURE SP_ZLOGIN_FAILED (IUSERID VARCHAR(63), ITIME TIMESTAMP)
AS
BEGIN
  UPDATE ML_USR SET LASTLOGINTIME = :ITIME, LASTLOGINSTATUS = 'Fail',
                    FAILLOGINCOUNT = FAILLOGINCOUNT + 1
   WHERE USERID = :IUSERID;
END^

CREATE OR ALTER PROCEDURE SP_ZLOGIN_SUCCEEDED (IUSERID VARCHAR(63))
AS
BEGIN
  UPDATE ML_USR SET SUCCESSLOGINCOUNT = SUCCESSLOGINCOUNT + 1 WHERE USERID = :IUSERID;
END^

-- Stores a user's new password hash (the user must exist).
CREATE OR ALTER PROCEDURE SP_ZSETPASSWORD (IUSERID VARCHAR(63), IPWHASH VARCHAR(128))
AS
BEGIN
  UPDATE OR INSERT INTO ML_USRPWD (USERID, PWHASH) VALUES (:IUSERID, :IPWHASH) MATCHING (USERID);
END^

SET TERM ; ^

GRANT SELECT ON ML_USRPWD TO PROCEDURE SP_ZLOGIN_STATE;
GRANT SELECT, INSERT, UPDATE ON ML_USRPWD TO PROCEDURE SP_ZSETPASSWORD;

COMMIT;
