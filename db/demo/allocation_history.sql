-- For the order allocation history enquiry: this morning's allocation of SO20003 line 1
-- skipped the mixed HU and took the pick-face one, and its pick work went to
-- a scanner user and then back to unassigned.
INSERT INTO ALLOCATIONHISTORY (TRANID, TRANDATE, TRANTYPEID, ORDERID, ORDERLINEID, ITEMID, BUILDINGID, AREAID, BINID,
                               HUNO, ROUTETYPEID, ROUTEAREAID, LASTMESSAGE, QTYNW, UNITQTY)
SELECT d.tranid, date_trunc('day', now()) + d.at, 120, o.ORDERID, l.ORDERLINEID, NULL, a.BUILDINGID, a.AREAID, b.BINID,
       d.huno, 200, CASE WHEN d.msg IS NULL THEN a.AREAID END, d.msg, l.QTYORDERED, d.qty
  FROM (VALUES (990101, interval '7 hours', 'HUOA0002', 0, 'Mixed HU not allowed for this order'),
               (990102, interval '7 hours 1 minute', 'HUOA0004', 8, NULL))
       AS d (tranid, at, huno, qty, msg)
  JOIN HUHEADER h ON h.HUNO = d.huno
  JOIN BINS b ON b.BINID = h.BINID
  JOIN AREAS a ON a.AREAID = b.AREAID
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20003'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE NOT EXISTS (SELECT 1 FROM ALLOCATIONHISTORY x WHERE x.TRANID = d.tranid);

INSERT INTO HULINEJOBHISTORY (HULINEJOBHISTORYID, HULINEID, HUID, ORDERID, ORDERLINEID, TRANDATE, TRANUID, JOBUID,
                              JOBPRIORITY, JOBMETHOD)
SELECT d.id, hl.HULINEID, h.HUID, o.ORDERID, l.ORDERLINEID, date_trunc('day', now()) + d.at, 0, d.jobuid, 2, d.method
  FROM (VALUES (990101, interval '7 hours 5 minutes', 102, 'HHT'),
               (990102, interval '9 hours', NULL::integer, NULL::varchar))
       AS d (id, at, jobuid, method)
  JOIN HUHEADER h ON h.HUNO = 'HUOA0004'
  JOIN HULINE hl ON hl.HUID = h.HUID
  JOIN ORDERHEADER o ON o.ORDERNO = 'SO20003'
  JOIN ORDERLINE l ON l.ORDERID = o.ORDERID AND l.LINENO = 1
 WHERE NOT EXISTS (SELECT 1 FROM HULINEJOBHISTORY x WHERE x.HULINEJOBHISTORYID = d.id);
