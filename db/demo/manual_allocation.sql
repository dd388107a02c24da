-- A new Acme order for manual allocation: its product lies in bulk storage (HUOA0002)
-- and in a pick face (HUOA0004), so with the pick faces as target area one HU becomes
-- pick ready in place and the other is allocated and routed there.
INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, 'SO20020', 1, 1400, 2, 1, 1, 'ST001', 'Acme Northgate Mall', 'Shop 14, Northgate Mall', 'Johannesburg',
       '2001', 'ZA', date_trunc('day', now()) + interval '3 days', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = 'SO20020');

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYNW, STATUSID, CREATEUID)
SELECT o.ORDERID, 1, 1, 2, 12, 12, 1400, 0
  FROM ORDERHEADER o
 WHERE o.ORDERNO = 'SO20020'
   AND NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = 1);
