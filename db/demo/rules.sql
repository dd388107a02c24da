-- Receiving rules: a pallet holds one style only, and the scanners keep one
-- customer to a handling unit. Reason links take their key from the database.
INSERT INTO PALLETRULES (FIELDNAME, FIELDDESC, MAXCOUNT, CREATEUID)
SELECT 'STYLENO', 'Style no', 1, 0
 WHERE NOT EXISTS (SELECT 1 FROM PALLETRULES WHERE FIELDNAME = 'STYLENO');
INSERT INTO HURULES (FIELDNAME, FIELDDESC, MAXCOUNT, CREATEUID)
SELECT 'CUSTOMERID', 'Customer ID', 1, 0
 WHERE NOT EXISTS (SELECT 1 FROM HURULES WHERE FIELDNAME = 'CUSTOMERID');

DO $$
BEGIN
    PERFORM pg_temp.sync_sequence('gen_reason_category_id', 'reason_categories', 'REASONCATID');
END $$;
