-- The import log: the standard file types and two files as the interface-file service
-- logs them, new, for the import log screen to show and rerun: a product file whose third
-- line has no style description, and an order file of two Acme orders.
INSERT INTO FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME, DELIMITER)
SELECT nextval('gen_filetypeid'), t.descr, t.kind, t.method, ','
  FROM (VALUES ('Standard products', 'Line', 'ProcessLineSTD_BaseData'),
               ('Standard orders', 'File', 'ProcessFileSTD_Order'),
               ('Standard purchase orders', 'File', 'ProcessFileSTD_PO')) AS t (descr, kind, method)
 WHERE NOT EXISTS (SELECT 1 FROM FILETYPEHEADER f WHERE f.FILETYPEDESC = t.descr);

INSERT INTO LOGFILES (LOGFILEID, FILETYPEID, FILENAME, FOLDER, LINECOUNT, STATUSID, INTEGRATIONTYPE)
SELECT nextval('gen_logfileid'), f.FILETYPEID, d.name, 'C:\Interface\In', d.lines, 1010, 'FILE'
  FROM (VALUES ('Standard products', 'demo-products.csv', 4),
               ('Standard orders', 'demo-orders.csv', 6)) AS d (type, name, lines)
  JOIN FILETYPEHEADER f ON f.FILETYPEDESC = d.type
 WHERE NOT EXISTS (SELECT 1 FROM LOGFILES l WHERE l.FILENAME = d.name);

INSERT INTO LOGDETAIL (LOGFILEID, LINENO, INPUTLINE, STATUSID)
SELECT l.LOGFILEID, d.no, d.line, 1010
  FROM (VALUES
        ('demo-products.csv', 1, 'TOPS,APP,Apparel,TSH,T-shirts,TS110,V-neck T-shirt,WHT,White,M,Medium,2,60011001,1,48.00,109.99,0.21,0.0015,,,ZA,,W24,,,,,,,,N'),
        ('demo-products.csv', 2, 'TOPS,APP,Apparel,TSH,T-shirts,TS110,V-neck T-shirt,WHT,White,L,Large,3,60011002,1,48.00,109.99,0.23,0.0015,,,ZA,,W24,,,,,,,,N'),
        ('demo-products.csv', 3, 'TOPS,APP,Apparel,TSH,T-shirts,TS110,,BLK,Black,M,Medium,2,60011003,1,48.00,109.99,0.21,0.0015,,,ZA,,W24,,,,,,,,N'),
        ('demo-products.csv', 4, 'OUTER,APP,Apparel,JKT,Jackets,JK210,Light rain jacket,NVY,Navy,M,Medium,2,60021001,1,190.00,449.00,0.55,0.0070,,,ZA,,W24,,,,,,,,Y'),
        ('demo-orders.csv', 1, 'H,ACM,ACM-RETAIL,SO20001,5,20/01/2025,STD,,,N,,N,,,,,,ST001,Acme Northgate Mall,,Shop 14 Northgate Mall,,Johannesburg,,2001,ZA,,,,,,,,,,N,N,WEB'),
        ('demo-orders.csv', 2, 'D,60010001,6'),
        ('demo-orders.csv', 3, 'D,60010002,4'),
        ('demo-orders.csv', 4, 'H,ACM,ACM-ONLINE,SO20002,3,21/01/2025,STD,,,N,,N,,,,,,ST002,Acme Online,,12 Dock Road,,Cape Town,,8001,ZA,,,,,,,,,,N,N,WEB'),
        ('demo-orders.csv', 5, 'D,60020001,2'),
        ('demo-orders.csv', 6, 'D,60010001,1')) AS d (name, no, line)
  JOIN LOGFILES l ON l.FILENAME = d.name
 WHERE NOT EXISTS (SELECT 1 FROM LOGDETAIL x WHERE x.LOGFILEID = l.LOGFILEID AND x.LINENO = d.no);

-- The ZOV and WUL file types, and a WUL bill-of-materials file that states the gift set's
-- bill (two mugs and a towel) again, new, for the import log screen to show and run.
INSERT INTO FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME, DELIMITER)
SELECT nextval('gen_filetypeid'), t.descr, t.kind, t.method, ','
  FROM (VALUES ('ZOV products', 'Line', 'ProcessLineZOVBaseData'),
               ('ZOV suppliers', 'Line', 'ProcessLineZOVSuppliers'),
               ('ZOV purchase orders', 'File', 'ProcessFileZOVPO'),
               ('WUL bills of materials', 'File', 'ProcessFileWUL_BOM')) AS t (descr, kind, method)
 WHERE NOT EXISTS (SELECT 1 FROM FILETYPEHEADER f WHERE f.FILETYPEDESC = t.descr);

INSERT INTO LOGFILES (LOGFILEID, FILETYPEID, FILENAME, FOLDER, LINECOUNT, STATUSID, INTEGRATIONTYPE)
SELECT nextval('gen_logfileid'), f.FILETYPEID, 'demo-bom.csv', 'C:\Interface\In', 2, 1010, 'FILE'
  FROM FILETYPEHEADER f
 WHERE f.FILETYPEDESC = 'WUL bills of materials'
   AND NOT EXISTS (SELECT 1 FROM LOGFILES l WHERE l.FILENAME = 'demo-bom.csv');

INSERT INTO LOGDETAIL (LOGFILEID, LINENO, INPUTLINE, STATUSID)
SELECT l.LOGFILEID, d.no, d.line, 1010
  FROM (VALUES (1, '1000,GS700,Mug and towel gift set,EA,1,,,MG500,Stoneware mug,2,EA'),
               (2, '1000,GS700,Mug and towel gift set,EA,2,,,TW600,Bath towel,1,EA')) AS d (no, line)
  JOIN LOGFILES l ON l.FILENAME = 'demo-bom.csv'
 WHERE NOT EXISTS (SELECT 1 FROM LOGDETAIL x WHERE x.LOGFILEID = l.LOGFILEID AND x.LINENO = d.no);

