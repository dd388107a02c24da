-- For the pack accuracy report and the DU count error file: three despatch units of the
-- store orders SO21401 and SO21402 counted in the last days, the third already archived.
-- The first two needed count corrections (reason 202) after being picked and packed; the
-- count results hold a match, a short count, a missing and an unexpected item.
INSERT INTO HUHEADER (HUID, HUNO, HUTYPEID, BINID, STATUSID, CREATEUID)
SELECT d.huid, d.huno, 4, 13, 1053, 0
  FROM (VALUES (981001, 'SODC0001'), (981002, 'SODC0002')) AS d (huid, huno)
 WHERE NOT EXISTS (SELECT 1 FROM HUHEADER x WHERE x.HUID = d.huid OR x.HUNO = d.huno);
INSERT INTO HUARCHIVE (HUID, HUNO, HUTYPEID, BINID, ARCHIVEDATE)
SELECT 981003, 'SODC0003', 4, 13, date_trunc('day', now()) - interval '1 day'
 WHERE NOT EXISTS (SELECT 1 FROM HUARCHIVE x WHERE x.HUID = 981003);

INSERT INTO MOVEMENTS (TRANDATE, TRANUID, SUID, TRANTYPEID, TRANQTY, ITEMID, FROMHUNO, TOHUID, TOHUNO, ORDERID, NOTE1)
SELECT date_trunc('day', now()) - m.days * interval '1 day' + m.hours * interval '1 hour', 103, m.suid, m.trantype,
       m.qty, m.item, 'HU00000001', m.huid, m.huno, o.ORDERID, 'DU count demo'
  FROM (VALUES (981001, 'SODC0001', 'SO21401', 3, 9, 120, 8, 2, NULL::integer),
               (981001, 'SODC0001', 'SO21401', 3, 10, 121, 8, 2, NULL),
               (981001, 'SODC0001', 'SO21401', 3, 11, 120, 4, 4, 102),
               (981002, 'SODC0002', 'SO21402', 2, 9, 120, 6, 3, NULL))
       AS m (huid, huno, orderno, days, hours, trantype, qty, item, suid)
  JOIN ORDERHEADER o ON o.CLIENTID = 1 AND o.ORDERNO = m.orderno
 WHERE NOT EXISTS (SELECT 1 FROM MOVEMENTS x WHERE x.NOTE1 = 'DU count demo');

INSERT INTO STOCKADJUSTMENTS (TRANDATE, TRANUID, SUID, REASONID, ITEMID, UNITQTY, HUID, HUNO, ORDERID, ADJNOTE1)
SELECT date_trunc('day', now()) - a.days * interval '1 day' + interval '15 hours', 103, 102, 202, a.item, a.qty,
       a.huid, a.huno, o.ORDERID, 'DU count demo'
  FROM (VALUES (981001, 'SODC0001', 'SO21401', 2, 2, -1), (981001, 'SODC0001', 'SO21401', 2, 4, 1),
               (981002, 'SODC0002', 'SO21402', 1, 3, -2))
       AS a (huid, huno, orderno, days, item, qty)
  JOIN ORDERHEADER o ON o.CLIENTID = 1 AND o.ORDERNO = a.orderno
 WHERE NOT EXISTS (SELECT 1 FROM STOCKADJUSTMENTS x WHERE x.ADJNOTE1 = 'DU count demo');

INSERT INTO DUCOUNTERRORDATA (DUCOUNTERRORENTRYID, HUID, REPORTDATE, PACKUID, PACKDATE, COUNTUID, COUNTDATE,
                              RESULTMSG, ORDERID)
SELECT e.id, e.huid, now(), 103, date_trunc('day', now()) - e.days * interval '1 day' + interval '10 hours', 102,
       date_trunc('day', now()) - e.days * interval '1 day' + interval '14 hours', e.msg, o.ORDERID
  FROM (VALUES (981001, 981001, 'SO21401', 2, 'Count differs'), (981002, 981002, 'SO21402', 1, 'Count differs'),
               (981003, 981003, 'SO21402', 1, 'Count differs'))
       AS e (id, huid, orderno, days, msg)
  JOIN ORDERHEADER o ON o.CLIENTID = 1 AND o.ORDERNO = e.orderno
 WHERE NOT EXISTS (SELECT 1 FROM DUCOUNTERRORDATA x WHERE x.DUCOUNTERRORENTRYID = e.id);

INSERT INTO DUCOUNTERRORDATALINE (DUCOUNTERRORENTRYID, ITEMID, EXPECTEDQTY, COUNTEDQTY, RESULTTYPE)
SELECT l.id, l.item, l.expected, l.counted, l.result
  FROM (VALUES (981001, 2, 8, 8, 'PerfecMatch'), (981001, 4, 4, 3, 'QuantityMismatch'),
               (981002, 3, 6, 6, 'PerfecMatch'), (981002, 5, 2, 0, 'MissingItem'),
               (981003, 1, -1, 2, 'ExtraItem'), (981003, 3, 4, 4, 'PerfecMatch'))
       AS l (id, item, expected, counted, result)
 WHERE EXISTS (SELECT 1 FROM DUCOUNTERRORDATA d WHERE d.DUCOUNTERRORENTRYID = l.id)
   AND NOT EXISTS (SELECT 1 FROM DUCOUNTERRORDATALINE x WHERE x.DUCOUNTERRORENTRYID = l.id AND x.ITEMID = l.item);
