-- Once-off replenishment requests: product 2 (Acme) may have two pieces of open work for
-- a pick face. Pick face NPCK0103 already has one waiting request and a replenishment
-- route (201) from bulk whose HU holds one line of the item, so a third needs the
-- supervisor's override (Sam Supervisor holds the right; his PIN is set only when given
-- as the psql variable demo_pin). One request the outside processor has dealt with shows
-- its figures in the database only: the screen lists waiting requests.
UPDATE PRODUCTMASTER SET RPLLIMIT = 2 WHERE PRODUCTID = 2 AND coalesce(RPLLIMIT, 0) = 0;

INSERT INTO ONCEOFFRPL (RPLID, BINID, ITEMID, DEMANDQTY, CREATEUID, CARDCODE, PROCESSED, PROCESSRESULT, PROCESSEDDATE,
                        ITEMAVAILQTY, ITEMAVAILALLQTY)
SELECT nextval('gen_onceoffrplid'), b.BINID, 2, r.qty, 103, r.code, r.processed, r.result,
       CASE WHEN r.processed = 0 THEN NULL ELSE now() - interval '1 hour' END, r.avail, r.availall
  FROM (VALUES (12, '0101', 0, NULL, NULL, NULL), (6, '0100', 1, 'Route created from NBLK0101', 40, 55))
       AS r (qty, code, processed, result, avail, availall)
  JOIN BINS b ON b.BINNO = 'NPCK0103'
 WHERE NOT EXISTS (SELECT 1 FROM ONCEOFFRPL x WHERE x.BINID = b.BINID AND x.ITEMID = 2 AND x.PROCESSED = r.processed);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), 'HURP0001', 1, b.BINID, NULL, 1053, 0 FROM BINS b
 WHERE b.BINNO = 'NBLK0101'
   AND NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = 'HURP0001')
   AND NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUNO = 'HURP0001');
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, 2, 24, 1070, 0 FROM HUHEADER h
 WHERE h.HUNO = 'HURP0001' AND NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
INSERT INTO HUROUTE (ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, BINID, ROUTEDESC, EXPHU, CREATEUID)
SELECT nextval('gen_routeno'), 201, h.HUID, 1, b.AREAID, b.BINID, 'Replenish NPCK0103', 1, 0
  FROM HUHEADER h JOIN BINS b ON b.BINNO = 'NPCK0103'
 WHERE h.HUNO = 'HURP0001' AND h.ROUTEID IS NULL AND NOT EXISTS (SELECT 1 FROM HUROUTE x WHERE x.HUID = h.HUID);
UPDATE HUHEADER h SET ROUTEID = r.ROUTEID FROM HUROUTE r
 WHERE r.HUID = h.HUID AND h.HUNO = 'HURP0001' AND h.ROUTEID IS NULL;

\if :{?demo_pin}
UPDATE SYSUSERS SET USERPIN = :'demo_pin' WHERE UID = 102 AND USERPIN IS NULL;
\endif
