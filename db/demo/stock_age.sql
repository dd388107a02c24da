-- Stock of four ages for the stock age report: one HU in Riverside bulk storage whose
-- lines were created 2, 12, 20 and 40 days ago. The receipts, adjustments and
-- shipments of the last fortnight come from the daily performance demo.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), 'HUAGE0001', 1, 20, 1053, 0
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER WHERE HUNO = 'HUAGE0001');

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID, CREATEDATE)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, 1070, 0, now() - l.age * interval '1 day'
  FROM (VALUES (1, 12, 2), (2, 8, 12), (3, 6, 20), (4, 4, 40)) AS l(itemid, qty, age)
  JOIN HUHEADER h ON h.HUNO = 'HUAGE0001'
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
