-- Bin maintenance: a pick unit standing in the Acme pick face NPCK0102, a second bulk
-- unit of rain jackets in NBLK0103, bin references, and the history of the two pick
-- faces being set up, so the bin list, its Contents and History tabs and the bin
-- contents report show stock.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, ITEMID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), u.huno, u.hutypeid, u.binid, u.itemid, 1053, 0
  FROM (VALUES ('PU00000041', 2, 10, 2), ('HU00000042', 1, 5, NULL::integer)) AS u (huno, hutypeid, binid, itemid)
 WHERE EXISTS (SELECT 1 FROM BINS b WHERE b.BINID = u.binid)
   AND NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = u.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, 1070, 0
  FROM (VALUES ('PU00000041', 2, 18), ('HU00000042', 4, 24), ('HU00000042', 5, 12)) AS l (huno, itemid, qty)
  JOIN HUHEADER h ON h.HUNO = l.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = l.itemid);

UPDATE BINS SET REFERENCE = 'Aisle 1 left' WHERE BINID IN (3, 4, 5) AND REFERENCE IS NULL;
UPDATE BINS SET REFERENCE = 'Fast movers' WHERE BINID IN (9, 10) AND REFERENCE IS NULL;

SELECT SP_INSERTBINSHISTORY003(b.BINID, 101, 'Item assigned')
  FROM BINS b
 WHERE b.BINID IN (9, 10) AND b.RPLITEMID IS NOT NULL
   AND NOT EXISTS (SELECT 1 FROM BINS_HISTORY x WHERE x.BINID = b.BINID)
 ORDER BY b.BINID \g /dev/null
