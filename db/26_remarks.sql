-- Remarks and images: the text-to-blob function the remark editor inserts
-- short remarks with, the reference remark list ZRMKMAS (entry window
-- ZRMKDTL) and its report ZRMKMAS1.

SET TERM ^ ;

-- A text as a text blob, so that a remark goes into ML_REMARK2 in one
-- insert statement.
CREATE OR ALTER FUNCTION F_STRBLOB (S VARCHAR(8191))
RETURNS BLOB SUB_TYPE TEXT
AS
BEGIN
  RETURN S;
END^

SET TERM ; ^
COMMIT;
