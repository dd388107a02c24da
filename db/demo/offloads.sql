-- Two loads already offloaded from the truck of Acme's delivery in progress.
INSERT INTO DELIVERYOFFLOADS (LOADID, LOADNO, DELIVERYID, SEALNO, ADVISEDQTY, BOXCOUNT, REFERENCE1, REFERENCE2, CREATEUID,
                              CREATEDATE)
SELECT nextval('gen_loadid'), '2/' || currval('gen_loadid'), 2, v.SEALNO, v.ADVISEDQTY, v.BOXCOUNT, v.REF1, v.REF2, 0,
       now() - v.AGO
  FROM (VALUES ('SL-40211', 24, 24, 'TRUCK 14', 'Bay 3', interval '80 minutes'),
               ('SL-40212', 18, 17, 'TRUCK 14', 'Bay 3', interval '50 minutes'))
       AS v (SEALNO, ADVISEDQTY, BOXCOUNT, REF1, REF2, AGO)
 WHERE NOT EXISTS (SELECT 1 FROM DELIVERYOFFLOADS WHERE DELIVERYID = 2);
