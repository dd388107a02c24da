-- Replenishment fill: the Northgate bulk area is the default source (allocation type
-- 12), and it holds single-item HUs for the demo pick units: crew neck T-shirts for
-- PU13501, rain jackets for PU13502 (6 and 3 fill its 9) and mugs for PU13503 in one
-- bin: newest stacked first, the 48 fit its 60 and the 24 would not; sorted by stack
-- date ascending it is the other way round.
INSERT INTO ALLOCATETYPES_SOURCEAREAS (ALLOCATETYPEID, AREAID) VALUES (12, 2) ON CONFLICT DO NOTHING;

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STACKDATE, HUEXPIRYDATE, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), r.huno, 1, r.binid, now() - r.age, r.expiry, 1053, 0
  FROM (VALUES ('HU00000031', 5, interval '20 days', NULL::timestamp),
               ('HU00000032', 6, interval '12 days', NULL::timestamp),
               ('HU00000033', 7, interval '9 days', NULL::timestamp),
               ('HU00000034', 8, interval '4 days', date_trunc('day', now()) + interval '200 days'),
               ('HU00000035', 8, interval '30 days', date_trunc('day', now()) + interval '90 days'))
       AS r(huno, binid, age, expiry)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = r.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, 1070, 0
  FROM (VALUES ('HU00000031', 1, 20), ('HU00000032', 4, 6), ('HU00000033', 4, 3),
               ('HU00000034', 12, 48), ('HU00000035', 12, 24)) AS l(huno, itemid, qty)
  JOIN HUHEADER h ON h.HUNO = l.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
