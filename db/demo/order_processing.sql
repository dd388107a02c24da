-- Open Acme orders for the order-processing screen: SO20101 new, for the retail stores and
-- the online shop; SO20102 partly allocated (1410); SO20103 packed and checked (1420, on the
-- checking method "Qty"); SO20104 despatched and closed. The despatch area 1500 is the
-- confirm area with its lanes.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, CHECKMETHODID,
                         DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CLOSEDATE,
                         CLOSEREASON, CREATEUID)
SELECT 1, d.orderno, 1, d.statusid, d.priority, 1, 1, d.checkmethod, d.destno, d.destname, d.address, 'Johannesburg',
       '2001', 'ZA', date_trunc('day', now()) + interval '1 day',
       CASE WHEN d.statusid = 1450 THEN now() END, CASE WHEN d.statusid = 1450 THEN 'Despatched' END, 0
  FROM (VALUES ('SO20101', 1400, 2, 0, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall'),
               ('SO20102', 1410, 1, 0, 'ST002', 'Acme Rosebank', '22 Cradock Avenue'),
               ('SO20103', 1420, 1, 1, 'ST003', 'Acme Sandton City', 'Shop 120, Sandton City'),
               ('SO20104', 1450, 3, 0, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall'))
       AS d (orderno, statusid, priority, checkmethod, destno, destname, address)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, QTYPD, QTYCK, QTYDP, STATUSID,
                       CREATEUID)
SELECT o.ORDERID, d.lineno, d.customerid, d.productid, d.nw + d.al + d.pd + d.ck + d.dp, d.nw, d.al, d.pd, d.ck, d.dp,
       o.STATUSID, 0
  FROM (VALUES ('SO20101', 1, 1, 1, 12, 0, 0, 0, 0), ('SO20101', 2, 2, 3, 6, 0, 0, 0, 0),
               ('SO20101', 3, 2, 4, 2, 0, 0, 0, 0),
               ('SO20102', 1, 1, 2, 4, 0, 0, 0, 0), ('SO20102', 2, 1, 5, 0, 8, 0, 0, 0),
               ('SO20103', 1, 1, 1, 0, 0, 5, 0, 0), ('SO20103', 2, 1, 2, 0, 0, 0, 7, 0),
               ('SO20104', 1, 1, 3, 0, 0, 0, 0, 10))
       AS d (orderno, lineno, customerid, productid, nw, al, pd, ck, dp)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);
