-- Idle Acme HUs in Northgate to build an allocated order from: HUCS0001 fully available,
-- HUCS0002 with one line on hold (1063), so "Add HU to order" refuses it.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 1, d.binid, 1053, 0
  FROM (VALUES ('HUCS0001', 5), ('HUCS0002', 6)) AS d (huno, binid)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, d.statusid, 0
  FROM (VALUES ('HUCS0001', 1, 12, 1070), ('HUCS0001', 2, 6, 1070), ('HUCS0002', 1, 8, 1070),
               ('HUCS0002', 4, 3, 1063)) AS d (huno, itemid, qty, statusid)
  JOIN HUHEADER h ON h.HUNO = d.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = d.itemid);
