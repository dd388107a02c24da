-- Serial-controlled tents of Borealis on HU00000014: the two-person tent's numbers must
-- follow a template, the four-person tent's need none. Three numbers came in with the
-- HU, one was added on the desktop and one has been checked out.
UPDATE PRODUCTMASTER SET SERIALCONTROLLED = 1, SERIALTEMPLATEREGEX = '^TN3[0-9]{5}$' WHERE PRODUCTID = 6;
UPDATE PRODUCTMASTER SET SERIALCONTROLLED = 1, SERIALTEMPLATEREGEX = NULL WHERE PRODUCTID = 7;

INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT 'USE_ADVANCED_SERIALS', 'General', 'TRUE', 'Enable advanced hybrid serial number tracking'
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'USE_ADVANCED_SERIALS');

INSERT INTO ITEMSERIALS (HUID, ITEMID, SERIALNUMBER, RECORDUID, OVERRIDETYPE, COMMENTS, CHANGELOG)
SELECT h.HUID, s.itemid, s.sn, 0, s.override, s.comments, s.changelog
  FROM (VALUES (9, 'TN300000', NULL, NULL, NULL),
               (9, 'TN300001', NULL, NULL, NULL),
               (9, 'TN300002', NULL, NULL, NULL),
               (9, 'TN300003', NULL, NULL, NULL),
               (9, 'TN300004', 'INSERTED', 'Found on recount',
                'USR="Ada";OP="INS";DT="' || to_char(current_date, 'DD/MM/YYYY') || '"'),
               (10, 'TN4-A17', NULL, NULL, NULL)) AS s (itemid, sn, override, comments, changelog)
  JOIN HUHEADER h ON h.HUNO = 'HU00000014'
 WHERE NOT EXISTS (SELECT 1 FROM ITEMSERIALS x WHERE x.ITEMID = s.itemid AND x.SERIALNUMBER = s.sn);

-- TN300000 left in a despatch: its check-out row and the available row point at each other.
INSERT INTO ITEMSERIALS (HUID, ITEMID, SERIALNUMBER, RECORDUID, OVERRIDETYPE, COMMENTS, CHANGELOG, CORRESPITEMSERIALID)
SELECT s.HUID, s.ITEMID, s.SERIALNUMBER, 0, 'REMOVED', 'Sold with the display stand',
       'USR="Ada";OP="REM";DT="' || to_char(current_date, 'DD/MM/YYYY') || '"', s.ITEMSERIALID
  FROM ITEMSERIALS s
 WHERE s.ITEMID = 9 AND s.SERIALNUMBER = 'TN300000' AND s.OVERRIDETYPE IS NULL
   AND NOT EXISTS (SELECT 1 FROM ITEMSERIALS x WHERE x.ITEMID = 9 AND x.SERIALNUMBER = 'TN300000'
                                                 AND x.OVERRIDETYPE = 'REMOVED');
UPDATE ITEMSERIALS s SET CORRESPITEMSERIALID = r.ITEMSERIALID
  FROM ITEMSERIALS r
 WHERE s.ITEMID = 9 AND s.SERIALNUMBER = 'TN300000' AND s.OVERRIDETYPE IS NULL AND s.CORRESPITEMSERIALID IS NULL
   AND r.CORRESPITEMSERIALID = s.ITEMSERIALID AND r.OVERRIDETYPE = 'REMOVED';
