-- Support log, monthly data check and their programs.

SET TERM ^ ;

-- The monthly data check. Replaces the session's earlier findings in
-- Z_CHECKLIST (STAFF = the session ID) and returns how many it found.
-- Each finding is one row: TABLENAME and KEYNO name the record, DESCRIPTION
-- says what is wrong and, with IUPDATE = 'Y', what was repaired.
--
-- Within the chosen days (IFIRSTDAY to ILASTDAY, whole days):
--  1. Vouchers (not cancelled) whose header totals differ from the sums of
--     their lines by more than 0.009. Under 'Y', when the lines balance, the
--     header totals are set from the lines.
--  2. Vouchers (not cancelled) whose header totals do not balance while
--     agreeing with their lines. Not repaired: the lines themselves are wrong.
--  3. Vouchers, stock receipts and sales (not cancelled) dated on a day no
--     period knows (no ML_PERIOD row for the month, or its status string holds
--     neither 'O' nor 'C' for the day): such a document can never be checked
--     against open days. Not repaired.
-- Over all data:
--  4. Voucher lines whose header is missing. Not repaired (nothing tells
--     whether the header or the lines are the mistake).
--  5. Items whose on-hand quantity (WHH) differs from what their lots (WHM)
--     still hold, and lots whose available quantity is not received minus
--     used (tolerance 0.0000999). Not repaired.
--  6. Support logs naming a document remark (REMARKID, REMARKID2) that does
--     not exist. Under 'Y' the dead reference is cleared.
--  7. Users whose equivalent user (EQUALUSERID) is not an active user. Not
--     repaired: clearing it would change the user's rights.
CREATE OR ALTER PROCEDURE SP_CHECKLIST (
  ISESSIONID VARCHAR(15),
  IFIRSTDAY TIMESTAMP,
  ILASTDAY TIMESTAMP,
  IUPDATE VARCHAR(1))
