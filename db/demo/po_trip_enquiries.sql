-- For the PO and trip enquiries: an Acme PO delivered in two deliveries, its lines on
-- an ASN with two pallets, and a few days of scanner trips between Northgate's
-- receiving doors and bulk bins. Marked by the PO and ASN numbers and the trips' HUs,
-- so the file loads once.
INSERT INTO POHEADER (POID, CLIENTID, PONO, PODESC, LOCATIONID, ALLOWPOUPDATE, ALLOWASNUPDATE, ALLOWMANUPDATE,
                      BLANKETPO, CREATEUID, STATUSID, CREATEDATE)
SELECT nextval('gen_poid'), 1, 'ACM-PO-3101', 'Enquiry demo: two deliveries', 5, 0, 0, 1, 0, 102, 1021,
       date_trunc('day', now()) - interval '4 days'
 WHERE NOT EXISTS (SELECT 1 FROM POHEADER WHERE CLIENTID = 1 AND PONO = 'ACM-PO-3101');

INSERT INTO ASNHEADER (ASNID, ASNNO, CLIENTID, ASNSOURCE, DESCRIPTION, REF1, CREATEUID, STATUSID, CREATEDATE)
SELECT nextval('gen_asnid'), 'ACM-ASN-3101', 1, 'Internal', 'Loomcraft shipment 3101', 'ST31', 102, 1023,
       date_trunc('day', now()) - interval '3 days'
 WHERE NOT EXISTS (SELECT 1 FROM ASNHEADER WHERE ASNNO = 'ACM-ASN-3101');

INSERT INTO ASNHUHEADER (ASNHUNO, ASNID, DIMENSIONID, CREATEUID)
SELECT u.huno, a.ASNID, 1, 102
  FROM (VALUES ('ASN3101-P1'), ('ASN3101-P2')) AS u (huno)
  JOIN ASNHEADER a ON a.ASNNO = 'ACM-ASN-3101'
 WHERE NOT EXISTS (SELECT 1 FROM ASNHUHEADER x WHERE x.ASNHUNO = u.huno);

INSERT INTO DELIVERYHEADER (POID, ASNID, REF1, ARRIVALDATE, STARTDATE, ACCEPTDATE, ACCEPTUID, CREATEUID)
SELECT po.POID, a.ASNID, d.ref, date_trunc('day', now()) - d.age, date_trunc('day', now()) - d.age + interval '1 hour',
       date_trunc('day', now()) - d.age + interval '3 hours', 102, 102
  FROM (VALUES ('Enquiry demo: first load', interval '2 days' - interval '8 hours'),
               ('Enquiry demo: second load', interval '1 day' - interval '8 hours')) AS d (ref, age)
  JOIN POHEADER po ON po.CLIENTID = 1 AND po.PONO = 'ACM-PO-3101'
  JOIN ASNHEADER a ON a.ASNNO = 'ACM-ASN-3101'
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYHEADER x WHERE x.POID = po.POID AND x.REF1 = d.ref);

INSERT INTO INTAKELINE (POID, ASNID, ASNHUID, ITEMID, INTAKELINENO, ORDEREDQTY, RECEIVEDQTY, STACKEDQTY, STAGEDQTY,
                        CREATEUID, STATUSID)
SELECT po.POID, a.ASNID, h.ASNHUID, l.item, l.lineno, l.ordered, l.received, l.stacked, l.staged, 102, 1030
  FROM (VALUES ('ASN3101-P1', 1, '1', 48, 48, 48, 24), ('ASN3101-P1', 2, '2', 24, 24, 12, 0),
               ('ASN3101-P2', 3, '3', 36, 30, 0, 0)) AS l (huno, item, lineno, ordered, received, stacked, staged)
  JOIN POHEADER po ON po.CLIENTID = 1 AND po.PONO = 'ACM-PO-3101'
  JOIN ASNHEADER a ON a.ASNNO = 'ACM-ASN-3101'
  JOIN ASNHUHEADER h ON h.ASNHUNO = l.huno
 WHERE NOT EXISTS (SELECT 1 FROM INTAKELINE x WHERE x.POID = po.POID AND x.INTAKELINENO = l.lineno);

-- Trips: a start, a pallet load at door 1, unloads into bulk bins, over the last days.
INSERT INTO TRIP (TRANDATE, TRANUID, TRANBINID, TRANTYPEID, BUILDINGID, AREAID, BINID, PALLETNO, HUNO, HUQTY, UNITQTY,
                  TRIPDURATIONDISPLAY)
SELECT now() - t.age, 103, tb.BINID, t.type, b_area.BUILDINGID, b.AREAID, b.BINID, t.pallet, t.huno,
       t.huqty, t.units, t.duration
  FROM (VALUES (interval '3 days 2 hours', 'NREC0001', 200, 'NREC0001', NULL, 'TRIPHU01', NULL, NULL, NULL),
               (interval '3 days 1 hour 55 minutes', 'NREC0001', 210, 'NREC0001', 'PLT3101', 'TRIPHU01', 2, NULL, NULL),
               (interval '3 days 1 hour 40 minutes', 'NBLK0101', 230, 'NBLK0101', 'PLT3101', 'TRIPHU01', NULL, 48, '00:15:00'),
               (interval '1 day 3 hours', 'NREC0002', 210, 'NREC0002', 'PLT3102', 'TRIPHU02', 1, NULL, NULL),
               (interval '1 day 2 hours 48 minutes', 'NBLK0102', 240, 'NBLK0102', 'PLT3102', 'TRIPHU02', NULL, 30, '00:12:00'),
               (interval '2 hours', 'NREC0001', 220, 'NBLK0201', NULL, 'TRIPHU03', NULL, 12, '00:04:00'))
       AS t (age, tranbin, type, bin, pallet, huno, huqty, units, duration)
  JOIN BINS tb ON tb.BINNO = t.tranbin
  JOIN BINS b ON b.BINNO = t.bin
  JOIN AREAS b_area ON b_area.AREAID = b.AREAID
 WHERE NOT EXISTS (SELECT 1 FROM TRIP x WHERE x.HUNO = t.huno AND x.TRANTYPEID = t.type);
