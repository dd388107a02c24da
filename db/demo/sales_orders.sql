-- Sales order SS20170 of the Acme store group, open, with SO20170 for Northgate Mall and
-- SO20171 for Harbour Centre (3 units of SO20170 allocated in HUOE0003); SS20172 is closed.
INSERT INTO SALESORDERS (SALESORDERID, SALESORDERNO, CLIENTID, STATUSID, DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY,
                         DESTPOSTALCODE, DESTCOUNTRYCODE, CREATEUID)
SELECT nextval('gen_salesorderid'), d.no, 1, d.status, 'GRP01', 'Acme store group', '7 Loom Street', 'Northgate',
       '2001', 'ZA', 0
  FROM (VALUES ('SS20170', 1460), ('SS20172', 1470)) AS d (no, status)
 WHERE NOT EXISTS (SELECT 1 FROM SALESORDERS x WHERE x.SALESORDERNO = d.no);

INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, SALESORDERID, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID,
                         CHECKMETHODID, DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE,
                         DUEDATE, CREATEUID)
SELECT 1, d.orderno, s.SALESORDERID, 1, 1410, 10, 1, 1, 1, d.destno, d.name, d.address, d.city, d.postal, 'ZA',
       date_trunc('day', now()) + interval '4 days', 0
  FROM (VALUES ('SO20170', 'SS20170', 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall', 'Northgate', '2001'),
               ('SO20171', 'SS20170', 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre', 'Riverside', '8001'),
               ('SO20172', 'SS20172', 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall', 'Northgate', '2001'))
       AS d (orderno, salesorderno, destno, name, address, city, postal)
  JOIN SALESORDERS s ON s.SALESORDERNO = d.salesorderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, STATUSID, CREATEUID)
SELECT o.ORDERID, 1, 1, d.productid, d.qty, d.nw, d.al, 1400, 0
  FROM (VALUES ('SO20170', 1, 8, 5, 3), ('SO20171', 2, 4, 4, 0), ('SO20172', 1, 2, 2, 0))
       AS d (orderno, productid, qty, nw, al)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = 1);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), 'HUOE0003', 1, 6, 1053, 0
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = 'HUOE0003');

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, 1, 3, 1100, l.ORDERLINEID, 0
  FROM HUHEADER h
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20170'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE h.HUNO = 'HUOE0003' AND NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
