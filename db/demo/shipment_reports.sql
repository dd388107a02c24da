-- For the shipments and timing reports: order SO20901 picked, packed, despatched and
-- shipped last week on two shipments, its three despatch units archived with several
-- lines each (one without a dimension); and a closed PO delivered twice.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, WIPDATE,
                         FIRSTPACKTIME, DESPATCHDATE, CLOSEDATE, CREATEUID)
SELECT 1, 'SO20901', 1, 1490, 10, 1, 1, 'ST002', 'Acme Rosebank', '22 Cradock Avenue', 'Johannesburg', '2001', 'ZA',
       date_trunc('day', now()) - interval '4 days', date_trunc('day', now()) - interval '4 days' + interval '8 hours',
       date_trunc('day', now()) - interval '4 days' + interval '11 hours',
       date_trunc('day', now()) - interval '4 days' + interval '15 hours',
       date_trunc('day', now()) - interval '2 days', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER WHERE CLIENTID = 1 AND ORDERNO = 'SO20901');

INSERT INTO SHIPMENTS (SHIPMENTID, SHIPMENTDESC, SHIPMENTREF, SHIPPEDDATE, CREATEDATE)
SELECT 980000 + s.n, s.descr, s.ref, date_trunc('day', now()) - s.days * interval '1 day' + interval '16 hours',
       date_trunc('day', now()) - s.days * interval '1 day' + interval '16 hours'
  FROM (VALUES (1, 'Report demo shipment A', 'RDA', 3), (2, 'Report demo shipment B', 'RDB', 2)) AS s (n, descr, ref, days)
 WHERE NOT EXISTS (SELECT 1 FROM SHIPMENTS x WHERE x.SHIPMENTID = 980000 + s.n);

INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, HUWEIGHT, TRACKINGNO, DIMENSIONID, SHIPMENTID, CONFIRMDATE, CREATEUID)
SELECT 980000 + d.n, 'RDDU' || d.n, 1, d.kg, 'RDTRK' || d.n,
       CASE WHEN d.sized THEN (SELECT min(DIMENSIONID) FROM DIMENSIONS) END, 980000 + d.ship,
       date_trunc('day', now()) - interval '4 days' + interval '14 hours', 0
  FROM (VALUES (1, 12.5, true, 1), (2, 8.25, true, 1), (3, 3.0, false, 2)) AS d (n, kg, sized, ship)
 WHERE NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUID = 980000 + d.n);

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, REASONID, ORDERID, SHIPMENTID, HUID, HUNO, ITEMID, UNITQTY, ADJNOTE1)
SELECT s.SHIPPEDDATE, 0, 300, o.ORDERID, h.SHIPMENTID, h.HUID, h.HUNO, l.item, -l.qty, 'Shipment demo'
  FROM HUARCHIVE h JOIN SHIPMENTS s ON s.SHIPMENTID = h.SHIPMENTID
  CROSS JOIN (VALUES (1, 6), (2, 4), (3, 2)) AS l (item, qty)
  JOIN ORDERHEADER o ON o.CLIENTID = 1 AND o.ORDERNO = 'SO20901'
 WHERE h.HUID BETWEEN 980001 AND 980003
   AND NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.ADJNOTE1 = 'Shipment demo');

INSERT INTO STOCKDESPATCHED (TRANDATE, ORDERID, HUID, ITEMID, UNITQTY)
SELECT o.DESPATCHDATE, o.ORDERID, h.HUID, 1, 12
  FROM ORDERHEADER o JOIN HUARCHIVE h ON h.HUID BETWEEN 980001 AND 980003
 WHERE o.CLIENTID = 1 AND o.ORDERNO = 'SO20901'
   AND NOT EXISTS (SELECT 1 FROM STOCKDESPATCHED x WHERE x.HUID = h.HUID);

INSERT INTO POHEADER (POID, CLIENTID, PONO, PODESC, LOCATIONID, ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE,
                      BLANKETPO, CREATEUID, STATUSID, CREATEDATE, CLOSEDATE, CLOSEUID)
SELECT nextval('gen_poid'), 1, 'ACM-PO-3010', 'Timing demo: two deliveries', 5, 0, 0, 1, 0, 0, 1021,
       date_trunc('day', now()) - interval '6 days', date_trunc('day', now()) - interval '1 day', 0
 WHERE NOT EXISTS (SELECT 1 FROM POHEADER WHERE CLIENTID = 1 AND PONO = 'ACM-PO-3010');

INSERT INTO DELIVERYHEADER (POID, REF1, STARTDATE, ACCEPTDATE, ACCEPTUID, CREATEUID)
SELECT po.POID, 'Timing demo', date_trunc('day', now()) - d.days * interval '1 day' + interval '8 hours',
       date_trunc('day', now()) - d.days * interval '1 day' + interval '11 hours', 102, 102
  FROM POHEADER po CROSS JOIN (VALUES (4), (2)) AS d (days)
 WHERE po.CLIENTID = 1 AND po.PONO = 'ACM-PO-3010'
   AND NOT EXISTS (SELECT 1 FROM DELIVERYHEADER x WHERE x.POID = po.POID);
