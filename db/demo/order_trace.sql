-- SO20140: an Acme order to trace. Two lines, moved (HU move, picking convert, DU seal),
-- one count correction, three units still held in NPAK0001, units despatched and
-- shipped on two shipments, and a VAS text of three lines (the middle one blank).
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, COURIERREF,
                         VAS, VASTEXT, CREATEUID)
SELECT 1, 'SO20140', 1, 1410, 3, 1, 1, 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre', 'Riverside', '8001',
       'ZA', date_trunc('day', now()) + interval '1 day', 'SUN-TRACE-77', 1,
       'Price label on every unit' || chr(13) || chr(10) || chr(13) || chr(10) || '  Pack shirts folded, two per bag', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = 'SO20140');

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, QTYSD, STATUSID, CREATEUID)
SELECT o.ORDERID, d.lineno, 1, d.productid, d.qty, d.nw, d.al, d.sd, 1410, 0
  FROM (VALUES (1, 1, 8, 0, 0, 8), (2, 2, 6, 1, 3, 2)) AS d (lineno, productid, qty, nw, al, sd)
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20140'
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, TRACKINGNO, CREATEUID)
SELECT nextval('gen_huid'), 'HUOT0001', 4, 13, 1053, 'SUNT0001', 0
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = 'HUOT0001');

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, 2, 3, 1100, l.ORDERLINEID, 0
  FROM HUHEADER h
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20140'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 2
 WHERE h.HUNO = 'HUOT0001' AND NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);

INSERT INTO MOVEMENTS (TRANDATE, TRANUID, TRANTYPEID, TRANQTY, ITEMID, FROMBINID, FROMHUNO, TOBINID, TOHUNO, ORDERID,
                       ORDERLINEID)
SELECT date_trunc('day', now()) - interval '1 day' + d.at, d.uid, d.trantype, d.qty, d.itemid, d.frombin, d.fromhu,
       d.tobin, d.tohu, o.ORDERID, l.ORDERLINEID
  FROM (VALUES (1, interval '8 hours', 103, 110, 8, 1, 3, 'HU00000001', 9, 'HU00000001'),
               (1, interval '9 hours', 103, 119, 8, 1, 9, 'HU00000001', 13, 'HUOT0002'),
               (1, interval '10 hours', 102, 127, 8, 1, 13, 'HUOT0002', 17, 'HUOT0002'),
               (2, interval '9 hours 30 minutes', 101, 119, 5, 2, 9, 'HU00000001', 13, 'HUOT0001'),
               (2, interval '11 hours', 103, 127, 2, 2, 13, 'HUOT0001', 17, 'HUOT0003'))
       AS d (lineno, at, uid, trantype, qty, itemid, frombin, fromhu, tobin, tohu)
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20140'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS x WHERE x.ORDERLINEID = l.ORDERLINEID);

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BINID, HUNO, ORDERID, ORDERLINEID)
SELECT date_trunc('day', now()) - interval '1 day' + interval '10 hours 30 minutes', 102, 502, 2, -1, 13, 'HUOT0001',
       o.ORDERID, l.ORDERLINEID
  FROM ORDERHEADER o
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 2
 WHERE o.ORDERNO = 'SO20140'
   AND NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.ORDERID = o.ORDERID AND x.REASONID = 502);

INSERT INTO SHIPMENTS (SHIPMENTDESC, COURIERID, STATUSID, SHIPPEDDATE, SHIPPEDUID, CREATEUID)
SELECT d.descr, 1, 1550, date_trunc('day', now()) - interval '1 day' + d.at, 102, 0
  FROM (VALUES ('SHIP-TRACE-01', interval '12 hours'), ('SHIP-TRACE-02', interval '15 hours')) AS d (descr, at)
 WHERE NOT EXISTS (SELECT 1 FROM SHIPMENTS x WHERE x.SHIPMENTDESC = d.descr);

-- The despatched DUs, archived with their tracking numbers once shipped.
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, BINID, STATUSID, TRACKINGNO, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 4, 17, 1053, d.tracking, 0
  FROM (VALUES ('HUOT0002', 'SUNT0002'), ('HUOT0003', 'SUNT0003')) AS d (huno, tracking)
 WHERE NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUNO = d.huno);

INSERT INTO STOCKDESPATCHED (TRANDATE, TRANUID, ORDERID, ORDERLINEID, BUILDINGID, AREAID, BINID, HUNO, HUID, ITEMID,
                             UNITQTY)
SELECT date_trunc('day', now()) - interval '1 day' + interval '11 hours 30 minutes', 103, o.ORDERID, l.ORDERLINEID, 1,
       5, 17, a.HUNO, a.HUID, l.PRODUCTID, d.qty
  FROM (VALUES (1, 'HUOT0002', 8), (2, 'HUOT0003', 2)) AS d (lineno, huno, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20140'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = d.lineno
  JOIN HUARCHIVE a ON a.HUNO = d.huno
 WHERE NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID AND x.HUNO = d.huno);

-- Line 1 went out on the first shipment in two bookings, line 2 on the second.
INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ITEMID, UNITQTY, BINID, HUNO, HUID, ORDERID, ORDERLINEID,
                              SHIPMENTID)
SELECT s.SHIPPEDDATE, 102, 300, l.PRODUCTID, d.qty, 17, a.HUNO, a.HUID, o.ORDERID, l.ORDERLINEID, s.SHIPMENTID
  FROM (VALUES (1, 'HUOT0002', 5, 'SHIP-TRACE-01'), (1, 'HUOT0002', 3, 'SHIP-TRACE-01'),
               (2, 'HUOT0003', 2, 'SHIP-TRACE-02')) AS d (lineno, huno, qty, shipment)
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20140'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = d.lineno
  JOIN HUARCHIVE a ON a.HUNO = d.huno
  JOIN SHIPMENTS s ON s.SHIPMENTDESC = d.shipment
 WHERE NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.ORDERID = o.ORDERID AND x.REASONID = 300);
