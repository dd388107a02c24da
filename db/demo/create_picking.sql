-- Picking to create: SO20301 has pick-ready stock (1105) on two idle, unrouted HUs in the
-- Northgate pick faces; the T-shirts and jackets carry product cubes. A third DU box
-- beside the two cartons, and the "DU" and "DU SUMMARY" labels routed like the others.
INSERT INTO DIMENSIONS (DIMENSIONID, DIMENSIONCODE, DIMENSIONDESC, DIMLENGTH, DIMWIDTH, DIMHEIGHT, DIMCUBE, DIMTYPEHU,
                        DIMTYPEBIN, DIMTYPEDU, DIMTYPEDUCONFIRM, TRANUID)
SELECT 7, 'CTN3', 'Extra large carton', 800, 500, 500, 0.2, 0, 0, 1, 1, 0
 WHERE NOT EXISTS (SELECT 1 FROM DIMENSIONS x WHERE x.DIMENSIONCODE = 'CTN3' OR x.DIMENSIONID = 7);

INSERT INTO ORDERHEADER (CLIENTID, ORDERNO, ORDERTYPEID, STATUSID, PRIORITY, COURIERID, SERVICELEVELID, DESTNO,
                         DESTNAME1, DESTADDRESS1, DESTCITY, DESTPOSTALCODE, DESTCOUNTRYCODE, DUEDATE, CREATEUID)
SELECT 1, 'SO20301', 1, 1410, 1, 1, 1, 'ST003', 'Acme Sandton City', 'Shop 120, Sandton City', 'Johannesburg', '2001',
       'ZA', date_trunc('day', now()) + interval '1 day', 0
 WHERE NOT EXISTS (SELECT 1 FROM ORDERHEADER x WHERE x.ORDERNO = 'SO20301');

INSERT INTO ORDERLINE (ORDERID, LINENO, CUSTOMERID, PRODUCTID, QTYORDERED, QTYPR, STATUSID, CREATEUID)
SELECT o.ORDERID, d.lineno, 1, d.productid, d.qty, d.qty, 1410, 0
  FROM (VALUES (1, 1, 20), (2, 4, 12)) AS d (lineno, productid, qty)
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20301'
 WHERE NOT EXISTS (SELECT 1 FROM ORDERLINE x WHERE x.ORDERID = o.ORDERID AND x.LINENO = d.lineno);

INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), d.huno, 1, d.binid, 1053, 0
  FROM (VALUES ('HUCP0001', 12), ('HUCP0002', 11)) AS d (huno, binid)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUNO = d.huno);

INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, ORDERLINEID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, d.itemid, d.qty, 1105, l.ORDERLINEID, 0
  FROM (VALUES ('HUCP0001', 1, 1, 20), ('HUCP0002', 2, 4, 12)) AS d (huno, lineno, itemid, qty)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20301'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = d.lineno
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID);

INSERT INTO LABELTEMPLATES (TEMPLATEDESC, TEMPLATETYPE, LABELWIDTH, LABELLENGTH, LABELGAP, ISDEFAULT, DATA)
SELECT t.descr, t.type, 100, 75, 3, 1, upper(encode(convert_to(t.body, 'WIN1252'), 'hex'))
  FROM (VALUES ('DU label', 'DU',
                E'\r\nN\r\nq800\r\nQ600,24\r\nA30,30,0,4,2,2,N,"[duno]"\r\nA30,110,0,3,1,1,N,"Order [orderno]  Priority [priority]"\r\n'
                'A30,150,0,3,1,1,N,"Box [dimcode]  Bin [binno]"\r\nB30,200,0,1,3,6,160,B,"[duno]"\r\nP1\r\n'),
               ('DU summary label', 'DU SUMMARY',
                E'\r\nN\r\nq800\r\nQ600,24\r\nA30,30,0,4,1,1,N,"Order [orderno]  Priority [priority]"\r\n'
                'A30,90,0,3,1,1,N,"[dimcode_1] [dimqty_1]  [dimcode_2] [dimqty_2]  [dimcode_3] [dimqty_3]"\r\n'
                'A30,130,0,3,1,1,N,"[dimcode_4] [dimqty_4]  [dimcode_5] [dimqty_5]  [dimcode_6] [dimqty_6]"\r\nP1\r\n'))
       AS t (descr, type, body)
 WHERE NOT EXISTS (SELECT 1 FROM LABELTEMPLATES x WHERE x.TEMPLATETYPE = t.type);

\if :{?workstation}
INSERT INTO LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE)
SELECT upper(:'workstation'), t.TEMPLATEID, 'LP01' FROM LABELTEMPLATES t WHERE t.TEMPLATETYPE IN ('DU', 'DU SUMMARY')
ON CONFLICT DO NOTHING;
\endif
