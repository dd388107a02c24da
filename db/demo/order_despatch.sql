-- Acme orders ready to leave Northgate, their DUs on the Sun Couriers lane (NDSP0001):
-- SO20201 packed in two DUs on pallet PLT20201; SO20202 checked (method Qty) in one DU;
-- SO20203 a wave order whose picked stock goes back to available when it is released.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, CHECKMETHODID,
                         DESTNO, DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, d.orderno, d.typeid, 1420, 2, 1, 1, d.checkmethod, 'ST002', 'Acme Rosebank', '22 Cradock Avenue',
       'Johannesburg', '2001', 'ZA', date_trunc('day', now()) + interval '1 day', 0
  FROM (VALUES ('SO20201', 1, 0), ('SO20202', 1, 1), ('SO20203', 3, 0)) AS d (orderno, typeid, checkmethod)
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = d.orderno);

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYPD, QTYCK, STATUSID, CREATEUID)
SELECT o.ORDERID, d.lineno, 1, d.productid, d.pd + d.ck, d.pd, d.ck, 1420, 0
  FROM (VALUES ('SO20201', 1, 1, 6, 0), ('SO20201', 2, 2, 4, 0), ('SO20202', 1, 3, 0, 5), ('SO20203', 1, 4, 3, 0))
       AS d (orderno, lineno, productid, pd, ck)
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, PALLETNO, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 4, 15, 1053, d.pallet, 0
  FROM (VALUES ('W2020101', 'PLT20201'), ('W2020102', 'PLT20201'), ('W2020201', NULL), ('W2020301', NULL))
       AS d (huno, pallet)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, d.statusid, l.ORDERLINEID, 0
  FROM (VALUES ('W2020101', 'SO20201', 1, 1, 6, 1300), ('W2020102', 'SO20201', 2, 2, 4, 1300),
               ('W2020201', 'SO20202', 1, 3, 5, 1305), ('W2020301', 'SO20203', 1, 4, 3, 1300))
       AS d (huno, orderno, lineno, itemid, qty, statusid)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN ORDERHEADER o ON o.ORDERNO = d.orderno
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);
