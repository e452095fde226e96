-- Documents: the substr function the sequence summary counts with.

SET TERM ^ ;

-- substr(text, first, last): the characters from position `first` to
-- position `last`, both counted from 1 (not a start and a length).
CREATE OR ALTER FUNCTION SUBSTR (S VARCHAR(1000), FIRSTPOS INTEGER, LASTPOS INTEGER)
RETURNS VARCHAR(1000)
AS
BEGIN
  IF (S IS NULL OR FIRSTPOS IS NULL OR LASTPOS IS NULL) THEN
    RETURN NULL;
  IF (FIRSTPOS < 1) THEN
    FIRSTPOS = 1;
  IF (LASTPOS < FIRSTPOS) THEN
    RETURN '';
  RETURN SUBSTRING(S FROM FIRSTPOS FOR LASTPOS - FIRSTPOS + 1);
END^

SET TERM ; ^
COMMIT;
