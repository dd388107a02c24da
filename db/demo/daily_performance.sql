-- Two weeks of work for the daily performance reports: receiving lines, HU and pallet
-- moves, picking and packing, intake, shipment and other adjustments, and routes, all in Northgate and marked "Daily demo" so the file loads once; the
-- ordered units come from the demo orders.
INSERT INTO DELIVERYLINE (TRANTYPEID, TRANDATE, HUID, HUNO, BUILDINGNO, AREANO, ITEMID, RECEIVEDQTY, STACKEDQTY, STAGEDQTY, TRANUID)
SELECT t.trantype, date_trunc('day', now()) - d * interval '1 day' + interval '8 hours' + t.mins * interval '1 minute',
       900000 + d * 10 + t.hu, 'DPHU' || lpad((d * 10 + t.hu)::text, 4, '0'), 'NGT', '1200', 1 + (d % 4),
       t.received, t.stacked, t.staged, 0
  FROM generate_series(0, 13) AS d,
       (VALUES (101, 1, 0, 24, 0, 0), (102, 1, 15, 24, 0, 0), (104, 1, 40, 0, 24, 24),
               (101, 2, 5, 12 , 0, 0), (103, 2, 50, 0, 12, 0), (109, 3, 70, 6, 6, 6)) AS t(trantype, hu, mins, received, stacked, staged)
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYLINE x WHERE x.HUNO = 'DPHU0001');

INSERT INTO MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, TRANQTY, ITEMID, FROMBUILDINGID, FROMAREAID, FROMHUNO, TOBUILDINGID, TOAREAID, TOHUNO, NOTE1)
SELECT date_trunc('day', now()) - d * interval '1 day' + interval '9 hours' + x.mins * interval '1 minute', 0, m.trantype,
       m.qty + d % 3, 1 + (d % 4), 1, m.fromarea, m.fromhu || d, 1, m.toarea, m.tohu || d, 'Daily demo'
  FROM generate_series(0, 13) AS d,
       (VALUES (110, 10, 2, 3, 'DPA', 'DPA'), (111, 24, 2, 2, 'DPB', 'DPB'), (112, 6, 3, 3, 'DPC', 'DPC'),
               (114, 4, 3, 3, 'DPD', 'DPE'), (170, 12, 2, 3, 'DPF', 'DPG'), (170, 12, 2, 3, 'DPF', 'DPH'),
               (120, 18, 3, 4, 'DPI', 'DPJ'), (121, 16, 4, 4, 'DPJ', 'DPK'), (127, 16, 4, 5, 'DPK', 'DPK'),
               (116, 8, 4, 4, 'DPL', 'DPM')) AS m(trantype, qty, fromarea, toarea, fromhu, tohu),
       LATERAL (SELECT (m.trantype % 7) * 5 AS mins) x
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS y WHERE y.NOTE1 = 'Daily demo');

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BUILDINGID, HUNO, ADJNOTE1)
SELECT date_trunc('day', now()) - d * interval '1 day' + interval '14 hours', 0, a.reason, 1 + (d % 4), a.qty, 1, 'DPHU', 'Daily demo'
  FROM generate_series(0, 13) AS d,
       (VALUES (100, 36), (100, 12), (300, -20), (110, -1)) AS a(reason, qty)
 WHERE NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS y WHERE y.ADJNOTE1 = 'Daily demo');

INSERT INTO HUROUTEARCHIVE (ROUTEID, ROUTETYPEID, HUID, BUILDINGID, AREAID, CREATEDATE, COMPLETEDATE, CREATEUID, ROUTEDESC)
SELECT nextval('gen_routeid'), 100, 900000 + d, 1, 2, date_trunc('day', now()) - d * interval '1 day' + interval '10 hours',
       date_trunc('day', now()) - d * interval '1 day' + interval '10 hours 40 minutes', 0, 'Daily demo'
  FROM generate_series(0, 13) AS d, generate_series(1, 3) AS n
 WHERE NOT EXISTS (SELECT 1 FROM HUROUTEARCHIVE y WHERE y.ROUTEDESC = 'Daily demo');
