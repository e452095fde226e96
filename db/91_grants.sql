-- Privileges, granted last so that whatever the other scripts made is
-- covered; run again after any change of the schema.
--
-- The request path's database user (the session context KV_APP_USER, which
-- kelvora-db sets from KELVORA_APP_DB_USER, else KVAPP) holds no privilege
-- of its own: before a login it works under KV_LOGIN, which reads only what
-- the login window shows, and a logged-in session under its user's role
-- (07_access.sql, 90_access.sql). The triggers, procedures and functions
-- hold what they touch themselves, so that the bookkeeping tables (stock,
-- number sequences, request ids, login history) need no user privilege at
-- all. The login procedures and the password hashes (ML_USRPWD) are the
-- owner's alone. Granting needs no such user to exist: an embedded database
-- checks no password, a Firebird server has the user made by kelvora-db.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE VARIABLE U VARCHAR(80);
DECLARE VARIABLE UQ VARCHAR(90);
DECLARE VARIABLE N VARCHAR(31);
DECLARE VARIABLE KIND VARCHAR(10);
DECLARE VARIABLE D VARCHAR(31);
DECLARE VARIABLE DT SMALLINT;
DECLARE VARIABLE OT SMALLINT;
BEGIN
  U = UPPER(TRIM(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'KV_APP_USER'), 'KVAPP')));
  UQ = '"' || REPLACE(U, '"', '""') || '"';

  -- Whatever an earlier version of this script gave the user itself goes.
  FOR SELECT DISTINCT TRIM(RDB$RELATION_NAME), RDB$OBJECT_TYPE FROM RDB$USER_PRIVILEGES
       WHERE RDB$USER = :U AND RDB$USER_TYPE = 8 AND RDB$PRIVILEGE <> 'M'
         AND RDB$OBJECT_TYPE IN (0, 1, 5, 7, 14, 15)
        INTO N, DT DO
    EXECUTE STATEMENT 'REVOKE ' || DECODE(DT, 5, 'EXECUTE ON PROCEDURE ', 15, 'EXECUTE ON FUNCTION ',
                                          14, 'USAGE ON SEQUENCE ', 7, 'USAGE ON EXCEPTION ', 'ALL ON ') ||
                      '"' || N || '" FROM USER ' || UQ;

  -- Each trigger, procedure and function gets what it depends on. One that
  -- touches the password hashes is a login procedure: the owner runs those.
  FOR SELECT DISTINCT TRIM(D.RDB$DEPENDENT_NAME), D.RDB$DEPENDENT_TYPE, TRIM(D.RDB$DEPENDED_ON_NAME),
             D.RDB$DEPENDED_ON_TYPE
        FROM RDB$DEPENDENCIES D
       WHERE D.RDB$DEPENDENT_TYPE IN (2, 5, 15) AND D.RDB$DEPENDED_ON_TYPE IN (0, 1, 5, 7, 14, 15)
         AND D.RDB$DEPENDED_ON_NAME <> 'ML_USRPWD' AND D.RDB$PACKAGE_NAME IS NULL
         AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'RDB$' AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'MON$'
         AND D.RDB$DEPENDED_ON_NAME NOT STARTING WITH 'SEC$'
         AND NOT EXISTS (SELECT 1 FROM RDB$DEPENDENCIES H WHERE H.RDB$DEPENDENT_NAME = D.RDB$DEPENDENT_NAME
                          AND H.RDB$DEPENDED_ON_NAME = 'ML_USRPWD')
         AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS T WHERE T.RDB$TRIGGER_NAME = D.RDB$DEPENDENT_NAME
                          AND COALESCE(T.RDB$SYSTEM_FLAG, 0) <> 0)
        INTO N, DT, D, OT DO
  BEGIN
    KIND = DECODE(DT, 2, 'TRIGGER', 5, 'PROCEDURE', 'FUNCTION');
    IF (OT IN (0, 1)) THEN
      EXECUTE STATEMENT 'GRANT ALL ON "' || D || '" TO ' || KIND || ' "' || N || '"';
    ELSE IF (OT IN (5, 15)) THEN
      EXECUTE STATEMENT 'GRANT EXECUTE ON ' || IIF(OT = 5, 'PROCEDURE', 'FUNCTION') || ' "' || D || '" TO '
                        || KIND || ' "' || N || '"';
    ELSE
      EXECUTE STATEMENT 'GRANT USAGE ON ' || IIF(OT = 7, 'EXCEPTION', 'SEQUENCE') || ' "' || D || '" TO '
                        || KIND || ' "' || N || '"';
  END

  -- Before a login: the login window's own reads.
  IF (NOT EXISTS (SELECT 1 FROM RDB$ROLES WHERE RDB$ROLE_NAME = 'KV_LOGIN')) THEN
    EXECUTE STATEMENT 'CREATE ROLE KV_LOGIN';
END^

EXECUTE BLOCK
AS
DECLARE VARIABLE U VARCHAR(80);
DECLARE VARIABLE X VARCHAR(10);
BEGIN
  U = UPPER(TRIM(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'KV_APP_USER'), 'KVAPP')));
  EXECUTE STATEMENT 'GRANT SELECT ON SETUP TO ROLE KV_LOGIN';
  EXECUTE STATEMENT 'GRANT SELECT ON ML_RCO TO ROLE KV_LOGIN';
  EXECUTE STATEMENT 'GRANT KV_LOGIN TO USER "' || REPLACE(U, '"', '""') || '"';
  -- Every user's role, from the rights as they stand.
  EXECUTE PROCEDURE KV_ROLE_ALLDIRTY;
  FOR SELECT OUSERID FROM KV_ROLES_BUILD(:U) INTO X DO
  BEGIN
  END
END^

SET TERM ; ^

COMMIT;
