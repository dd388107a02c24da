-- Pick work to hand out on the order-assignment screen: SO21001 allocated in bulk,
-- SO21002 pick-ready on a pick face, one line already taken by a scanner. Then a few
-- HU substitutions and despatched units for the despatch enquiries, all of today.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTCITY, DUEDATE, CREATEUID)
SELECT 1, d.orderno, 1, 1410, 2, 1, 1, d.destno, d.destname, 'Johannesburg', date_trunc('day', now()) + interval '1 day', 0
  FROM (VALUES ('SO21001', 'ST002', 'Acme Rosebank'), ('SO21002', 'ST003', 'Acme Sandton City')) AS d (orderno, destno, destname)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, STATUSID, CREATEUID)
SELECT o.ORDERID, d.lineno, 1, d.productid, d.qty, 0, d.qty, 1410, 0
  FROM (VALUES ('SO21001', 1, 1, 6), ('SO21001', 2, 2, 4), ('SO21002', 1, 4, 3)) AS d (orderno, lineno, productid, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 1, d.binid, 1053, 0
  FROM (VALUES ('HUPA0001', 5), ('HUPA0002', 10)) AS d (huno, binid)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, JOBUID, JOBMETHOD, JOBMODIFYUID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, d.statusid, ol.ORDERLINEID, d.jobuid, d.jobmethod, d.jobuid, 0
  FROM (VALUES ('HUPA0001', 'SO21001', 1, 1, 6, 1100, NULL::integer, NULL::varchar),
               ('HUPA0001', 'SO21001', 2, 2, 4, 1100, NULL, NULL),
               ('HUPA0002', 'SO21002', 1, 4, 3, 1105, 1, 'HHT'))
       AS d (huno, orderno, lineno, itemid, qty, statusid, jobuid, jobmethod)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
  JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.ORDERLINEID = ol.ORDERLINEID);

INSERT INTO HUSUBST (TRANQTY, TRANUID, FROMBUILDINGID, FROMAREAID, FROMBINID, FROMHUNO, TOBUILDINGID, TOAREAID,
                     TOBINID, TOHUNO)
SELECT d.qty, 1, fa.BUILDINGID, fb.AREAID, fb.BINID, d.fromhu, ta.BUILDINGID, tb.AREAID, tb.BINID, d.tohu
  FROM (VALUES (2, 5, 'HUOA0001', 10, 'HUOA0003'), (1, 6, 'HUOA0002', 11, 'HUOA0004')) AS d (qty, frombin, fromhu, tobin, tohu)
  JOIN BINS fb ON fb.BINID = d.frombin JOIN AREAS fa ON fa.AREAID = fb.AREAID
  JOIN BINS tb ON tb.BINID = d.tobin JOIN AREAS ta ON ta.AREAID = tb.AREAID
 WHERE NOT EXISTS (SELECT 1 FROM HUSUBST x WHERE x.FROMHUNO = d.fromhu AND x.TOHUNO = d.tohu);

INSERT INTO STOCKDESPATCHED (TRANUID, ORDERID, BUILDINGID, AREAID, BINID, HUNO, ITEMID, UNITQTY)
SELECT 1, o.ORDERID, a.BUILDINGID, b.AREAID, b.BINID, d.huno, d.itemid, d.qty
  FROM (VALUES ('SO20001', 'DUDEMO0001', 1, 12), ('SO20002', 'DUDEMO0002', 2, 8)) AS d (orderno, huno, itemid, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
  JOIN BINS b ON b.BINID = 5 JOIN AREAS a ON a.AREAID = b.AREAID
 WHERE NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.HUNO = d.huno);
