-- Programs and rights: the program list ZPGMMAS opens the list parameters of
-- its current program (ZPGMDTL2) on F9. "Add User Security" and "Program
-- Parameter Setup" are opened from the main menu, not as programs.
UPDATE ML_PGM SET FUNCTION9 = '列表参数' WHERE PROGRAMID = 'ZPGMMAS';
INSERT INTO ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) VALUES ('ZPGMMAS', 'F9FORM', 'ZPGMDTL2');
INSERT INTO ML_PARAMETER (KEY1ID, KEY2ID, PVALUE) VALUES ('ZPGMMAS', 'F9CAPTION', '列表参数');
COMMIT;
