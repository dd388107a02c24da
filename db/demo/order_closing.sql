-- Two Acme orders in work to roll back or cancel: SO20030 with 5 units allocated in bulk
-- (HUOC0001, routed nowhere yet) and SO20031 with 3 units packed into the despatch unit
-- HUOC0002 on packing bench 2.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, d.orderno, 1, 1410, 2, 1, 1, 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre', 'Riverside', '8001',
       'ZA', date_trunc('day', now()) + interval '2 days', 0
  FROM (VALUES ('SO20030'), ('SO20031')) AS d (orderno)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, QTYPD, STATUSID, CREATEUID)
SELECT o.ORDERID, 1, 1, d.productid, d.qty, 0, d.al, d.pd, 1410, 0
  FROM (VALUES ('SO20030', 4, 5, 5, 0), ('SO20031', 5, 3, 0, 3)) AS d (orderno, productid, qty, al, pd)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = 1);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), d.huno, d.hutype, d.binid, 1053, 0
  FROM (VALUES ('HUOC0001', 1, 7), ('HUOC0002', 4, 14)) AS d (huno, hutype, binid)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, d.statusid, l.ORDERLINEID, 0
  FROM (VALUES ('HUOC0001', 'SO20030', 4, 5, 1100), ('HUOC0002', 'SO20031', 5, 3, 1300))
       AS d (huno, orderno, itemid, qty, statusid)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
