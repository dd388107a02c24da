-- A day of work by Sam (receiving) and Olu (moves, picking and packing) for the user
-- performance report, and counts of three Northgate units two days ago, so the
-- HUs-not-processed report lists the others. Marked so the file loads once.
INSERT INTO DELIVERYLINE (TRANTYPEID, TRANDATE, HUID, HUNO, BUILDINGNO, AREANO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, TRANUID)
SELECT t.trantype, date_trunc('day', now()) + interval '7 hours' + t.mins * interval '1 minute',
       910000 + t.hu, 'UPHU' || lpad(t.hu::text, 4, '0'), 'NGT', '1200', 1, t.received, t.stacked, t.staged, 102
  FROM (VALUES (101, 1, 0, 24, 0, 0), (102, 1, 10, 24, 0, 0), (104, 1, 30, 0, 24, 24),
               (101, 2, 40, 12, 0, 0), (103, 2, 55, 0, 12, 0)) AS t(trantype, hu, mins, received, stacked, staged)
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYLINE x WHERE x.HUNO = 'UPHU0001');

INSERT INTO MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, TRANQTY, ITEMID, FROMHUNO, TOHUNO, NOTE1)
SELECT date_trunc('day', now()) + interval '8 hours' + m.mins * interval '1 minute', 103, m.trantype, m.qty, 1,
       m.fromhu, m.tohu, 'User perf demo'
  FROM (VALUES (110, 5, 12, 'UPHU0001', 'UPHU0001'), (110, 20, 12, 'UPHU0002', 'UPHU0002'),
               (120, 35, 6, 'UPHU0001', 'UPDU0001'), (121, 50, 6, 'UPDU0001', 'UPDU0002'),
               (114, 65, 4, 'UPHU0002', 'UPHU0003')) AS m(trantype, mins, qty, fromhu, tohu)
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS y WHERE y.NOTE1 = 'User perf demo');

INSERT INTO MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, TRANQTY, FROMHUID, FROMHUNO, FROMBUILDINGID, FROMAREAID, NOTE1)
SELECT date_trunc('day', now()) - interval '2 days' + interval '10 hours', 103, 112, 0, u.HUID, u.HUNO,
       u.BUILDINGID, u.AREAID, 'HU check demo'
  FROM (SELECT h.HUID, h.HUNO, a.BUILDINGID, a.AREAID
          FROM HUHEADER h JOIN BINS b ON b.BINID = h.BINID JOIN AREAS a ON a.AREAID = b.AREAID
         ORDER BY h.HUID LIMIT 3) AS u
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS y WHERE y.NOTE1 = 'HU check demo');
