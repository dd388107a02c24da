-- Receiving a handling unit on the desktop: the "HU PRODUCT" labels of the two
-- storage types (and a default), routed to the demo printer from the local
-- workstation, and the settings the receiving screens read.
INSERT INTO LABELTEMPLATES (TEMPLATEDESC, TEMPLATETYPE, LABELWIDTH, LABELLENGTH, LABELGAP, ISDEFAULT, DATA)
SELECT t.descr, 'HU PRODUCT', 100, 75, 3, t.isdefault,
       upper(encode(convert_to(E'\r\nN\r\nq800\r\nQ600,24\r\nA30,30,0,4,2,2,N,"[huno]"\r\n'
                               'A30,110,0,3,1,1,N,"SKU [skuno]  Dept [depno]"\r\n'
                               'A30,150,0,3,1,1,N,"[unitqty] units  [huweight]"\r\n'
                               'A30,190,0,3,1,1,N,"[stcode]  [routedesc]  [printdate]"\r\n'
                               'B30,240,0,1,3,6,160,B,"[huno]"\r\nP1\r\n', 'WIN1252'), 'hex'))
  FROM (VALUES ('HU product label', 1), ('AMB', 0), ('BULKY', 0)) AS t (descr, isdefault)
 WHERE NOT EXISTS (SELECT 1 FROM LABELTEMPLATES x WHERE x.TEMPLATETYPE = 'HU PRODUCT' AND x.TEMPLATEDESC = t.descr);

\if :{?workstation}
INSERT INTO LABELROUTES (PRINTEDFROM, TEMPLATEID, PRINTERCODE)
SELECT upper(:'workstation'), t.TEMPLATEID, 'LP01' FROM LABELTEMPLATES t WHERE t.TEMPLATETYPE = 'HU PRODUCT'
ON CONFLICT DO NOTHING;
\endif

\if :have_settings
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT s.name, 'General', s.value, s.descr
  FROM (VALUES
        ('HU_WEIGHT_THRESHOLD', '10', 'Receiving: percentage a unit may differ from the first of its run'),
        ('COMBINE_PALLET_RULE', 'UseDeliverySetting', 'Receiving: Combine_Pallets, DoNotCombine_Pallets or UseDeliverySetting'),
        ('OVERRIDE_COMBINE_PALLET', 'True', 'Receiving: the operator may change "Combine HUs on pallet"'),
        ('WARN_PALLET_NOT_EMPTY', 'True', 'Receiving: ask before adding to a pallet that holds units')
       ) AS s (name, value, descr)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = s.name)
ON CONFLICT DO NOTHING;
\endif
