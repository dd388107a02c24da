-- The period reports on the demo week: transfers into Northgate HUs and the receipts
-- of the accepted delivery 3, reason categories for the rebate register, and the
-- confirmation times of SO10002's DUs for the order-age snapshot.
INSERT INTO REASONCATEGORIES (CATEGORYID, CATEGORYDESC) VALUES
    (3, 'Receipts (REC)'), (4, 'Stock adjustments (ADJ)'), (5, 'Shipments (SHIP)')
ON CONFLICT DO NOTHING;
INSERT INTO REASON_CATEGORIES (REASONCATID, REASONID, CATEGORYID)
SELECT nextval('gen_reason_category_id'), r.reasonid, r.categoryid
  FROM (VALUES (100, 3), (110, 4), (300, 5)) AS r (reasonid, categoryid)
 WHERE NOT EXISTS (SELECT 1 FROM REASON_CATEGORIES x WHERE x.REASONID = r.reasonid AND x.CATEGORYID = r.categoryid);

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BUILDINGID, BINID, HUNO, NOTE1, NOTE2, NOTE3, DELIVERYID,
                              ADJNOTE1)
SELECT date_trunc('day', now()) - d.days * interval '1 day' + interval '10 hours', 0, d.reason, d.itemid, d.qty, 1, 8, d.huno,
       d.caseno, d.batchno, d.model, d.deliveryid, 'Demo week'
  FROM (VALUES (120, 1, 6, 'HU00000012', 'CS-101', 'B2611', 'KN-CREW', 5, NULL::integer),
               (120, 2, 4, 'HU00000012', 'CS-102', 'B2611', 'KN-VNECK', 3, NULL),
               (120, 2, -2, 'HU00000012', 'CS-102', 'B2611', 'KN-VNECK', 2, NULL),
               (120, 3, 10, 'HU00000013', 'CS-103', 'B2612', 'TS-PLAIN', 1, NULL),
               (100, 1, 8, 'HU00000013', 'CS-201', 'B2610', 'KN-CREW', 1, 3),
               (100, 1, 4, 'HU00000013', 'CS-202', 'B2610', 'KN-CREW', 1, 3),
               (110, 1, -1, 'HU00000013', NULL, NULL, NULL, 0, NULL))
       AS d (reason, itemid, qty, huno, caseno, batchno, model, days, deliveryid)
 WHERE NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.ADJNOTE1 = 'Demo week');

UPDATE HUHEADER SET CONFIRMDATE = now() - interval '3 hours' WHERE HUNO = 'DU000011' AND CONFIRMDATE IS NULL;
UPDATE HUHEADER SET CONFIRMDATE = now() - interval '40 minutes' WHERE HUNO = 'DU000012' AND CONFIRMDATE IS NULL;
