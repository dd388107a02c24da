-- Orders for the orders screen: SO20150 new, SO20151 in work and blocked with a line under
-- investigation (2 units of HUOE0001, previously allocated), SO20152 back order, SO20153
-- closed and unblocked; SO20150's line came from an import line with two serial numbers.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, MODEID, PRIORITY, COURIERID, SERVICELEVELID,
                         DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE,
                         CLOSEDATE, CLOSEREASON, CREATEUID)
SELECT 1, d.orderno, 1, d.statusid, d.modeid, 5, 1, 1, 'ST002', 'Acme Harbour Centre', 'Shop 3, Harbour Centre',
       'Riverside', '8001', 'ZA', date_trunc('day', now()) + interval '3 days',
       CASE WHEN d.statusid = 1450 THEN now() - interval '1 day' END,
       CASE WHEN d.statusid = 1450 THEN 'CompleteLines' END, 0
  FROM (VALUES ('SO20150', 1400, NULL::integer), ('SO20151', 1410, 1480), ('SO20152', 1420, NULL),
               ('SO20153', 1450, 1490)) AS d (orderno, statusid, modeid)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, QTYAL, QTYIN, QTYCM, STATUSID,
                       CREATEUID)
SELECT o.ORDERID, 1, 1, d.productid, d.qty, d.nw, d.al, d.inv, d.cm, o.STATUSID, 0
  FROM (VALUES ('SO20150', 3, 4, 4, 0, 0, 0), ('SO20151', 2, 5, 1, 2, 2, 0), ('SO20152', 1, 6, 6, 0, 0, 0),
               ('SO20153', 5, 2, 0, 0, 0, 2)) AS d (orderno, productid, qty, nw, al, inv, cm)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = 1);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), 'HUOE0001', 1, 4, 1053, 0
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = 'HUOE0001');

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, PREVSTATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, 2, d.qty, d.statusid, d.prev, l.ORDERLINEID, 0
  FROM (VALUES (2, 1112, 1100), (2, 1100, NULL::integer)) AS d (qty, statusid, prev)
  JOIN HUHEADER h ON h.HUNO = 'HUOE0001'
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20151'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);

INSERT INTO ORDERLINEDETAIL (ORDERLINEID, LINENO, QTYORDERED, INPUTLINE, CREATEUID)
SELECT l.ORDERLINEID, 1, 4, 'SO20150;ST002;ACME-SKU-3;4;<SerNo>SN-40001</SerNo><SerNo>SN-40002</SerNo>', 0
  FROM ORDERHEADER o
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE o.ORDERNO = 'SO20150' AND NOT EXISTS (SELECT 1 FROM ORDERLINEDETAIL x WHERE x.ORDERLINEID = l.ORDERLINEID);
