-- Stocktake: five bins of the Northgate bulk area. NSTK0101 holds stock and NSTK0102
-- is empty, both ready for a count; NSTK0103 is in a whole-bin stocktake assigned to
-- Sam with two snapshots the counting application wrote (the active one short by two
-- T-shirts); NSTK0104 has one HU in a partial count with a count still running;
-- NSTK0105 was counted and released yesterday, for the look-up.
INSERT INTO BINS (BINID, BINNO, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID)
SELECT nextval('gen_binid'), b.binno, 2, 6, '09', b.col, 'A', 90, 1700, 0
  FROM (VALUES ('NSTK0101', '01'), ('NSTK0102', '02'), ('NSTK0103', '03'), ('NSTK0104', '04'), ('NSTK0105', '05'))
       AS b (binno, col)
 WHERE NOT EXISTS (SELECT 1 FROM BINS x WHERE x.BINNO = b.binno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), u.huno, 1, b.BINID, u.statusid, 0
  FROM (VALUES ('HUST0001', 'NSTK0101', 1053), ('HUST0002', 'NSTK0102', 1053), ('HUST0003', 'NSTK0103', 1054),
               ('HUST0004', 'NSTK0103', 1054), ('HUST0005', 'NSTK0104', 1054), ('HUST0006', 'NSTK0104', 1053),
               ('HUST0007', 'NSTK0105', 1053)) AS u (huno, binno, statusid)
  JOIN BINS b ON b.BINNO = u.binno
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = u.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, l.statusid, 0
  FROM (VALUES ('HUST0001', 1, 24, 1070), ('HUST0001', 3, 12, 1070), ('HUST0003', 1, 20, 1071),
               ('HUST0003', 2, 16, 1071), ('HUST0004', 4, 30, 1071), ('HUST0005', 5, 10, 1071),
               ('HUST0006', 5, 8, 1070), ('HUST0007', 2, 18, 1070)) AS l (huno, itemid, qty, statusid)
  JOIN HUHEADER h ON h.HUNO = l.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = l.itemid);

-- The sessions: the whole bin, the single HU, and yesterday's closed count. The open
-- ones are of the day the demo is loaded, so the look-up's "Today" lists them.
INSERT INTO BINSTKSESSION (STKID, BINID, STKMETHODID, CREATEDATE, CREATEUID, CLOSEDATE, CLOSEUID, ISBINEMPTY, UNITCOUNT)
SELECT nextval('gen_stkid'), b.BINID, s.method,
       CASE WHEN s.closed THEN now() - s.age ELSE greatest(now() - s.age, date_trunc('day', now())) END, 102,
       CASE WHEN s.closed THEN now() - interval '20 hours' END,
       CASE WHEN s.closed THEN 102 END, s.isempty, s.units
  FROM (VALUES ('NSTK0103', 2, interval '3 hours', false, 0, 66), ('NSTK0104', 3, interval '1 hour', false, NULL, NULL),
               ('NSTK0105', 1, interval '1 day', true, 0, 18)) AS s (binno, method, age, closed, isempty, units)
  JOIN BINS b ON b.BINNO = s.binno
 WHERE NOT EXISTS (SELECT 1 FROM BINSTKSESSION x WHERE x.BINID = b.BINID);

UPDATE BINS b SET STATUSID = 1710, STKID = s.STKID, STKMETHODID = 2, STKUID = 102, STKISPARTIAL = 0
  FROM BINSTKSESSION s WHERE s.BINID = b.BINID AND b.BINNO = 'NSTK0103' AND b.STKID IS NULL;
UPDATE BINS b SET STKID = s.STKID, STKMETHODID = 3, STKISPARTIAL = 1
  FROM BINSTKSESSION s WHERE s.BINID = b.BINID AND b.BINNO = 'NSTK0104' AND b.STKID IS NULL;

-- Snapshots as the counting application writes them.
INSERT INTO BINS_SS (SSID, BINID, BINNO, STKID, STKMETHODID, STATUSID, SSSTATUSID, HUCOUNT, TOTALUNITQTY, ABSDRIFT,
                     CREATEDATE, CREATEUID, CLOSEDATE, CLOSEUID)
SELECT nextval('gen_bins_ssid'), b.BINID, b.BINNO, s.STKID, s.STKMETHODID, 1710, v.ssstatus, v.hus, v.units, v.drift,
       greatest(now() - v.age, s.CREATEDATE), 103,
       CASE WHEN v.ssstatus = 1820 THEN greatest(now() - v.age, s.CREATEDATE) + interval '20 minutes' END,
       CASE WHEN v.ssstatus = 1820 THEN 103 END
  FROM (VALUES ('NSTK0103', 1, 1820, 2, 66, 0, interval '2 hours'), ('NSTK0103', 2, 1820, 2, 64, 2, interval '1 hour'),
               ('NSTK0104', 1, 1810, 1, 0, NULL::integer, interval '10 minutes'),
               ('NSTK0105', 1, 1820, 1, 18, 0, interval '22 hours'))
       AS v (binno, seq, ssstatus, hus, units, drift, age)
  JOIN BINS b ON b.BINNO = v.binno
  JOIN BINSTKSESSION s ON s.BINID = b.BINID
 WHERE (SELECT count(*) FROM BINS_SS x WHERE x.BINID = b.BINID) < v.seq
 ORDER BY v.binno, v.seq;

INSERT INTO HUHEADER_SS (SSID, HUID, HUNO, BINID, STARTDATE, ENDDATE)
SELECT ss.SSID, h.HUID, h.HUNO, h.BINID, ss.CREATEDATE, ss.CLOSEDATE
  FROM BINS_SS ss JOIN HUHEADER h ON h.BINID = ss.BINID
 WHERE ss.BINNO IN ('NSTK0103', 'NSTK0105') OR (ss.BINNO = 'NSTK0104' AND h.HUNO = 'HUST0005')
ON CONFLICT DO NOTHING;

-- Each count copies the lines; the second count of NSTK0103 found two T-shirts fewer.
INSERT INTO HULINE_SS (SSID, HULINEID, HUID, ITEMID, UNITQTY, STATUSID)
SELECT ss.SSID, l.HULINEID, l.HUID, l.ITEMID,
       l.UNITQTY - CASE WHEN ss.SSID = (SELECT max(y.SSID) FROM BINS_SS y WHERE y.BINNO = 'NSTK0103')
                         AND l.ITEMID = 1 THEN 2 ELSE 0 END, 1070
  FROM BINS_SS ss JOIN HUHEADER_SS hs ON hs.SSID = ss.SSID JOIN HULINE l ON l.HUID = hs.HUID
 WHERE ss.SSSTATUSID = 1820
ON CONFLICT DO NOTHING;

UPDATE BINSTKSESSION s SET CLOSESSID = (SELECT max(ss.SSID) FROM BINS_SS ss WHERE ss.STKID = s.STKID)
 WHERE s.CLOSESSID IS NULL AND s.BINID IN (SELECT BINID FROM BINS WHERE BINNO IN ('NSTK0103', 'NSTK0105'));
