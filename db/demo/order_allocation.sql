-- New Acme orders waiting for allocation, with stock for them in Northgate: a whole
-- single-item HU and a mixed HU in bulk storage (1200), and pick-face stock (1300).
-- SO20003 asks for more than there is; SO20004 is blocked.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 1, d.binid, 1053, 0
  FROM (VALUES ('HUOA0001', 5), ('HUOA0002', 6), ('HUOA0003', 10), ('HUOA0004', 11)) AS d (huno, binid)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, 1070, 0
  FROM (VALUES ('HUOA0001', 1, 24), ('HUOA0002', 2, 30), ('HUOA0002', 4, 10), ('HUOA0003', 1, 12),
               ('HUOA0004', 2, 8)) AS d (huno, itemid, qty)
  JOIN HUHEADER h ON h.HUNO = d.huno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = d.itemid);

INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, MODEID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, d.orderno, 1, 1400, d.modeid, d.priority, 1, 1, d.destno, d.destname, d.address, 'Johannesburg', '2001', 'ZA',
       date_trunc('day', now()) + interval '2 days', 0
  FROM (VALUES ('SO20001', NULL::integer, 1, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall'),
               ('SO20002', NULL, 2, 'ST002', 'Acme Rosebank', '22 Cradock Avenue'),
               ('SO20003', NULL, 2, 'ST003', 'Acme Sandton City', 'Shop 120, Sandton City'),
               ('SO20004', 1480, 3, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall'))
       AS d (orderno, modeid, priority, destno, destname, address)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, STATUSID, CREATEUID)
SELECT o.ORDERID, d.lineno, 1, d.productid, d.qty, d.qty, 1400, 0
  FROM (VALUES ('SO20001', 1, 1, 24), ('SO20001', 2, 2, 5), ('SO20002', 1, 1, 10), ('SO20002', 2, 4, 6),
               ('SO20003', 1, 2, 40), ('SO20004', 1, 1, 4)) AS d (orderno, lineno, productid, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);
