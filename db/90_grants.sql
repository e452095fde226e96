-- Rights of the request path's database user: the server answers clients'
-- requests as this user, the login service and kelvora-db as the owner.
-- It gets what the application needs on every table, view, procedure,
-- function, package, sequence and exception, except the password hashes
-- (ML_USRPWD) and the login procedures. Runs last, so that whatever the other
-- scripts made is covered.
--
-- The user's name comes from the session context KV_APP_USER (kelvora-db sets
-- it from KELVORA_APP_DB_USER), else KVAPP. Granting needs no such user to
-- exist: an embedded database checks no password, a Firebird server has the
-- user made by kelvora-db.

SET TERM ^ ;

EXECUTE BLOCK
AS
DECLARE VARIABLE U VARCHAR(80);
DECLARE VARIABLE N VARCHAR(80);
BEGIN
  U = '"' || REPLACE(UPPER(TRIM(COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'KV_APP_USER'), 'KVAPP'))),
                     '"', '""') || '"';

  FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME <> 'ML_USRPWD'
        INTO N DO
    EXECUTE STATEMENT 'GRANT SELECT, INSERT, UPDATE, DELETE ON "' || N || '" TO USER ' || U;

  -- A procedure with any right on the hash table is one of the login
  -- procedures, named or not.
  FOR SELECT TRIM(P.RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES P
       WHERE COALESCE(P.RDB$SYSTEM_FLAG, 0) = 0 AND P.RDB$PACKAGE_NAME IS NULL
         AND P.RDB$PROCEDURE_NAME NOT IN ('SP_ZLOGIN_STATE', 'SP_ZLOGIN_FAILED', 'SP_ZLOGIN_SUCCEEDED',
                                          'SP_ZSETPASSWORD')
         AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES R
                          WHERE R.RDB$USER = P.RDB$PROCEDURE_NAME AND R.RDB$USER_TYPE = 5
                            AND R.RDB$RELATION_NAME = 'ML_USRPWD')
        INTO N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE "' || N || '" TO USER ' || U;

  FOR SELECT TRIM(RDB$FUNCTION_NAME) FROM RDB$FUNCTIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL
        INTO N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON FUNCTION "' || N || '" TO USER ' || U;

  FOR SELECT TRIM(RDB$PACKAGE_NAME) FROM RDB$PACKAGES
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO N DO
    EXECUTE STATEMENT 'GRANT EXECUTE ON PACKAGE "' || N || '" TO USER ' || U;

  FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO N DO
    EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE "' || N || '" TO USER ' || U;

  FOR SELECT TRIM(RDB$EXCEPTION_NAME) FROM RDB$EXCEPTIONS
       WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0
        INTO N DO
    EXECUTE STATEMENT 'GRANT USAGE ON EXCEPTION "' || N || '" TO USER ' || U;
END^

SET TERM ; ^

COMMIT;
