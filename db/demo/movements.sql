-- Movement processing: a VNA aisle in Northgate with its pick-up-and-drop-off area in
-- the same bin rows, a pallet in bulk to move there (received on a delivery that can be
-- transferred to the open order ACM-PO-1093), a delivery with held and QC-checked stock,
-- an order pallet for labels with a "PALLET" template, a decanting line beside available
-- stock, an HU in transit, and HUs with an allocation route (200) and a replenishment
-- route (201), which cannot be removed.
INSERT INTO AREATYPES (AREATYPEID, AREATYPEDESC) VALUES (20, 'Very narrow aisle') ON CONFLICT DO NOTHING;

INSERT INTO AREAS (AREAID, AREANO, AREADESC, BUILDINGID, AREATYPEID, PUTAWAYAREA, COMBINEAREA, CONFIRMAREA, AUTOSHIPAREA,
                   ALLOWADHOCMOVEMENTS, OPENBINHUCOUNT, TRANUID)
SELECT nextval('gen_areaid'), a.no, a.descr, 1, a.type, 0, 0, 0, 0, 1, 1, 0
  FROM (VALUES ('1810', 'Northgate VNA P&D', 1), ('1800', 'Northgate VNA aisle', 20)) AS a (no, descr, type)
 WHERE NOT EXISTS (SELECT 1 FROM AREAS x WHERE x.AREANO = a.no AND x.BUILDINGID = 1);
UPDATE AREAS v SET SOURCEAREAID = p.AREAID
  FROM AREAS p
 WHERE v.AREANO = '1800' AND v.BUILDINGID = 1 AND p.AREANO = '1810' AND p.BUILDINGID = 1 AND v.SOURCEAREAID IS NULL;

INSERT INTO BINS (BINID, BINNO, AREAID, BINDIMID, BINROW, BINCOLUMN, BINHEIGHT, BINPRIORITY, STATUSID, CREATEUID)
SELECT nextval('gen_binid'), b.no, a.AREAID, 6, b.row, b.col, b.height, b.priority, 1700, 0
  FROM (VALUES ('1810', 'NPD0100', '01', '00', 'A', 1), ('1810', 'NPD0200', '02', '00', 'A', 2),
               ('1800', 'NVNA0101', '01', '01', 'A', 1), ('1800', 'NVNA0102', '01', '02', 'A', 2),
               ('1800', 'NVNA0201', '02', '01', 'A', 3), ('1800', 'NVNA0202', '02', '02', 'A', 4))
       AS b (area, no, row, col, height, priority)
  JOIN AREAS a ON a.AREANO = b.area AND a.BUILDINGID = 1
 WHERE NOT EXISTS (SELECT 1 FROM BINS x WHERE x.BINNO = b.no);

INSERT INTO POHEADER (POID, CLIENTID, PONO, POSOURCE, PODESC, REF1, REF2, LOCATIONID, ALLOWPOUPDATE, ALLOWASNUPDATE,
                      ALLOWMANUPDATE, BLANKETPO, CREATEUID, STATUSID)
SELECT nextval('gen_poid'), 1, p.no, 'Internal', p.descr, p.ref1, p.ref2, 5, 0, 0, 1, 0, 0, 1020
  FROM (VALUES ('ACM-PO-1091', 'Held for quality control', NULL, NULL),
               ('ACM-PO-1092', 'Knitwear received on the wrong order', NULL, NULL),
               ('ACM-PO-1093', 'Knitwear, the right order', 'KN26', 'WEEK 14')) AS p (no, descr, ref1, ref2)
 WHERE NOT EXISTS (SELECT 1 FROM POHEADER x WHERE x.PONO = p.no AND x.CLIENTID = 1);

INSERT INTO DELIVERYHEADER (DELIVERYID, POID, BINID, REF1, ARRIVALDATE, CREATEUID, HOLDFORQC, STATUSID)
SELECT nextval('gen_deliveryid'), p.POID, 1, d.ref1, date_trunc('day', now()), 0, d.hold, 1040
  FROM (VALUES ('ACM-PO-1091', 'MVHELD01', 1), ('ACM-PO-1092', 'MVXFER01', 0)) AS d (po, ref1, hold)
  JOIN POHEADER p ON p.PONO = d.po AND p.CLIENTID = 1
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYHEADER x WHERE x.POID = p.POID);
UPDATE POHEADER p SET DELIVERYID = d.DELIVERYID
  FROM DELIVERYHEADER d
 WHERE d.POID = p.POID AND p.PONO IN ('ACM-PO-1091', 'ACM-PO-1092') AND p.CLIENTID = 1 AND p.DELIVERYID IS NULL;

INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, COURIERID, SERVICELEVELID, DESTNO, DESTNAME1, DESTADDRESS1,
                         DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, o.no, 1, 1410, 1, 1, 'ST003', 'Acme Foundry Mall', 'Unit 12, Foundry Mall', 'Northgate', '2001', 'ZA',
       date_trunc('day', now()) + interval '1 day', 0
  FROM (VALUES ('SO10601'), ('SO10602')) AS o (no)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = o.no);
INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYAL)
SELECT o.ORDERID, 1, 1, 3, 8, 8 FROM ORDERHEADER o
 WHERE o.ORDERNO IN ('SO10601', 'SO10602') AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID);

