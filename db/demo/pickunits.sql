-- A pick-unit face in Northgate: area type 30 with four shelf bins (0.3 cube), and six
-- tote pick units, three of them holding an item with a maximum from the cubes and one
-- with stock in it, so pick-unit maintenance shows assigned, free and part-filled faces.
INSERT INTO AREATYPES (AREATYPEID, AREATYPEDESC) VALUES (30, 'Pick units') ON CONFLICT DO NOTHING;

INSERT INTO AREAS (AREAID, AREANO, AREADESC, BUILDINGID, AREATYPEID, OPENBINHUCOUNT, TRANUID)
SELECT nextval('gen_areaid'), '1350', 'Northgate pick units', 1, 30, 1, 0
 WHERE NOT EXISTS (SELECT 1 FROM AREAS WHERE AREANO = '1350');

INSERT INTO BINS (BINID, BINNO, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID)
SELECT nextval('gen_binid'), b.binno, a.AREAID, 5, '01', b.col, 'A', b.prio, 1700, 0
  FROM AREAS a
  JOIN (VALUES ('NPU0101', '01', 1), ('NPU0102', '02', 2), ('NPU0103', '03', 3), ('NPU0104', '04', 4))
       AS b(binno, col, prio) ON true
 WHERE a.AREANO = '1350' AND NOT EXISTS (SELECT 1 FROM BINS x WHERE x.BINNO = b.binno);

-- Totes (0.072 cube): 90 % over the product cube gives 43 crew neck T-shirts, 9 rain
-- jackets or 60 mugs.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, DIMENSIONID, ITEMID, MAXQTY, ROQTY, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), p.huno, 2, b.BINID, 4, p.itemid, p.maxqty, p.roqty, 1053, 0
  FROM (VALUES ('PU13501', 'NPU0101', 1, 43, 10), ('PU13502', 'NPU0101', 4, 9, 3),
               ('PU13503', 'NPU0102', 12, 60, 12), ('PU13504', 'NPU0102', NULL, NULL, NULL),
               ('PU13505', 'NPU0103', NULL, NULL, NULL), ('PU13506', 'NPU0104', NULL, NULL, NULL))
       AS p(huno, binno, itemid, maxqty, roqty)
  JOIN BINS b ON b.BINNO = p.binno
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = p.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, 1, 20, 1070, 0
  FROM HUHEADER h
 WHERE h.HUNO = 'PU13501' AND NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
