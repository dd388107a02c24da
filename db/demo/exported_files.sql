-- For the exported-files enquiry: the export service's files of the last days, one of
-- each kind, linked to the report demo's delivery, order and shipment.
INSERT INTO EXPORTHEADERS (EXPORTID, FILETYPEDESC, LINECOUNT, FILENAME, FOLDER, CREATEDATE)
SELECT e.id, e.kind, e.lines, e.name, '/export/out', date_trunc('day', now()) - e.days * interval '1 day' + e.at
  FROM (VALUES (990001, 'ClientGRN', 12, 'GRN_990001.txt', 2, interval '11 hours 30 minutes'),
               (990002, 'PickNote', 8, 'PICK_990002.txt', 4, interval '16 hours'),
               (990003, 'Shipment', 3, 'SHIP_990003.txt', 3, interval '17 hours'),
               (990004, 'StockOnHand', 250, 'SOH_990004.txt', 0, interval '6 hours'))
       AS e (id, kind, lines, name, days, at)
 WHERE NOT EXISTS (SELECT 1 FROM EXPORTHEADERS x WHERE x.EXPORTID = e.id);

UPDATE DELIVERYHEADER d SET EXPORTID = 990001
  FROM POHEADER po
 WHERE po.POID = d.POID AND po.CLIENTID = 1 AND po.PONO = 'ACM-PO-3010' AND d.EXPORTID IN (0, -1);

UPDATE ORDERHEADER SET EXPORTID = 990002 WHERE CLIENTID = 1 AND ORDERNO = 'SO20901' AND EXPORTID IN (0, -1);

UPDATE SHIPMENTS SET EXPORTID = 990003 WHERE SHIPMENTID = 980001 AND EXPORTID IN (0, -1);
