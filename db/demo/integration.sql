-- The interface-file monitor and the e-mail queue: files in and out on their status
-- tracks, one partly imported with the processor's error rows, and two e-mails of today.
INSERT INTO FILETYPES (FILETYPEID, FILETYPEDESC, DIRECTION)
SELECT t.id, t.descr, t.dir
  FROM (VALUES (1, 'Customer orders', 'In'), (2, 'Despatch confirmations', 'Out')) AS t (id, descr, dir)
 WHERE NOT EXISTS (SELECT 1 FROM FILETYPES f WHERE f.FILETYPEID = t.id);

INSERT INTO INTFILES (FILETYPEID, FILENAME, FILESIZEBYTES, FILEDATA, UPLOADDATE, MODIFYDATE, STATUSID, ERRORMESSAGE,
                      ERRORDATA, STATUSID_2, ERRORMESSAGE_2, STATUSID_3, RETRYCOUNT, QUEUEDELAY)
SELECT d.type, d.name, length(d.data), d.data, now() - d.age, now() - d.age, d.s1, d.err, d.errdata, d.s2, d.err2, d.s3,
       d.retries, 0
  FROM (VALUES
        (1, 'demo-int-orders-01.xml', '<orders><order no="SO30001" client="ACM"/></orders>', interval '2 hours',
         1012, 'Partial import: 1 of 2 orders refused', 'ORDER=SO30002', NULL::integer, NULL, NULL::integer, 3),
        (1, 'demo-int-orders-02.xml', '<orders><order no="SO30003" client="ACM"/></orders>', interval '1 hour',
         1013, NULL, NULL, 1012, 'Courier refused the consignment', 1012, 1),
        (2, 'demo-int-confirm-01.xml', '<confirmation order="SO20001"/>', interval '30 minutes',
         1014, NULL, NULL, 1014, NULL, 1012, 0)) AS d (type, name, data, age, s1, err, errdata, s2, err2, s3, retries)
 WHERE NOT EXISTS (SELECT 1 FROM INTFILES f WHERE f.FILENAME = d.name);

INSERT INTO INTFILEERRORS (INTFILEID, NODEINFO, ERRORMSG, ERRORCODE)
SELECT f.INTFILEID, e.node, e.msg, 'E1'
  FROM INTFILES f
  CROSS JOIN (VALUES ('orders/order[2]', 'Invalid customer|CUSTOMERNO=ACM-99'),
                     ('orders/order[2]/line[1]', 'Unknown SKU|SKU=69990001')) AS e (node, msg)
 WHERE f.FILENAME = 'demo-int-orders-01.xml'
   AND NOT EXISTS (SELECT 1 FROM INTFILEERRORS x WHERE x.INTFILEID = f.INTFILEID AND x.NODEINFO = e.node);

INSERT INTO SMTPEMAILS (POSTEDDATE, STATUSID, EMAIL_FROM, EMAIL_TO, EMAIL_SUBJECT, FILENAME, FILESIZEBYTES,
                        ERRORMESSAGE, ERRORDATA, EXPORTID)
SELECT now() - e.age, e.status, 'warehouse@demo.example', e.addr, e.subject, e.file, e.size, e.err, e.errdata, e.export
  FROM (VALUES (interval '20 minutes', 3002, 'orders@acme.example', 'Despatch note SO20001', 'SO20001.pdf', 48211,
                '550 Mailbox unavailable', 'orders@acme.example', 0),
               (interval '5 minutes', 3001, 'stock@acme.example', 'Daily stock report', 'stock.xlsx', 20480,
                NULL, NULL, -1)) AS e (age, status, addr, subject, file, size, err, errdata, export)
 WHERE NOT EXISTS (SELECT 1 FROM SMTPEMAILS m WHERE m.EMAIL_SUBJECT = e.subject);
