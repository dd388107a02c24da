-- For the store order report: three Acme store orders of the last week, closed with their
-- lines partly shipped (some short of stock, some in stock but not shipped), beside one
-- still in work. For the despatched order export: one Borealis and one Cobalt order
-- despatched in the last week to their stores ST003 and ST004.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, DESTNO, DESTNAME1, DESTNAME2, DESTREF,
                         NOTE1, NOTE2, DUEDATE, CREATEDATE, CLOSEDATE, DESPATCHDATE, CREATEUID)
SELECT o.clientid, o.orderno, 1, o.statusid, 5, o.destno, o.destname, o.shipto, o.destref, o.note1, o.note2,
       date_trunc('day', now()) - o.days * interval '1 day' + interval '2 days',
       date_trunc('day', now()) - o.days * interval '1 day' + interval '9 hours',
       CASE WHEN o.statusid = 1450 THEN date_trunc('day', now()) - o.days * interval '1 day' + interval '17 hours' END,
       CASE WHEN o.despatched THEN date_trunc('day', now()) - o.days * interval '1 day' + interval '14 hours' END, 0
  FROM (VALUES (1, 'SO21401', 1450, 'ST001', 'Acme Northgate Mall', NULL, NULL, NULL, NULL, 5, false),
               (1, 'SO21402', 1450, 'ST002', 'Acme Harbour Centre', NULL, NULL, NULL, NULL, 3, false),
               (1, 'SO21403', 1450, 'ST001', 'Acme Northgate Mall', NULL, NULL, NULL, NULL, 1, false),
               (1, 'SO21404', 1410, 'ST002', 'Acme Harbour Centre', NULL, NULL, NULL, NULL, 1, false),
               (2, 'SO21411', 1450, 'ST003', 'Borealis Peak Outfitters', 'Peak receiving', 'ZREP;store replenishment',
                'DLV-5521;', 'BPO-8812;', 4, true),
               (3, 'SO21412', 1450, 'ST004', 'Cobalt Home Central', 'Central back door', 'ZSTD',
                'DLV-5530', 'CPO-1204;urgent', 2, true))
       AS o (clientid, orderno, statusid, destno, destname, shipto, destref, note1, note2, days, despatched)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.CLIENTID = o.clientid AND x.ORDERNO = o.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYSD, QTYCM, QTYRB, STATUSID, CREATEUID)
SELECT o.ORDERID, l.lineno, l.customerid, l.productid, l.ordered, l.shipped, l.cm, l.rb, 1450, 0
  FROM (VALUES ('SO21401', 1, 1, 1, 24, 24, 0, 0), ('SO21401', 2, 1, 2, 12, 8, 4, 1),
               ('SO21401', 3, 1, 4, 6, 0, 6, 6), ('SO21402', 1, 1, 3, 18, 10, 8, 2),
               ('SO21402', 2, 1, 5, 4, 4, 0, 0), ('SO21403', 1, 1, 1, 30, 20, 10, 4),
               ('SO21404', 1, 1, 2, 10, 0, 0, 0),
               ('SO21411', 1, 3, 6, 5, 5, 0, 0), ('SO21411', 2, 3, 7, 2, 2, 0, 0),
               ('SO21412', 1, 5, 8, 36, 36, 0, 0), ('SO21412', 2, 5, 9, 10, 6, 4, 0))
       AS l (orderno, lineno, customerid, productid, ordered, shipped, cm, rb)
  JOIN ORDERHEADER o ON o.ORDERNO = l.orderno AND o.CLIENTID IN (1, 2, 3)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = l.lineno);

-- What went out of the two despatched orders, in units of two despatch units each.
INSERT INTO STOCKDESPATCHED (TRANDATE, ORDERID, ORDERLINEID, ITEMID, HUNO, UNITQTY)
SELECT o.DESPATCHDATE, o.ORDERID, ol.ORDERLINEID, d.itemid, d.huno, d.qty
  FROM (VALUES ('SO21411', 1, 9, 'SODU00001', 3), ('SO21411', 1, 9, 'SODU00002', 2),
               ('SO21411', 2, 10, 'SODU00002', 2), ('SO21412', 1, 12, 'SODU00003', 36),
               ('SO21412', 2, 13, 'SODU00004', 6))
       AS d (orderno, lineno, itemid, huno, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno AND o.CLIENTID IN (2, 3)
  JOIN ORDERLINE ol ON ol.ORDERID = o.ORDERID AND ol.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.ORDERID = o.ORDERID AND x.HUNO = d.huno
                      AND x.ORDERLINEID = ol.ORDERLINEID);
