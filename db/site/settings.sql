-- Settings that the site database starts with, and the dictionary's
-- standard set. The settings table belongs to the core schema; nothing is
-- written while it is missing.

DO $$
BEGIN
    IF to_regclass('systemkeys') IS NULL THEN
        RETURN;
    END IF;

    INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
    SELECT s.name, s.type, s.value, s.descr
      FROM (VALUES
            ('ALLOCATE_SANITY', 'General', 'TRUE', NULL),
            ('ALLOW_OVERRECEIVING', 'General', 'True', NULL),
            ('AVERAGECOSTING', 'General', 'False', NULL),
            ('COPY_DELREF3_ITEMATT3', 'Client', 'False', 'Copy Delivery Ref3 to ItemAtt3 while receiving'),
            ('DUSHIP_DUCONFIRMED', 'General', 'True', NULL),
            ('EXTERNAL_INTFILES_BLOB_PATH', 'Client', '', 'Path for storing IntFile Data'),
            ('EXTERNAL_INTFILES_BLOB_STORAGE', 'Client', 'False', 'Store IntFile Data externally'),
            ('INV_RPL_ALG_DEFAULT', 'General', 'True', NULL),
            ('INV_RPL_ALG_OLDESTHUFIRST', 'General', 'True', NULL),
            ('ITEMID_AUTOMATCH', 'General', 'True', NULL),
            ('PREVENT_ALLOC_MODE', 'General', NULL, NULL),
            ('PREVENT_MULTI_ORDER_DUCOMBINE', 'General', 'True', NULL),
            ('PUTAWAY_SINBIN', 'General', NULL, NULL),
            ('REC_ITEMID_EXACT_ITEM', 'General', 'True', NULL),
            ('SHIPMENTNOTE_COPIES', 'General', '1', NULL),
            ('UNBLOCKED_DESPATCH_AREA', 'General', NULL, NULL)
           ) AS s (name, type, value, descr)
     WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = s.name)
    ON CONFLICT DO NOTHING;

    -- The receive mode of purchase orders was once a boolean.
    UPDATE SYSTEMKEYS SET KEY_VALUE = CASE WHEN upper(KEY_VALUE) = 'TRUE' THEN '1' ELSE '0' END
     WHERE KEY_NAME = 'ALLOW_ADDITIONAL_ITEMS' AND upper(KEY_VALUE) IN ('TRUE', 'FALSE');

    -- The default service level was once stored by its code.
    IF to_regclass('servicelevels') IS NOT NULL THEN
        UPDATE SYSTEMKEYS k SET KEY_VALUE = s.SERVICELEVELID::text, KEY_TYPE = 'General'
          FROM SERVICELEVELS s
         WHERE k.KEY_NAME = 'DEFAULT_SERVICELEVEL' AND k.KEY_VALUE !~ '^[0-9]+$'
           AND k.KEY_VALUE = s.SERVICELEVELCODE;
    END IF;

    -- The standard dictionary replaces every dictionary row, but only on a
    -- database that has no GROUPNO entry yet.
    IF NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = 'GROUPNO' AND k.KEY_TYPE = 'Dictionary') THEN
        DELETE FROM SYSTEMKEYS WHERE KEY_TYPE = 'Dictionary';
        INSERT INTO SYSTEMKEYS (KEY_NAME, KEY_TYPE, KEY_VALUE, KEY_DESC)
        SELECT d.name, 'Dictionary', d.value, d.descr
          FROM (VALUES
                ('GROUPNO', 'Group', 'Product group'),
                ('DEPARTMENTDESC', 'Department', 'Product department description'),
                ('TYPENO', 'Type', 'Product type number'),
                ('STYLENO', 'Style', 'Product style number'),
                ('STYLEDESC', 'Style desc', 'Product style description'),
                ('COLOURCODE', 'Colour code', 'Product colour code'),
                ('COLOURDESC', 'Colour desc', 'Product colour description'),
                ('SIZECODE', 'Size code', 'Product size code'),
                ('SIZEDESC', 'Size desc', 'Product size description'),
                ('SKUNO', 'SKU', 'Product SKU number'),
                ('ITEMATT1', 'Grade', 'Product grade(A, B or C)'),
                ('ITEMATT2', 'SO', 'Sales order item number'),
                ('ITEMATT3', '[none]', NULL),
                ('ITEMATT4', '[none]', NULL),
                ('ITEMATT5', '[none]', NULL)
               ) AS d (name, value, descr)
         WHERE NOT EXISTS (SELECT 1 FROM SYSTEMKEYS k WHERE k.KEY_NAME = d.name)
        ON CONFLICT DO NOTHING;
    END IF;
END $$;
