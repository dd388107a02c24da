-- Settings filled from look-up lists: a value for each, so that the settings
-- editor saves on the demo site as it opens. Rows seeded without a value get one.
\if :have_settings
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT s.name, 'General', s.value, NULL
  FROM (VALUES
        ('ALLOW_ADDITIONAL_ITEMS', '0'),
        ('MAXCUBE_DIMENSIONID', '6'),
        ('DELACCEPT_XDOCKAREATYPE', '0'),
        ('HUMOVE_SORT_ROUTEDEST_DIR', 'ASC'),
        ('HUMOVE_ROUTEDHU_SORTORDER', 'c.createdate, a.binpriority, a.BinNo'),
        ('TARGET_OVERFLOW_AREAID', '2'),
        ('DEFAULT_LABELTEMPLATE_SOURCE', 'LOCATIONS'),
        ('UNBLOCKED_DESPATCH_AREA', '5'),
        ('PREVENT_ALLOC_MODE', '-1'),
        ('COMBINE_PALLET_RULE', 'UseDeliverySetting')
       ) AS s (name, value)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = s.name)
ON CONFLICT DO NOTHING;

-- An order day runs on the demo as it is loaded: a DU of an order still open can be
-- confirmed and then shipped, and its weight is read from the scale stand-in.
INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
SELECT s.name, 'General', s.value, NULL
  FROM (VALUES ('CONFIRM_ALLOWOPENORDERS', 'True'), ('USE_WEIGHT_SERVER', 'True'),
               -- The Sun Couriers' order references and tracking numbers start with it.
               ('SUN_PREFIX', 'SUN')) AS s (name, value)
 WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = s.name)
ON CONFLICT DO NOTHING;
UPDATE SYSTEMKEYS SET KEY_VALUE = 'False' WHERE KEY_NAME = 'DUSHIP_DUCONFIRMED' AND KEY_VALUE = 'True';
UPDATE SYSTEMKEYS SET KEY_VALUE = 'SUN' WHERE KEY_NAME = 'SUN_PREFIX' AND coalesce(trim(KEY_VALUE), '') = '';

UPDATE SYSTEMKEYS SET KEY_VALUE = '5' WHERE KEY_NAME = 'UNBLOCKED_DESPATCH_AREA' AND KEY_VALUE IS NULL;
UPDATE SYSTEMKEYS SET KEY_VALUE = '-1' WHERE KEY_NAME = 'PREVENT_ALLOC_MODE' AND KEY_VALUE IS NULL;
\endif
