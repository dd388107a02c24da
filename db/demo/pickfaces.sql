-- The two Northgate pick faces are refilled from bulk storage (area 1200) with full
-- small cartons of 24, and NPCK0101 is decanted with a 100 % buffer, so the
-- "Replenishment settings" and "Decanting settings" tabs show a working set-up.
UPDATE BINS b
   SET RPLSOURCEAREANOLIST = a.AREANO, RPLSOURCEAREAIDLIST = a.AREAID::text, RPLITEMQTY = 24
  FROM AREAS a
 WHERE a.AREANO = '1200' AND b.BINID IN (9, 10) AND b.RPLITEMID IS NOT NULL AND b.RPLSOURCEAREANOLIST IS NULL;
UPDATE BINS SET DECANTENABLED = 1, DECANTBUFFER = 100
 WHERE BINID = 9 AND RPLITEMID IS NOT NULL AND RPLITEMQTY IS NOT NULL AND DECANTBUFFER IS NULL;