RETURNS (OCOUNTER INTEGER)
AS
DECLARE VARIABLE FROMDAY TIMESTAMP;
DECLARE VARIABLE UPTODAY TIMESTAMP;
DECLARE VARIABLE FIX BOOLEAN;
DECLARE VARIABLE TNAME VARCHAR(31);
DECLARE VARIABLE KNO VARCHAR(30);
DECLARE VARIABLE VNO VARCHAR(15);
DECLARE VARIABLE DESCR VARCHAR(200);
DECLARE VARIABLE DDAY TIMESTAMP;
DECLARE VARIABLE HDR DOUBLE PRECISION;
DECLARE VARIABLE HCR DOUBLE PRECISION;
DECLARE VARIABLE LDR DOUBLE PRECISION;
DECLARE VARIABLE LCR DOUBLE PRECISION;
DECLARE VARIABLE Q1 DOUBLE PRECISION;
DECLARE VARIABLE Q2 DOUBLE PRECISION;
DECLARE VARIABLE Q3 DOUBLE PRECISION;
DECLARE VARIABLE N INTEGER;
DECLARE VARIABLE R1 VARCHAR(15);
DECLARE VARIABLE R2 VARCHAR(15);
DECLARE VARIABLE BAD1 BOOLEAN;
DECLARE VARIABLE BAD2 BOOLEAN;
BEGIN
  OCOUNTER = 0;
  DELETE FROM Z_CHECKLIST WHERE STAFF = :ISESSIONID;
  FIX = (UPPER(COALESCE(IUPDATE, 'N')) = 'Y');
  FROMDAY = CAST(CAST(IFIRSTDAY AS DATE) AS TIMESTAMP);
  UPTODAY = DATEADD(1 DAY TO CAST(CAST(ILASTDAY AS DATE) AS TIMESTAMP));

  -- 1 and 2: voucher totals
  FOR SELECT H.KEYNO, H.VOUCHERNO, COALESCE(H.TOTALBASEDR, 0), COALESCE(H.TOTALBASECR, 0),
             COALESCE((SELECT SUM(L.BASEAMOUNT) FROM VOUCHERL L
                        WHERE L.KEYNO = H.KEYNO AND L.BALANCESIDE = 'D'), 0),
             COALESCE((SELECT SUM(L.BASEAMOUNT) FROM VOUCHERL L
                        WHERE L.KEYNO = H.KEYNO AND L.BALANCESIDE = 'C'), 0)
        FROM VOUCHERH H
       WHERE H.BOOKDATE >= :FROMDAY AND H.BOOKDATE < :UPTODAY AND COALESCE(H.STATUS, 'O') <> 'X'
       ORDER BY H.VOUCHERNO
        INTO KNO, VNO, HDR, HCR, LDR, LCR
  DO
  BEGIN
    DESCR = NULL;
    IF (ABS(HDR - LDR) > 0.009 OR ABS(HCR - LCR) > 0.009) THEN
    BEGIN
      DESCR = 'Voucher ' || VNO || ': totals Dr ' || CAST(HDR AS NUMERIC(18, 2)) || ' Cr '
              || CAST(HCR AS NUMERIC(18, 2)) || ' differ from its lines Dr '
              || CAST(LDR AS NUMERIC(18, 2)) || ' Cr ' || CAST(LCR AS NUMERIC(18, 2));
      IF (FIX AND ABS(LDR - LCR) <= 0.009) THEN
      BEGIN
        UPDATE VOUCHERH SET TOTALBASEDR = :LDR, TOTALBASECR = :LCR
         WHERE KEYNO = :KNO AND VOUCHERNO = :VNO;
        DESCR = DESCR || '; repaired: totals set from the lines';
      END
    END
    ELSE IF (ABS(HDR - HCR) > 0.009) THEN
      DESCR = 'Voucher ' || VNO || ' is not balanced: Dr ' || CAST(HDR AS NUMERIC(18, 2))
              || ' Cr ' || CAST(HCR AS NUMERIC(18, 2));
    IF (DESCR IS NOT NULL) THEN
    BEGIN
      OCOUNTER = OCOUNTER + 1;
      INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
        VALUES (:ISESSIONID, :OCOUNTER, 'VOUCHERH', :VNO, :DESCR, CURRENT_TIMESTAMP);
    END
  END

  -- 3: documents dated on a day no period knows
  FOR SELECT D.TNAME, D.KNO, D.DDAY
        FROM (SELECT 'VOUCHERH' TNAME, VOUCHERNO KNO, BOOKDATE DDAY, 'A' KIND FROM VOUCHERH
               WHERE BOOKDATE >= :FROMDAY AND BOOKDATE < :UPTODAY AND COALESCE(STATUS, 'O') <> 'X'
              UNION ALL
              SELECT 'STOCKINH', VTXNO, BOOKDATE, 'T' FROM STOCKINH
               WHERE BOOKDATE >= :FROMDAY AND BOOKDATE < :UPTODAY AND COALESCE(STATUS, 'O') <> 'X'
              UNION ALL
              SELECT 'SALEH', VTXNO, BOOKDATE, 'T' FROM SALEH
               WHERE BOOKDATE >= :FROMDAY AND BOOKDATE < :UPTODAY AND COALESCE(STATUS, 'O') <> 'X') D
       WHERE NOT EXISTS (
               SELECT 1 FROM ML_PERIOD P
                WHERE P.TRANYEAR = EXTRACT(YEAR FROM D.DDAY) || LPAD(EXTRACT(MONTH FROM D.DDAY), 2, '0')
                  AND SUBSTRING(IIF(D.KIND = 'A', P.ACCOUNTMONTHSTATUS, P.TRADINGMONTHSTATUS)
                                FROM EXTRACT(DAY FROM D.DDAY) FOR 1) IN ('O', 'C'))
       ORDER BY D.TNAME, D.KNO
        INTO TNAME, KNO, DDAY
  DO
  BEGIN
    OCOUNTER = OCOUNTER + 1;
    INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
      VALUES (:ISESSIONID, :OCOUNTER, :TNAME, :KNO,
              'Document ' || :KNO || ' dated ' || CAST(:DDAY AS DATE) || ' falls on no period day',
              CURRENT_TIMESTAMP);
  END

  -- 4: voucher lines without their header
  FOR SELECT L.KEYNO, COUNT(*) FROM VOUCHERL L
       WHERE NOT EXISTS (SELECT 1 FROM VOUCHERH H WHERE H.KEYNO = L.KEYNO)
       GROUP BY L.KEYNO
        INTO KNO, N
  DO
  BEGIN
    OCOUNTER = OCOUNTER + 1;
    INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
      VALUES (:ISESSIONID, :OCOUNTER, 'VOUCHERL', :KNO,
              :N || ' voucher line(s) without a voucher header', CURRENT_TIMESTAMP);
  END

  -- 5: stock on hand against the lots
  FOR SELECT I.ITEMNO,
             COALESCE((SELECT H.QTY FROM WHH H WHERE H.ITEMNO = I.ITEMNO), 0),
             COALESCE((SELECT SUM(M.CHAQTY) FROM WHM M WHERE M.ITEMNO = I.ITEMNO), 0)
        FROM (SELECT ITEMNO FROM WHH UNION SELECT ITEMNO FROM WHM) I
       ORDER BY I.ITEMNO
        INTO KNO, Q1, Q2
  DO
    IF (ABS(Q1 - Q2) > 0.0000999) THEN
    BEGIN
      OCOUNTER = OCOUNTER + 1;
      INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
        VALUES (:ISESSIONID, :OCOUNTER, 'WHH', :KNO,
                'Item ' || COALESCE(:KNO, '') || ': on hand ' || CAST(:Q1 AS NUMERIC(18, 4))
                || ' but its lots hold ' || CAST(:Q2 AS NUMERIC(18, 4)), CURRENT_TIMESTAMP);
    END
  FOR SELECT SOURCENO, COALESCE(INQTY, 0), COALESCE(USEQTY, 0), COALESCE(CHAQTY, 0) FROM WHM
       ORDER BY SOURCENO
        INTO KNO, Q1, Q2, Q3
  DO
    IF (ABS(Q1 - Q2 - Q3) > 0.0000999) THEN
    BEGIN
      OCOUNTER = OCOUNTER + 1;
      INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
        VALUES (:ISESSIONID, :OCOUNTER, 'WHM', :KNO,
                'Lot ' || :KNO || ': received ' || CAST(:Q1 AS NUMERIC(18, 4)) || ' used '
                || CAST(:Q2 AS NUMERIC(18, 4)) || ' but available ' || CAST(:Q3 AS NUMERIC(18, 4)),
                CURRENT_TIMESTAMP);
    END

  -- 6: support logs naming missing remarks
  FOR SELECT S.KEYNO, S.REMARKID, S.REMARKID2 FROM ML_SYSLOG S ORDER BY S.KEYNO
        INTO KNO, R1, R2
  DO
  BEGIN
    BAD1 = (COALESCE(R1, '') <> '' AND NOT EXISTS (SELECT 1 FROM ML_REMARK2 WHERE REMARKID = :R1));
    BAD2 = (COALESCE(R2, '') <> '' AND NOT EXISTS (SELECT 1 FROM ML_REMARK2 WHERE REMARKID = :R2));
    IF (BAD1 OR BAD2) THEN
    BEGIN
      DESCR = 'Support log ' || KNO || ' names a missing remark:'
              || IIF(BAD1, ' REMARKID ' || R1, '') || IIF(BAD2, ' REMARKID2 ' || R2, '');
      IF (FIX) THEN
      BEGIN
        UPDATE ML_SYSLOG SET REMARKID = IIF(:BAD1, NULL, REMARKID), REMARKID2 = IIF(:BAD2, NULL, REMARKID2)
         WHERE KEYNO = :KNO;
        DESCR = DESCR || '; repaired: reference cleared';
      END
      OCOUNTER = OCOUNTER + 1;
      INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
        VALUES (:ISESSIONID, :OCOUNTER, 'ML_SYSLOG', :KNO, :DESCR, CURRENT_TIMESTAMP);
    END
  END

  -- 7: equivalent users that are not active users
  FOR SELECT U.USERID, U.EQUALUSERID FROM ML_USR U
       WHERE COALESCE(U.EQUALUSERID, '') <> ''
         AND NOT EXISTS (SELECT 1 FROM ML_USR E WHERE E.USERID = U.EQUALUSERID AND E.STATUS = 'O')
       ORDER BY U.USERID
        INTO KNO, VNO
  DO
  BEGIN
    OCOUNTER = OCOUNTER + 1;
    INSERT INTO Z_CHECKLIST (STAFF, SEQNO, TABLENAME, KEYNO, DESCRIPTION, CHECKTIME)
      VALUES (:ISESSIONID, :OCOUNTER, 'ML_USR', :KNO,
              'User ' || :KNO || ': equivalent user ' || :VNO || ' is not an active user', CURRENT_TIMESTAMP);
  END

  SUSPEND;
END^

SET TERM ; ^
COMMIT;
