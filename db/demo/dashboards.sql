-- Dashboards: the figures the outside replenishment and decanting services keep, as they
-- would leave them. NPCK0101 is well stocked, NPCK0102 short with cartons on their way,
-- NPCK0105 empty and NPCK0106 in error; two orders carry allocation error marks.
UPDATE BINS SET RPLSOHQTY = 80, RPLWIPQTY = 0, RPLROUTEDQTY = 0, RPLSHORTQTY = 0, RPLAVAILQTY = 340,
                RPLAVAILALLQTY = 400, RPLLASTCHECK = now()
 WHERE BINNO = 'NPCK0101' AND RPLENABLED = 1 AND RPLSOHQTY IS NULL;
UPDATE BINS SET RPLSOHQTY = 12, RPLWIPQTY = 24, RPLROUTEDQTY = 24, RPLSHORTQTY = 36, RPLAVAILQTY = 120,
                RPLAVAILALLQTY = 150, RPLLASTCHECK = now()
 WHERE BINNO = 'NPCK0102' AND RPLENABLED = 1 AND RPLSOHQTY IS NULL;

INSERT INTO BINS (BINID, BINNO, BINDESC, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID,
                  RPLITEMID, RPLMAXQTY, RPLROQTY, RPLENABLED, RPLSOHQTY, RPLWIPQTY, RPLROUTEDQTY, RPLSHORTQTY,
                  RPLAVAILQTY, RPLAVAILALLQTY, RPLERRORMESSAGE, RPLLASTCHECK)
SELECT nextval('gen_binid'), r.binno, NULL, a.AREAID, 5, '01', r.col, 'A', r.prio, 1700, 0,
       r.itemid, r.maxqty, r.roqty, 1, r.soh, r.wip, 0, r.short, r.avail, r.availall, r.err, now()
  FROM (VALUES ('NPCK0105', '05', 5, 3, 48, 12, 0, 0, 48, 0, 0, NULL),
               ('NPCK0106', '06', 6, 4, 60, 20, 6, 0, 54, 0, 0, 'No stock in the source areas'))
       AS r(binno, col, prio, itemid, maxqty, roqty, soh, wip, short, avail, availall, err)
  JOIN AREAS a ON a.AREANO = '1300'
 WHERE NOT EXISTS (SELECT 1 FROM BINS x WHERE x.BINNO = r.binno);

INSERT INTO DECANTINGRESULTS (DECANTINGID, ITEMID, ITEMDIMID, ITEMQTY, DECANTCHECK, DEMANDQTY, SOH, WIP, DECANTQTY,
                              REQUIREDQTY, RESULT)
VALUES (1, 1, 2, 24, date_trunc('minute', now()) - interval '5 minutes', 96, 48, 24, 24, 24, 'Decant 1 carton'),
       (2, 2, 2, 24, date_trunc('minute', now()) - interval '5 minutes', 48, 0, 0, 0, 48, 'No cartons in bulk storage'),
       (3, 4, 2, 12, date_trunc('minute', now()) - interval '5 minutes', 0, 12, 0, 0, 0, 'No demand')
ON CONFLICT DO NOTHING;

UPDATE ORDERHEADER SET EXPORTID_PP = 1, NOTE1 = 'Not enough stock for line 2'
 WHERE ORDERNO = 'SO10002' AND coalesce(EXPORTID_PP, 0) = 0 AND NOTE1 IS NULL;
UPDATE ORDERHEADER SET EXPORTID_PP = 1, NOTE1 = 'Customer on hold'
 WHERE ORDERNO = 'SO10004' AND coalesce(EXPORTID_PP, 0) = 0 AND NOTE1 IS NULL;
