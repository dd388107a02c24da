-- For the receiving, offload and supplier performance reports: two accepted deliveries
-- of two suppliers today (one short of what was ordered), a PO without delivery and two
-- offloads. Marked by their PO numbers so the file loads once.
INSERT INTO POHEADER (POID, CLIENTID, PONO, PODESC, LOCATIONID, DELIVERYDATE, ALLOWPOUPDATE, ALLOWASNUPDATE,
                      ALLOWMANUPDATE, BLANKETPO, CREATEUID, STATUSID)
SELECT nextval('gen_poid'), 1, p.pono, p.descr, p.location, date_trunc('day', now()) + interval '7 hours',
       0, 0, 1, 0, 0, p.status
  FROM (VALUES ('ACM-PO-3001', 'Report demo: full delivery', 5, 1021),
               ('ACM-PO-3002', 'Report demo: short delivery', 3, 1021),
               ('ACM-PO-3003', 'Report demo: not yet delivered', 5, 1020)) AS p (pono, descr, location, status)
 WHERE NOT EXISTS (SELECT 1 FROM POHEADER WHERE CLIENTID = 1 AND PONO = 'ACM-PO-3001');

INSERT INTO DELIVERYHEADER (POID, REF1, ARRIVALDATE, STARTDATE, ACCEPTDATE, ACCEPTUID, CREATEUID)
SELECT po.POID, 'Report demo', date_trunc('day', now()) + interval '7 hours 30 minutes',
       date_trunc('day', now()) + interval '8 hours', date_trunc('day', now()) + interval '10 hours', 102, 102
  FROM POHEADER po
 WHERE po.CLIENTID = 1 AND po.PONO IN ('ACM-PO-3001', 'ACM-PO-3002')
   AND NOT EXISTS (SELECT 1 FROM DELIVERYHEADER d WHERE d.POID = po.POID);

INSERT INTO INTAKELINE (POID, DELIVERYID, ITEMID, INTAKELINENO, ORDEREDQTY, RECEIVEDQTY, STAGEDQTY, CREATEUID)
SELECT po.POID, d.DELIVERYID, l.item, l.lineno, l.ordered, l.staged, l.staged, 102
  FROM POHEADER po JOIN DELIVERYHEADER d ON d.POID = po.POID
  JOIN (VALUES ('ACM-PO-3001', 1, '1', 24, 24), ('ACM-PO-3001', 2, '2', 12, 12),
               ('ACM-PO-3002', 1, '1', 30, 18), ('ACM-PO-3002', 2, '2', 6, 0)) AS l (pono, item, lineno, ordered, staged)
    ON l.pono = po.PONO
 WHERE po.CLIENTID = 1
   AND NOT EXISTS (SELECT 1 FROM INTAKELINE i WHERE i.DELIVERYID = d.DELIVERYID);

INSERT INTO DELIVERYLINE (DELIVERYID, INTAKELINEID, ITEMID, TRANTYPEID, TRANDATE, RECEIVEDQTY, TRANUID)
SELECT i.DELIVERYID, i.INTAKELINEID, i.ITEMID, 101, date_trunc('day', now()) + interval '9 hours', i.STAGEDQTY, 102
  FROM INTAKELINE i JOIN POHEADER po ON po.POID = i.POID
 WHERE po.CLIENTID = 1 AND po.PONO IN ('ACM-PO-3001', 'ACM-PO-3002') AND i.STAGEDQTY > 0
   AND NOT EXISTS (SELECT 1 FROM DELIVERYLINE x WHERE x.INTAKELINEID = i.INTAKELINEID);

INSERT INTO DELIVERYOFFLOADS (LOADID, LOADNO, DELIVERYID, SEALNO, ADVISEDQTY, BOXCOUNT, REFERENCE1, CREATEUID, CREATEDATE)
SELECT nextval('gen_loadid'), o.loadno, d.DELIVERYID, o.seal, o.advised, o.boxes, 'Report demo', 102,
       date_trunc('day', now()) + interval '7 hours 45 minutes'
  FROM (VALUES ('ACM-PO-3001', 'OFF-3001', 'SEAL-77', 36, 36), ('ACM-PO-3002', 'OFF-3002', 'SEAL-78', 36, 18))
       AS o (pono, loadno, seal, advised, boxes)
  JOIN POHEADER po ON po.PONO = o.pono AND po.CLIENTID = 1
  JOIN DELIVERYHEADER d ON d.POID = po.POID
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYOFFLOADS x WHERE x.LOADNO = o.loadno);
