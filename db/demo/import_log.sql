-- The import log screen: one file in each status. A product file rejected on its
-- second line, a correct one, an accepted order file and a queued XML file.
INSERT INTO FILETYPEHEADER (FILETYPEID, FILETYPEDESC, PROCESSTYPE, METHODNAME, DELIMITER)
SELECT nextval('gen_filetypeid'), 'XML orders', 'XML_Line', 'ProcessLineXMLOrder', NULL
 WHERE NOT EXISTS (SELECT 1 FROM FILETYPEHEADER f WHERE f.FILETYPEDESC = 'XML orders');

INSERT INTO LOGFILES (LOGFILEID, FILETYPEID, FILENAME, FOLDER, LINECOUNT, CREATEDATE, PROCESSDATE, ACCEPTDATE,
                      ACCEPTUID, LASTERROR, LASTERRORDATA, STATUSID, INTEGRATIONTYPE)
SELECT nextval('gen_logfileid'), f.FILETYPEID, d.name, 'C:\Interface\In', d.lines, now() - d.age, now() - d.age,
       CASE WHEN d.status = 1013 THEN now() - d.age END,
       CASE WHEN d.status = 1013 THEN (SELECT min(UID) FROM SYSUSERS) END,
       d.err, d.errdata, d.status, 'FILE'
  FROM (VALUES ('Standard products', 'demo-products-rejected.csv', 2, 1012, interval '1 day',
                'Style description is required', 'SKU=60031002'),
               ('Standard products', 'demo-products-correct.csv', 1, 1011, interval '2 days', NULL, NULL),
               ('Standard orders', 'demo-orders-accepted.csv', 2, 1013, interval '3 days',
                'Invalid client number', 'CLIENTNO=XYZ'),
               ('XML orders', 'demo-orders.xml', 1, 1014, interval '4 hours', NULL, NULL))
       AS d (type, name, lines, status, age, err, errdata)
  JOIN FILETYPEHEADER f ON f.FILETYPEDESC = d.type
 WHERE NOT EXISTS (SELECT 1 FROM LOGFILES l WHERE l.FILENAME = d.name);

INSERT INTO LOGDETAIL (LOGFILEID, LINENO, INPUTLINE, RESULTMESSAGE, RESULTDATA, STATUSID)
SELECT l.LOGFILEID, d.no, d.line, d.msg, d.data, d.status
  FROM (VALUES
        ('demo-products-rejected.csv', 1, 'TOPS,APP,Apparel,TSH,T-shirts,TS310,Crew T-shirt,GRY,Grey,M,Medium,2,60031001,1,45.00,99.99,0.20,0.0015,,,ZA,,W24,,,,,,,,N', NULL, NULL, 1011),
        ('demo-products-rejected.csv', 2, 'TOPS,APP,Apparel,TSH,T-shirts,TS310,,GRY,Grey,L,Large,3,60031002,1,45.00,99.99,0.22,0.0015,,,ZA,,W24,,,,,,,,N', 'Style description is required', 'SKU=60031002', 1012),
        ('demo-products-correct.csv', 1, 'TOPS,APP,Apparel,TSH,T-shirts,TS410,Polo shirt,RED,Red,M,Medium,2,60041001,1,65.00,149.99,0.25,0.0018,,,ZA,,W24,,,,,,,,N', NULL, NULL, 1011),
        ('demo-orders-accepted.csv', 1, 'H,XYZ,ACM-RETAIL,SO20090,5,20/01/2025,STD,,,N,,N,,,,,,ST001,Acme Northgate Mall,,Shop 14 Northgate Mall,,Johannesburg,,2001,ZA,,,,,,,,,,N,N,WEB', NULL, NULL, 1010),
        ('demo-orders-accepted.csv', 2, 'D,60010001,2', NULL, NULL, 1010),
        ('demo-orders.xml', 1, '<order no="SO20100" client="ACM"/>', NULL, NULL, 1010)) AS d (name, no, line, msg, data, status)
  JOIN LOGFILES l ON l.FILENAME = d.name
 WHERE NOT EXISTS (SELECT 1 FROM LOGDETAIL x WHERE x.LOGFILEID = l.LOGFILEID AND x.LINENO = d.no);