-- The units: number, bin, pallet, status, delivery reference, transit user.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, PALLETNO, STATUSID, DELIVERYID, WIPUID, WIPSTART, CREATEUID)
SELECT nextval('gen_huid'), u.no, 1, b.BINID, u.pallet, u.status, d.DELIVERYID, u.wip,
       CASE WHEN u.wip IS NULL THEN NULL ELSE now() - interval '10 minutes' END, 0
  FROM (VALUES ('HUMV0001', 'NBLK0201', 'PLMV0001', 1053, 'MVXFER01', NULL),
               ('HUMV0002', 'NBLK0201', 'PLMV0001', 1053, 'MVXFER01', NULL),
               ('HUMV0003', 'NREC0002', 'PLMV0003', 1053, 'MVHELD01', NULL),
               ('HUMV0004', 'NBLK0202', 'PLMV0004', 1053, NULL, NULL),
               ('HUMV0005', 'NPCK0102', NULL, 1053, NULL, NULL),
               ('HUMV0006', 'NBLK0203', NULL, 1055, NULL, 103),
               ('HUMV0007', 'NBLK0102', 'PLMV0007', 1053, NULL, NULL),
               ('HUMV0008', 'NBLK0103', 'PLMV0008', 1053, NULL, NULL)) AS u (no, bin, pallet, status, delivery, wip)
  JOIN BINS b ON b.BINNO = u.bin
  LEFT JOIN DELIVERYHEADER d ON d.REF1 = u.delivery
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = u.no)
   AND NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUNO = u.no);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, DESTDIMID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.item, l.qty, l.status, l.dim, ol.ORDERLINEID, 0
  FROM (VALUES ('HUMV0001', 1, 24, 1070, NULL, NULL), ('HUMV0002', 1, 16, 1070, NULL, NULL),
               ('HUMV0002', 2, 10, 1070, NULL, NULL),
               ('HUMV0003', 4, 12, 1063, NULL, NULL), ('HUMV0003', 5, 6, 1064, NULL, NULL),
               ('HUMV0004', 3, 8, 1100, NULL, 'SO10601'), ('HUMV0004', 3, 8, 1100, NULL, 'SO10602'),
               ('HUMV0005', 2, 5, 1072, 2, NULL), ('HUMV0005', 2, 15, 1070, NULL, NULL),
               ('HUMV0006', 1, 9, 1070, NULL, NULL),
               ('HUMV0007', 4, 20, 1100, NULL, NULL), ('HUMV0008', 5, 30, 1070, NULL, NULL))
       AS l (hu, item, qty, status, dim, orderno)
  JOIN HUHEADER h ON h.HUNO = l.hu
  LEFT JOIN ORDERHEADER o ON o.ORDERNO = l.orderno
  LEFT JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = 1
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);

-- An allocation move to packing and a replenishment into a pick face.
INSERT INTO HUROUTE (ROUTENO, ROUTETYPEID, HUID, BUILDINGID, AREAID, BINID, ROUTEDESC, EXPHU, CREATEUID)
SELECT nextval('gen_routeno'), r.type, h.HUID, 1, b.AREAID, b.BINID, r.descr, 1, 102
  FROM (VALUES ('HUMV0007', 200, 'NPAK0001', 'Allocated to packing'), ('HUMV0008', 201, 'NPCK0104', 'Replenish NPCK0104'))
       AS r (hu, type, bin, descr)
  JOIN HUHEADER h ON h.HUNO = r.hu AND h.ROUTEID IS NULL
  JOIN BINS b ON b.BINNO = r.bin
 WHERE NOT EXISTS (SELECT 1 FROM HUROUTE x WHERE x.HUID = h.HUID);
UPDATE HUHEADER h SET ROUTEID = r.ROUTEID
  FROM HUROUTE r
 WHERE r.HUID = h.HUID AND h.HUNO IN ('HUMV0007', 'HUMV0008') AND h.ROUTEID IS NULL;

INSERT INTO LABELTEMPLATES (TEMPLATEDESC, TEMPLATETYPE, LABELWIDTH, LABELLENGTH, LABELGAP, ISDEFAULT, DATA)
SELECT 'Pallet label 100x150', 'PALLET', 100, 150, 3, 1,
       upper(encode(convert_to(E'\r\nN\r\nq800\r\nQ1200,24\r\nA30,30,0,4,3,3,N,"[palletno]"\r\n'
                               'A30,160,0,3,1,1,N,"[ordertypedesc] [count]"\r\nA30,200,0,3,1,1,N,"[destaddress1]"\r\n'
                               'B30,260,0,1,3,6,200,B,"[palletno]"\r\nP1\r\n', 'WIN1252'), 'hex'))
 WHERE NOT EXISTS (SELECT 1 FROM LABELTEMPLATES x WHERE x.TEMPLATETYPE = 'PALLET');
\if :{?workstation}
INSERT INTO LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE)
SELECT upper(:'workstation'), t.TEMPLATEID, 'LP01' FROM LABELTEMPLATES t WHERE t.TEMPLATETYPE = 'PALLET'
ON CONFLICT DO NOTHING;
\endif
