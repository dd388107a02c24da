-- Two instructions as the host interface writes them: move 8 units of Acme's first
-- product from the retail stores to the online shop, and write 4 units of its second
-- product off the retail stock. HUXF0001 holds retail stock for both.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT nextval('gen_huid'), 'HUXF0001', 1, 3, 1053, 0
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER WHERE HUNO = 'HUXF0001');
INSERT INTO HULINE (HULINEID, HUID, ITEMID, UNITQTY, STATUSID, CREATEUID)
SELECT nextval('gen_hulineid'), h.HUID, l.itemid, l.qty, 1070, 0
  FROM (VALUES (1, 20), (2, 10)) AS l (itemid, qty)
  JOIN HUHEADER h ON h.HUNO = 'HUXF0001'
 WHERE NOT EXISTS (SELECT 1 FROM HULINE x WHERE x.HUID = h.HUID AND x.ITEMID = l.itemid);

INSERT INTO TRANSFERHEADER (INSTRUCTIONNO, TRANSFERTYPE, SOURCE, CREATEDATE, STATUSID)
SELECT t.no, t.type, 'HOST', now() - interval '1 hour', 1901
  FROM (VALUES ('XFR-1001', 'XFER'), ('ADJ-1002', 'ADJ-SAP')) AS t (no, type)
 WHERE NOT EXISTS (SELECT 1 FROM TRANSFERHEADER x WHERE x.INSTRUCTIONNO = t.no);
-- A write-off line names the customer whose stock goes as its destination too.
INSERT INTO TRANSFERLINE (TRANSFERID, LINENO, CUSTOMERID, PRODUCTID, DESTCUSTOMERID, UNITQTY, STATUSID)
SELECT h.TRANSFERID, '1', 1, l.productid, l.dest, l.qty, 1904
  FROM (VALUES ('XFR-1001', 1, 2, 8), ('ADJ-1002', 2, 1, 4)) AS l (no, productid, dest, qty)
  JOIN TRANSFERHEADER h ON h.INSTRUCTIONNO = l.no
 WHERE NOT EXISTS (SELECT 1 FROM TRANSFERLINE x WHERE x.TRANSFERID = h.TRANSFERID);
