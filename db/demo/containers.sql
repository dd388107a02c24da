-- Container log: a container of Acme's knitwear order at the door since this morning,
-- and an emptied one collected yesterday.
INSERT INTO CONTAINERS (CONTAINERNO, ONSITEDATE, ATDOORDATE, STARTSCANDATE, ENDSCANDATE, COLLECTEDDATE, COMMENT,
                        CREATEDATE, CREATEUID, MODIFYDATE, MODIFYUID)
SELECT c.no, c.onsite, c.atdoor, c.startscan, c.endscan, c.collected, c.comment, c.created, u.uid, c.created, u.uid
  FROM (VALUES
        ('MSKU4471201', date_trunc('day', now()) + interval '6 hours', date_trunc('day', now()) + interval '7 hours 30 minutes',
         NULL::timestamp, NULL::timestamp, NULL::timestamp, 'Loomcraft winter knitwear, seal 884120',
         date_trunc('day', now()) - interval '1 day'),
        ('TGHU8810455', date_trunc('day', now()) - interval '2 days' + interval '9 hours',
         date_trunc('day', now()) - interval '2 days' + interval '10 hours',
         date_trunc('day', now()) - interval '2 days' + interval '10 hours 15 minutes',
         date_trunc('day', now()) - interval '2 days' + interval '14 hours',
         date_trunc('day', now()) - interval '1 day' + interval '8 hours', 'Mixed cartons, emptied',
         date_trunc('day', now()) - interval '3 days')
       ) AS c (no, onsite, atdoor, startscan, endscan, collected, comment, created)
  CROSS JOIN (SELECT coalesce((SELECT UID FROM SYSUSERS WHERE UID = 102), 0) AS uid) u
 WHERE NOT EXISTS (SELECT 1 FROM CONTAINERS x WHERE x.CONTAINERNO = c.no);

INSERT INTO CONTAINERPO (CONTAINERID, POID, CREATEUID, ISACTIVE, MODIFYUID)
SELECT c.CONTAINERID, p.POID, c.CREATEUID, 1, c.CREATEUID
  FROM CONTAINERS c JOIN POHEADER p ON p.CLIENTID = 1 AND p.PONO = 'ACM-PO-1001'
 WHERE c.CONTAINERNO = 'MSKU4471201'
   AND NOT EXISTS (SELECT 1 FROM CONTAINERPO x WHERE x.CONTAINERID = c.CONTAINERID AND x.POID = p.POID);
