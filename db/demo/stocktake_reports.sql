-- For the stocktake history, activity and comparison reports: three bins of the
-- Riverside bulk area. RSTK0101 was counted twice twelve and eleven days ago (the first
-- count two T-shirts short) and RSTK0102 once five days ago, both sessions closed;
-- RSTK0103 is still under stocktake, its closing count an hour ago missed the unit
-- RSTU0005 that stands in the bin. Marked by the bin and HU numbers, so the file loads once.
INSERT INTO BINS (BINID, BINNO, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID)
SELECT nextval('gen_binid'), b.binno, 7, 6, '09', b.col, 'A', 90, 1700, 0
  FROM (VALUES ('RSTK0101', '01'), ('RSTK0102', '02'), ('RSTK0103', '03')) AS b (binno, col)
 WHERE NOT EXISTS (SELECT 1 FROM BINS x WHERE x.BINNO = b.binno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), u.huno, 1, b.BINID, u.statusid, 0
  FROM (VALUES ('RSTU0001', 'RSTK0101', 1053), ('RSTU0002', 'RSTK0101', 1053), ('RSTU0003', 'RSTK0102', 1053),
               ('RSTU0004', 'RSTK0103', 1054), ('RSTU0005', 'RSTK0103', 1054)) AS u (huno, binno, statusid)
  JOIN BINS b ON b.BINNO = u.binno
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = u.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, l.statusid, 0
  FROM (VALUES ('RSTU0001', 1, 40, 1070), ('RSTU0001', 2, 12, 1070), ('RSTU0002', 3, 24, 1070),
               ('RSTU0003', 4, 30, 1070), ('RSTU0004', 5, 20, 1071), ('RSTU0005', 2, 16, 1071))
       AS l (huno, itemid, qty, statusid)
  JOIN HUHEADER h ON h.HUNO = l.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = l.itemid);

-- One session a bin: the two closed ones, and the one still open.
INSERT INTO BINSTKSESSION (STKID, BINID, STKMETHODID, CREATEDATE, CREATEUID, CLOSEDATE, CLOSEUID, ISBINEMPTY, UNITCOUNT)
SELECT nextval('gen_stkid'), b.BINID, 2, now() - s.age, 102, now() - s.closed, CASE WHEN s.closed IS NOT NULL THEN 102 END,
       0, u.units
  FROM (VALUES ('RSTK0101', interval '12 days 2 hours', interval '11 days'),
               ('RSTK0102', interval '5 days 3 hours', interval '5 days 1 hour'),
               ('RSTK0103', interval '2 hours', NULL::interval)) AS s (binno, age, closed)
  JOIN BINS b ON b.BINNO = s.binno
  CROSS JOIN LATERAL (SELECT coalesce(sum(l.UNITQTY), 0)::integer AS units
                        FROM HUHEADER h JOIN HULINE l ON l.HUID = h.HUID WHERE h.BINID = b.BINID) AS u (units)
 WHERE NOT EXISTS (SELECT 1 FROM BINSTKSESSION x WHERE x.BINID = b.BINID);

UPDATE BINS b SET STATUSID = 1710, STKID = s.STKID, STKMETHODID = 2, STKUID = 102, STKISPARTIAL = 0
  FROM BINSTKSESSION s WHERE s.BINID = b.BINID AND b.BINNO = 'RSTK0103' AND b.STKID IS NULL;

-- The closed counts as the counting application writes them.
INSERT INTO BINS_SS (SSID, BINID, BINNO, STKID, STKMETHODID, STATUSID, SSSTATUSID, HUCOUNT, TOTALUNITQTY, ABSDRIFT,
                     CREATEDATE, CREATEUID, CLOSEDATE, CLOSEUID)
SELECT nextval('gen_bins_ssid'), b.BINID, b.BINNO, s.STKID, 2, 1710, 1820, v.hus, v.units, v.drift,
       now() - v.age, 103, now() - v.age + interval '25 minutes', 103
  FROM (VALUES ('RSTK0101', 1, 2, 74, 2, interval '12 days 1 hour'), ('RSTK0101', 2, 2, 76, 0, interval '11 days 1 hour'),
               ('RSTK0102', 1, 1, 30, 0, interval '5 days 2 hours'), ('RSTK0103', 1, 1, 20, 0, interval '1 hour'))
       AS v (binno, seq, hus, units, drift, age)
  JOIN BINS b ON b.BINNO = v.binno
  JOIN BINSTKSESSION s ON s.BINID = b.BINID
 WHERE (SELECT count(*) FROM BINS_SS x WHERE x.BINID = b.BINID) < v.seq
 ORDER BY v.binno, v.seq;

-- The units each count found: RSTU0005 is not among them.
INSERT INTO HUHEADER_SS (SSID, HUID, HUNO, BINID, STARTDATE, ENDDATE)
SELECT ss.SSID, h.HUID, h.HUNO, h.BINID, ss.CREATEDATE, ss.CLOSEDATE
  FROM BINS_SS ss JOIN HUHEADER h ON h.BINID = ss.BINID
 WHERE ss.BINNO IN ('RSTK0101', 'RSTK0102', 'RSTK0103') AND h.HUNO <> 'RSTU0005'
ON CONFLICT DO NOTHING;

INSERT INTO HULINE_SS (SSID, HULINEID, HUID, ITEMID, UNITQTY, STATUSID)
SELECT ss.SSID, l.HULINEID, l.HUID, l.ITEMID,
       l.UNITQTY - CASE WHEN ss.SSID = (SELECT min(y.SSID) FROM BINS_SS y WHERE y.BINNO = 'RSTK0101')
                         AND l.ITEMID = 1 THEN 2 ELSE 0 END, 1070
  FROM BINS_SS ss JOIN HUHEADER_SS hs ON hs.SSID = ss.SSID JOIN HULINE l ON l.HUID = hs.HUID
 WHERE ss.BINNO IN ('RSTK0101', 'RSTK0102', 'RSTK0103')
ON CONFLICT DO NOTHING;

UPDATE BINSTKSESSION s SET CLOSESSID = (SELECT max(ss.SSID) FROM BINS_SS ss WHERE ss.STKID = s.STKID)
 WHERE s.CLOSESSID IS NULL AND s.BINID IN (SELECT BINID FROM BINS WHERE BINNO IN ('RSTK0101', 'RSTK0102', 'RSTK0103'));
