-- Kanban cards: Acme's assembly lines 0003 and 0004 (the two customers whose pick lists
-- print). Line 3 has two unprinted cards from one source area and a printed batch; line 4
-- one unprinted card from two source areas.
INSERT INTO CUSTOMERS (CUSTOMERID, CLIENTID, CUSTOMERNO, CUSTOMERDESC, CREATEUID)
SELECT nextval('gen_customerid'), 1, c.no, c.descr, 0
  FROM (VALUES ('0003', 'Acme assembly line 3'), ('0004', 'Acme assembly line 4')) AS c (no, descr)
 WHERE NOT EXISTS (SELECT 1 FROM CUSTOMERS x WHERE x.CLIENTID = 1 AND x.CUSTOMERNO = c.no);
INSERT INTO ITEMS (ITEMID, PRODUCTID, CUSTOMERID, STATUSID, CREATEUID)
SELECT nextval('gen_itemid'), p.id, c.CUSTOMERID, 1003, 0
  FROM CUSTOMERS c CROSS JOIN (VALUES (1), (4)) AS p (id)
 WHERE c.CLIENTID = 1 AND c.CUSTOMERNO IN ('0003', '0004')
   AND NOT EXISTS (SELECT 1 FROM ITEMS x WHERE x.CUSTOMERID = c.CUSTOMERID AND x.PRODUCTID = p.id);

WITH ids AS MATERIALIZED (SELECT nextval('gen_kanbanprocessid') AS process, nextval('gen_kanbancardprintid') AS print)
INSERT INTO KANBANCARDS (PROCESSID, BINID, ITEMID, QTY, CARDCODE, LINESIDECODE, SOURCEBINS, SOURCEAREAS, CREATEUID,
                         STATUSID, PRINTID, PRINTDATE, PRINTUID)
SELECT ids.process, b.BINID, i.ITEMID, k.qty, k.code, k.line, k.bins, k.areas, 103, k.status,
       CASE WHEN k.status = 0 THEN NULL ELSE ids.print END, CASE WHEN k.status = 0 THEN NULL ELSE now() - interval '2 hours' END,
       CASE WHEN k.status = 0 THEN NULL ELSE 103 END
  FROM ids CROSS JOIN (VALUES
        ('0003', 1, 'NPCK0101', 20, '90001', 'L003', 'NBLK0101', '1200', 0),
        ('0003', 4, 'NPCK0102', 10, '90002', 'L003', 'NBLK0102', '1200', 0),
        ('0003', 1, 'NPCK0101', 15, '90003', 'L003', 'NBLK0101', '1200', 1),
        ('0003', 4, 'NPCK0102', 5, '90004', 'L003', 'NBLK0102', '1200', 1),
        ('0004', 1, 'NPCK0103', 12, '90005', 'L004', 'NBLK0201,NPD0100', '1200,1810', 0))
       AS k (customer, product, bin, qty, code, line, bins, areas, status)
  JOIN CUSTOMERS c ON c.CLIENTID = 1 AND c.CUSTOMERNO = k.customer
  JOIN ITEMS i ON i.CUSTOMERID = c.CUSTOMERID AND i.PRODUCTID = k.product
  JOIN BINS b ON b.BINNO = k.bin
 WHERE NOT EXISTS (SELECT 1 FROM KANBANCARDS x WHERE x.CARDCODE = k.code);
